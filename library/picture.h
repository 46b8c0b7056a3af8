#pragma once
// The project's one picture type: RGBA pixels, top row first. The icon decoder gives its
// pictures in it, the shell's pointers are painted from it, and every front end (terminal, PNG,
// window) takes it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;  // 0 transparent, 255 opaque
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // width * height, top row first, left to right

  const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

}  // namespace tessaly
