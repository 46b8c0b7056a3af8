#pragma once
// Packs the bytes of one icon file into the 9-bit code stream stored in a library entry.
//
// An adaptive dictionary coder: the current code is the longest dictionary string matching the
// input read so far; when the next byte does not extend it, the pair (current code, byte)
// becomes a dictionary entry (or the full dictionary is emptied, see code_stream.h), the
// current code is written, and the byte starts a new current code. An input that begins with a
// header template is written as the template's code followed by the rest. The stream ends with
// one code 0 that only flushes the last code's bits; it is not an end marker.
//
// Size: at most one code per input byte plus the flush code, so n bytes pack into at most
// compressedBound(n) = floor(9 * (n + 1) / 8) bytes: 28126 for the largest icon.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "library/code_stream.h"

namespace tessaly {

constexpr std::size_t compressedBound(std::size_t inputSize) { return 9 * (inputSize + 1) / 8; }

// True when the input holds at least one byte beyond a recognised template (so at least one
// byte in general). Only such input can be compressed; callers refuse anything else.
bool isCompressibleIcon(std::span<const std::uint8_t> input);

// Packs `input` through a fresh `stream` into `output` and answers the packed size, which is
// the stream's byteCount at the end. `output` must hold compressedBound(input.size()) bytes.
// Input that is not compressible (isCompressibleIcon) or an output area below the bound gives
// 0 and writes nothing.
std::size_t compressIcon(CodeStream& stream, std::span<const std::uint8_t> input,
                         std::span<std::uint8_t> output);

// Packs `input` on a stream of the requested width (always 9 in effect) and answers exactly the
// packed bytes; empty for input that is not compressible.
std::vector<std::uint8_t> compressIcon(std::span<const std::uint8_t> input,
                                       int requestedWidth = CodeStream::kStoredCodeWidth);

}  // namespace tessaly
