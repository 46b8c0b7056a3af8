#pragma once
// The two page compressions of 32-bit OS/2 modules (LX), unpacked one page at a time: bytes in,
// the page's bytes out. Nothing outside the packed bytes is read and nothing beyond the page is
// written; a page whose records or tokens do not fit gives the fault and where it lies.
//
// Iterated pages (page flag 1, the linker's first page compression, "EXEPACK 1"): a sequence of
// records, each a repeat count (2), a pattern length (2) and the pattern, written count times.
// The records fill the page in order; the packed bytes end the page.
//
// Compressed pages (page flag 5, the second compression, "EXEPACK 2"): a byte-aligned LZ77 with
// runs. Each token starts with a byte whose two low bits say its form (bit 0 the lowest; the
// token's 16 or 24 bits are read little-endian):
//   00, byte 0:     the next byte is a count; 0 ends the page, otherwise the byte after it is
//                   written count times (3 bytes in all).
//   00, byte != 0:  bits 2-7 are a count of literal bytes that follow (1 to 63).
//   01 (16 bits):   bits 2-3 a count of literal bytes that follow (0 to 3), then a copy of
//                   bits 4-6 plus 3 bytes from bits 7-15 back (9 bits).
//   10 (16 bits):   a copy of bits 2-3 plus 3 bytes from bits 4-15 back (12 bits), no literals.
//   11 (24 bits):   bits 2-5 a count of literal bytes that follow (0 to 15), then a copy of
//                   bits 6-11 bytes (not biased) from bits 12-23 back.
// A distance of 1 is the byte written last; a copy may overlap what it writes (a run). Literals
// come before the copy of the same token.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "library/result.h"

namespace tessaly {

enum class PageFault : std::uint8_t {
  Truncated,         // a record or token runs past the end of the packed bytes
  Overrun,           // the page would grow beyond the page size
  CopiesBeforePage,  // a copy reaches back before the page's first byte (or has distance 0)
};

// Short English text of a fault, for tools that report it.
const char* describe(PageFault fault);

struct PageUnpackError {
  PageFault fault = PageFault::Truncated;
  std::size_t offset = 0;  // of the record or token in the packed bytes
  friend bool operator==(const PageUnpackError&, const PageUnpackError&) = default;
};

// The page's bytes as far as the packed bytes make them (at most pageSize; a loader fills the rest
// of the page with zeros).
Result<std::vector<std::uint8_t>, PageUnpackError> unpackIteratedPage(
    std::span<const std::uint8_t> packed, std::size_t pageSize);
Result<std::vector<std::uint8_t>, PageUnpackError> unpackCompressedPage(
    std::span<const std::uint8_t> packed, std::size_t pageSize);

}  // namespace tessaly
