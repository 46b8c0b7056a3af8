#include "library/page_unpacking.h"

#include <algorithm>

#include "library/little_endian.h"

namespace tessaly {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Page = std::vector<std::uint8_t>;
using Unpacked = Result<Page, PageUnpackError>;

// The output of one page, which never grows beyond the page size.
class PageWriter {
 public:
  explicit PageWriter(std::size_t pageSize) : pageSize_(pageSize) {
    page_.reserve(std::min<std::size_t>(pageSize, std::size_t{1} << 16));
  }

  bool fits(std::size_t count) const { return count <= pageSize_ - page_.size(); }
  bool reaches(std::size_t distance) const { return distance != 0 && distance <= page_.size(); }

  // Callers check fits() first.
  void literal(Bytes bytes) { page_.insert(page_.end(), bytes.begin(), bytes.end()); }
  void run(std::size_t count, std::uint8_t value) { page_.insert(page_.end(), count, value); }
  // Byte by byte, so that a copy overlapping its own output repeats it.
  void copy(std::size_t distance, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) page_.push_back(page_[page_.size() - distance]);
  }

  Page take() { return std::move(page_); }

 private:
  std::size_t pageSize_;
  Page page_;
};

}  // namespace

const char* describe(PageFault fault) {
  switch (fault) {
    case PageFault::Truncated: return "packed data cut short";
    case PageFault::Overrun: return "packed data overruns its page";
    case PageFault::CopiesBeforePage: return "packed data copies from before its page";
  }
  return "packed data damaged";
}

Unpacked unpackIteratedPage(Bytes packed, std::size_t pageSize) {
  PageWriter page(pageSize);
  std::size_t at = 0;
  while (at < packed.size()) {
    if (packed.size() - at < 4) return PageUnpackError{PageFault::Truncated, at};
    const std::size_t count = readLe16(packed.data() + at);
    const std::size_t length = readLe16(packed.data() + at + 2);
    if (packed.size() - at - 4 < length) return PageUnpackError{PageFault::Truncated, at};
    const Bytes pattern = packed.subspan(at + 4, length);
    // Both are below 2^16, so the product cannot overflow.
    if (!page.fits(count * length)) return PageUnpackError{PageFault::Overrun, at};
    // An empty pattern writes nothing however often it is repeated: not a loop of 65535 turns.
    if (length != 0) {
      for (std::size_t i = 0; i < count; ++i) page.literal(pattern);
    }
    at += 4 + length;
  }
  return page.take();
}

Unpacked unpackCompressedPage(Bytes packed, std::size_t pageSize) {
  PageWriter page(pageSize);
  std::size_t at = 0;
  while (at < packed.size()) {
    const std::size_t left = packed.size() - at;
    const std::uint8_t first = packed[at];
    std::size_t tokenSize = 0;
    std::size_t literals = 0;
    std::size_t copyLength = 0;
    std::size_t distance = 0;
    switch (first & 3) {
      case 0:
        if (first != 0) {
          tokenSize = 1;
          literals = first >> 2;
          break;
        }
        if (left < 2) return PageUnpackError{PageFault::Truncated, at};
        if (packed[at + 1] == 0) return page.take();
        if (left < 3) return PageUnpackError{PageFault::Truncated, at};
        if (!page.fits(packed[at + 1])) return PageUnpackError{PageFault::Overrun, at};
        page.run(packed[at + 1], packed[at + 2]);
        at += 3;
        continue;
      case 1: {
        if (left < 2) return PageUnpackError{PageFault::Truncated, at};
        const std::uint32_t token = readLe16(packed.data() + at);
        tokenSize = 2;
        literals = (token >> 2) & 3;
        copyLength = ((token >> 4) & 7) + 3;
        distance = (token >> 7) & 0x1FF;
        break;
      }
      case 2: {
        if (left < 2) return PageUnpackError{PageFault::Truncated, at};
        const std::uint32_t token = readLe16(packed.data() + at);
        tokenSize = 2;
        copyLength = ((token >> 2) & 3) + 3;
        distance = (token >> 4) & 0xFFF;
        break;
      }
      default: {
        if (left < 3) return PageUnpackError{PageFault::Truncated, at};
        const std::uint32_t token = readLe16(packed.data() + at) | (packed[at + 2] << 16);
        tokenSize = 3;
        literals = (token >> 2) & 0xF;
        copyLength = (token >> 6) & 0x3F;
        distance = (token >> 12) & 0xFFF;
        break;
      }
    }
    if (left - tokenSize < literals) return PageUnpackError{PageFault::Truncated, at};
    if (!page.fits(literals + copyLength)) return PageUnpackError{PageFault::Overrun, at};
    page.literal(packed.subspan(at + tokenSize, literals));
    if (copyLength != 0) {
      if (!page.reaches(distance)) return PageUnpackError{PageFault::CopiesBeforePage, at};
      page.copy(distance, copyLength);
    }
    at += tokenSize + literals;
  }
  return page.take();
}

}  // namespace tessaly
