#pragma once
// Helpers shared by the codec tests: inputs of known shape and codes packed by hand.

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "library/code_stream.h"
#include "library/header_template.h"
#include "tests/support/test_files.h"

namespace tessaly::test {

using tessaly::tests::Bytes;

inline Bytes bytesOf(std::span<const std::uint8_t> span) { return Bytes(span.begin(), span.end()); }

inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The codes packed exactly as a writer packs them, without any flush code.
inline Bytes packCodes(const std::vector<int>& codes) {
  Bytes out(codes.size() * 2 + 2);
  CodeStream stream;
  stream.startWriting(out);
  for (int code : codes) stream.writeCode(code);
  out.resize(static_cast<std::size_t>(stream.byteCount));
  return out;
}

// A stretch of a de Bruijn sequence over all 256 byte values: no byte pair occurs twice in its
// first 65537 bytes, so a compressor never finds a pair in its dictionary.
inline Bytes noRepeatedPair(std::size_t length) {
  Bytes out;
  out.reserve(length);
  std::vector<int> a(2 * 2 + 1, 0);
  // Lyndon-word construction of the de Bruijn sequence B(256, 2).
  auto db = [&](auto&& self, int t, int p) -> void {
    if (out.size() >= length) return;
    if (t > 2) {
      if (2 % p == 0) {
        for (int j = 1; j <= p && out.size() < length; ++j)
          out.push_back(static_cast<std::uint8_t>(a[j]));
      }
      return;
    }
    a[t] = a[t - p];
    self(self, t + 1, p);
    for (int j = a[t - p] + 1; j < 256 && out.size() < length; ++j) {
      a[t] = j;
      self(self, t + 1, t);
    }
  };
  db(db, 1, 1);
  return out;
}

enum class Shape { Random, FewValues, Runs };

// Test input of a given shape: random bytes fill the dictionary fast (many resets), few
// distinct values make long strings, runs exercise the not-yet-stored entry.
inline Bytes makeInput(std::size_t length, Shape shape, std::mt19937& rng) {
  Bytes out(length);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> few(0, 3);
  std::uniform_int_distribution<int> runLength(1, 300);
  std::size_t i = 0;
  while (i < length) {
    switch (shape) {
      case Shape::Random: out[i++] = static_cast<std::uint8_t>(byte(rng)); break;
      case Shape::FewValues: out[i++] = static_cast<std::uint8_t>(few(rng) * 0x55); break;
      case Shape::Runs: {
        const auto value = static_cast<std::uint8_t>(byte(rng));
        for (int n = runLength(rng); n > 0 && i < length; --n) out[i++] = value;
        break;
      }
    }
  }
  return out;
}

// The number of codes a stream of `packedSize` bytes holds, its flush code included: a stream
// of m codes takes floor(9m / 8) bytes, which grows with every code, so m is unique.
inline std::size_t codesInStream(std::size_t packedSize) {
  std::size_t m = 0;
  while (9 * m / 8 < packedSize) ++m;
  return m;
}

}  // namespace tessaly::test
