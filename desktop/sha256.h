#pragma once
// SHA-256 (FIPS 180-4), enough for the short icon digests that `list` prints.
// Kept here rather than pulled from a crypto library: the host needs one hash of a few kilobytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessaly::desktop {

class Sha256 {
 public:
  Sha256();
  void update(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 32> finish();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);

// Lower-case hex of the digest, cut to `digits` characters (64 for the whole digest).
std::string sha256Hex(std::span<const std::uint8_t> bytes, std::size_t digits = 64);

}  // namespace tessaly::desktop
