// Unpacking iterated and compressed LX pages never reads outside the packed bytes, never writes
// beyond the page, and ends: the first byte picks the compression and the page size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "library/page_unpacking.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Pages of 4096 bytes as OS/2 has them, or small ones, where overruns are quickly found.
  const std::size_t pageSize = (data[0] & 0x7E) == 0 ? 4096 : (data[0] & 0x7E) * 8;
  const std::span<const std::uint8_t> packed(data + 1, size - 1);
  const auto page = (data[0] & 1) != 0 ? tessaly::unpackIteratedPage(packed, pageSize)
                                       : tessaly::unpackCompressedPage(packed, pageSize);
  if (page && page->size() > pageSize) __builtin_trap();
  if (!page && page.error().offset >= packed.size()) __builtin_trap();
  return 0;
}
