#pragma once
// PNG pictures in and out, through libpng. Every PNG is read as 8-bit RGBA whatever its form
// (palette, grey, 16-bit, interlaced, with or without transparency); every PNG written is 8-bit
// RGBA, not interlaced.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

// The largest picture read, a side: far above any icon, and small enough that its pixels fit
// in memory comfortably (4096 x 4096 x 4 bytes = 64 MiB).
inline constexpr int kMaxPngSide = 4096;

// A picture, or why the bytes are not one (a sentence without the file name).
using PngRead = Result<Picture, std::string>;

PngRead readPng(std::span<const std::uint8_t> bytes);

// Whether the bytes start with PNG's signature.
bool startsAsPng(std::span<const std::uint8_t> bytes);

// The bytes of a PNG of the picture.
std::vector<std::uint8_t> pngBytes(const Picture& picture);

// Writes a PNG of width x height whose rows are asked for in order, top row first: `row(y,
// pixels)` fills `width` pixels. The encoded bytes go to `put`, which answers false when they
// could not be written. For pictures too large to hold at once.
using PngRowSource = std::function<void(int y, std::span<Rgba> pixels)>;
using PngSink = std::function<bool(std::span<const std::uint8_t>)>;
bool writePngRows(int width, int height, const PngRowSource& row, const PngSink& put);

}  // namespace tessaly::converter
