#pragma once
// Reading and writing the little-endian integers of the files this project handles (libraries,
// icon files). Callers check that the bytes are there; these only assemble and split them.

#include <cstdint>

namespace tessaly {

inline std::uint16_t readLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t readLeS16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(readLe16(p));
}
inline std::uint32_t readLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void writeLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void writeLeS16(std::uint8_t* p, std::int16_t v) {
  writeLe16(p, static_cast<std::uint16_t>(v));
}
inline void writeLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace tessaly
