#include "library/os2_icon.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "library/little_endian.h"

namespace tessaly {
namespace {

constexpr std::size_t kFileHeaderSize = 14;   // type, size, hotspot x and y, offset of the bits
constexpr std::size_t kArrayHeaderSize = 14;  // type, size, next, display width and height
constexpr std::uint32_t kNarrowInfoSize = 12;
constexpr std::uint32_t kWideInfoMin = 16;  // up to and including bits per pixel
constexpr std::uint32_t kWideInfoMax = 64;
constexpr std::uint32_t kMaxSide = 0xFFFF;  // the narrow form's limit, applied to both forms

using Bytes = std::span<const std::uint8_t>;

// True when [offset, offset + length) lies inside the bytes, without overflowing.
bool inside(Bytes file, std::uint64_t offset, std::uint64_t length) {
  return offset <= file.size() && length <= file.size() - offset;
}

// Callers check with inside() first.
std::uint16_t u16(Bytes file, std::size_t at) { return readLe16(file.data() + at); }
std::uint32_t u32(Bytes file, std::size_t at) { return readLe32(file.data() + at); }
bool typeIs(Bytes file, std::size_t at, const char (&type)[3]) {
  return inside(file, at, 2) && file[at] == static_cast<std::uint8_t>(type[0]) &&
         file[at + 1] == static_cast<std::uint8_t>(type[1]);
}

bool memberKind(Bytes file, std::size_t at, Os2IconKind& kind) {
  if (typeIs(file, at, "CI")) {
    kind = Os2IconKind::ColourIcon;
  } else if (typeIs(file, at, "IC")) {
    kind = Os2IconKind::MonoIcon;
  } else if (typeIs(file, at, "CP")) {
    kind = Os2IconKind::ColourPointer;
  } else if (typeIs(file, at, "PT")) {
    kind = Os2IconKind::MonoPointer;
  } else {
    return false;
  }
  return true;
}

// One bitmap file header with its information header and colour table, all checked to lie
// inside the file, and the bits as well.
struct Bitmap {
  int hotspotX = 0;
  int hotspotY = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitsPerPixel = 0;
  bool wide = false;
  std::size_t tableOffset = 0;
  std::size_t tableEntries = 0;
  std::size_t entrySize = 3;
  std::size_t bitsOffset = 0;
  std::size_t stride = 0;  // bytes per stored row

  std::size_t end() const { return tableOffset + tableEntries * entrySize; }
};

// A fault and where it lies, for the scan's problems.
using Fault = Os2IconProblem;
template <typename T>
using Checked = Os2IconResult<T, Fault>;

// Whether a bitmap's colour table and bits must lie inside the bytes, or only its headers.
enum class Extent { Whole, HeadersOnly };

Checked<Bitmap> readBitmap(Bytes file, std::size_t at, bool colour, Extent extent = Extent::Whole) {
  if (!inside(file, at, kFileHeaderSize + 4)) return Fault{at, Os2IconError::Truncated};
  Bitmap bitmap;
  bitmap.hotspotX = static_cast<std::int16_t>(u16(file, at + 6));
  bitmap.hotspotY = static_cast<std::int16_t>(u16(file, at + 8));
  bitmap.bitsOffset = u32(file, at + 10);
  const std::size_t info = at + kFileHeaderSize;
  const std::uint32_t infoSize = u32(file, info);
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  if (infoSize == kNarrowInfoSize) {
    if (!inside(file, info, infoSize)) return Fault{info, Os2IconError::Truncated};
    bitmap.width = u16(file, info + 4);
    bitmap.height = u16(file, info + 6);
    bitmap.bitsPerPixel = u16(file, info + 10);
  } else if (infoSize >= kWideInfoMin && infoSize <= kWideInfoMax) {
    if (!inside(file, info, infoSize)) return Fault{info, Os2IconError::Truncated};
    bitmap.wide = true;
    bitmap.entrySize = 4;
    bitmap.width = u32(file, info + 4);
    bitmap.height = u32(file, info + 8);
    bitmap.bitsPerPixel = u16(file, info + 14);
    if (infoSize >= 20) compression = u32(file, info + 16);
    if (infoSize >= 36) coloursUsed = u32(file, info + 32);
  } else {
    return Fault{info, Os2IconError::BadHeader};
  }
  if (bitmap.width == 0 || bitmap.height == 0 || bitmap.width > kMaxSide ||
      bitmap.height > kMaxSide) {
    return Fault{info, Os2IconError::BadHeader};
  }
  const int depth = bitmap.bitsPerPixel;
  if (colour ? (depth != 1 && depth != 4 && depth != 8 && depth != 24) : depth != 1) {
    return Fault{info, Os2IconError::UnsupportedDepth};
  }
  if (compression != 0) return Fault{info, Os2IconError::Compressed};

  bitmap.tableOffset = info + infoSize;
  if (depth <= 8) {
    const std::size_t full = std::size_t{1} << depth;
    bitmap.tableEntries = (coloursUsed != 0 && coloursUsed < full) ? coloursUsed : full;
  }
  const std::uint64_t rowBits = std::uint64_t{bitmap.width} * static_cast<std::uint64_t>(depth);
  bitmap.stride = static_cast<std::size_t>((rowBits + 31) / 32 * 4);
  if (extent == Extent::HeadersOnly) return bitmap;
  if (!inside(file, bitmap.tableOffset, bitmap.tableEntries * bitmap.entrySize)) {
    return Fault{bitmap.tableOffset, Os2IconError::Truncated};
  }
  if (!inside(file, bitmap.bitsOffset, std::uint64_t{bitmap.stride} * bitmap.height)) {
    // Where the header says the bits are: that is the field a repair would look at.
    return Fault{at + 10, Os2IconError::Truncated};
  }
  return bitmap;
}

struct MemberBitmaps {
  Bitmap mask;
  Bitmap colour;  // only for colour members
};

Checked<MemberBitmaps> readMemberBitmaps(Bytes file, std::size_t at, Os2IconKind kind) {
  auto mask = readBitmap(file, at, false);
  if (!mask) return mask.error();
  if (mask->height < 2) return Fault{at + kFileHeaderSize, Os2IconError::BadHeader};
  MemberBitmaps bitmaps{mask.value(), {}};
  if (kind == Os2IconKind::ColourIcon || kind == Os2IconKind::ColourPointer) {
    auto colour = readBitmap(file, mask->end(), true);
    if (!colour) return colour.error();
    bitmaps.colour = colour.value();
  }
  return bitmaps;
}

Checked<Os2IconMember> readMember(Bytes file, std::size_t at, int displayWidth, int displayHeight) {
  Os2IconMember member;
  if (!memberKind(file, at, member.kind)) return Fault{at, Os2IconError::NotAnIcon};
  auto bitmaps = readMemberBitmaps(file, at, member.kind);
  if (!bitmaps) return bitmaps.error();
  const Bitmap& mask = bitmaps->mask;
  member.offset = at;
  member.wideHeaders = mask.wide;
  member.hotspotX = mask.hotspotX;
  member.hotspotY = mask.hotspotY;
  member.displayWidth = displayWidth;
  member.displayHeight = displayHeight;
  if (member.hasColourBitmap()) {
    member.width = static_cast<int>(bitmaps->colour.width);
    member.height = static_cast<int>(bitmaps->colour.height);
    member.bitsPerPixel = bitmaps->colour.bitsPerPixel;
  } else {
    member.width = static_cast<int>(mask.width);
    member.height = static_cast<int>(mask.height / 2);
    member.bitsPerPixel = 1;
  }
  return member;
}

// The value of pixel x of a stored row from the byte that holds it, for 1, 4 and 8 bits per pixel.
unsigned indexInByte(std::uint8_t byte, std::uint32_t x, int depth) {
  switch (depth) {
    case 1: return (byte >> (7 - x % 8)) & 1u;
    case 4: return (x % 2 == 0) ? (byte >> 4) : (byte & 0x0Fu);
    default: return byte;
  }
}
unsigned indexAt(const std::uint8_t* row, std::uint32_t x, int depth) {
  return indexInByte(row[std::size_t{x} * static_cast<unsigned>(depth) / 8], x, depth);
}

Rgba colourAt(Bytes file, const Bitmap& bitmap, std::uint32_t x, std::uint32_t storedRow) {
  const std::uint8_t* row = file.data() + bitmap.bitsOffset + storedRow * bitmap.stride;
  if (bitmap.bitsPerPixel == 24) {
    const std::uint8_t* p = row + std::size_t{x} * 3;
    return Rgba{p[2], p[1], p[0], 255};
  }
  const unsigned index = indexAt(row, x, bitmap.bitsPerPixel);
  if (index >= bitmap.tableEntries) return Rgba{0, 0, 0, 255};
  const std::uint8_t* entry = file.data() + bitmap.tableOffset + index * bitmap.entrySize;
  return Rgba{entry[2], entry[1], entry[0], 255};
}

}  // namespace

const char* describe(Os2IconError error) {
  switch (error) {
    case Os2IconError::NotAnIcon: return "not an OS/2 icon or pointer file";
    case Os2IconError::Truncated: return "a header or bitmap lies outside the file";
    case Os2IconError::BadHeader: return "a bitmap header of unknown size or with no pixels";
    case Os2IconError::UnsupportedDepth:
      return "a bitmap depth other than 1, 4, 8 or 24 bits per pixel";
    case Os2IconError::Compressed: return "compressed bitmap bits";
    case Os2IconError::NoMember: return "a bitmap array without an icon or pointer";
    case Os2IconError::BrokenChain:
      return "the next array header is behind this one or not an array header";
  }
  return "unknown error";
}

bool startsAsOs2Icon(Bytes start) {
  const std::size_t member = typeIs(start, 0, "BA") ? kArrayHeaderSize : 0;
  Os2IconKind kind;
  if (!memberKind(start, member, kind)) return false;
  const std::size_t infoAt = member + kFileHeaderSize;
  if (!inside(start, infoAt, 4)) return false;
  const std::uint32_t infoSize = u32(start, infoAt);
  return infoSize == kNarrowInfoSize || (infoSize >= kWideInfoMin && infoSize <= kWideInfoMax);
}

Os2IconScan scanOs2Icon(Bytes file) {
  Os2IconScan scan;
  const auto take = [&scan](Checked<Os2IconMember> member) {
    if (member) {
      scan.members.push_back(member.value());
    } else {
      scan.problems.push_back(member.error());
    }
  };
  if (!typeIs(file, 0, "BA")) {
    take(readMember(file, 0, 0, 0));
    return scan;
  }
  scan.bitmapArray = true;
  std::size_t at = 0;
  while (true) {
    if (!inside(file, at, kArrayHeaderSize)) {
      scan.problems.push_back({at, Os2IconError::Truncated});
      break;
    }
    const std::uint32_t next = u32(file, at + 6);
    take(readMember(file, at + kArrayHeaderSize, u16(file, at + 10), u16(file, at + 12)));
    if (next == 0) break;
    // Only forwards: a chain that points back or at itself would never end.
    if (next <= at || !typeIs(file, next, "BA")) {
      scan.problems.push_back({at + 6, Os2IconError::BrokenChain});
      break;
    }
    at = next;
  }
  return scan;
}

Os2IconResult<std::vector<Os2IconMember>> listOs2IconMembers(Bytes file) {
  Os2IconScan scan = scanOs2Icon(file);
  if (scan.members.empty()) {
    return scan.problems.empty() ? Os2IconError::NoMember : scan.problems.front().error;
  }
  return std::move(scan.members);
}

const Os2IconMember* chooseOs2IconMember(std::span<const Os2IconMember> members,
                                         const Os2IconRequest& request) {
  const auto rank = [&request](const Os2IconMember& m) {
    const long sizeDistance = std::labs(static_cast<long>(m.width) - request.width) +
                              std::labs(static_cast<long>(m.height) - request.height);
    const int depthDistance = std::abs(m.bitsPerPixel - request.bitsPerPixel);
    const bool anyDisplay = m.displayWidth == 0 && m.displayHeight == 0;
    return std::make_tuple(!m.hasColourBitmap(), sizeDistance, depthDistance, -m.bitsPerPixel,
                           !anyDisplay);
  };
  const Os2IconMember* best = nullptr;
  for (const Os2IconMember& member : members) {
    if (best == nullptr || rank(member) < rank(*best)) best = &member;
  }
  return best;
}

const Os2IconMember* shownOs2IconMember(std::span<const Os2IconMember> members, int side) {
  return chooseOs2IconMember(members, Os2IconRequest{side, side, 24});
}

Os2IconResult<Os2IconImage> decodeOs2IconMember(Bytes file, const Os2IconMember& member) {
  auto bitmaps = readMemberBitmaps(file, member.offset, member.kind);
  if (!bitmaps) return bitmaps.error().error;
  const Bitmap& mask = bitmaps->mask;
  const bool colour = member.hasColourBitmap();
  const std::uint32_t width = colour ? bitmaps->colour.width : mask.width;
  const std::uint32_t height = colour ? bitmaps->colour.height : mask.height / 2;
  const std::uint32_t maskHeight = mask.height / 2;

  Os2IconImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.member = member;
  image.pixels.resize(std::size_t{width} * height);
  image.mask.resize(std::size_t{width} * height, Os2MaskPixel::Opaque);
  if (colour) {
    const Bitmap& table = bitmaps->colour;
    for (std::size_t i = 0; i < table.tableEntries; ++i) {
      const std::uint8_t* entry = file.data() + table.tableOffset + i * table.entrySize;
      image.palette.push_back(PaletteColour{entry[0], entry[1], entry[2]});
    }
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t stored = height - 1 - y;  // rows are stored bottom row first
    for (std::uint32_t x = 0; x < width; ++x) {
      // A colour bitmap larger than its mask shows opaque where the mask has no bits.
      unsigned andBit = 0;
      unsigned xorBit = 0;
      if (x < mask.width && stored < maskHeight) {
        const std::uint8_t* bits = file.data() + mask.bitsOffset;
        xorBit = indexAt(bits + stored * mask.stride, x, 1);
        andBit = indexAt(bits + (stored + maskHeight) * mask.stride, x, 1);
      }
      Rgba pixel;
      if (andBit == 1) {
        pixel = xorBit == 1 ? Rgba{0, 0, 0, 255} : Rgba{0, 0, 0, 0};
        image.mask[std::size_t{y} * width + x] =
            xorBit == 1 ? Os2MaskPixel::Inverting : Os2MaskPixel::Transparent;
      } else if (colour) {
        pixel = colourAt(file, bitmaps->colour, x, stored);
      } else {
        pixel = xorBit == 1 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
      }
      image.pixels[std::size_t{y} * width + x] = pixel;
    }
  }
  return image;
}

Os2IconResult<Os2IconMemberBits> locateOs2IconMemberBits(Bytes file, const Os2IconMember& member) {
  auto bitmaps = readMemberBitmaps(file, member.offset, member.kind);
  if (!bitmaps) return bitmaps.error().error;
  Os2IconMemberBits bits;
  bits.infoHeaderSize = u32(file, member.offset + kFileHeaderSize);
  const auto range = [](const Bitmap& bitmap) {
    return Os2IconByteRange{bitmap.bitsOffset, bitmap.stride * bitmap.height};
  };
  bits.mask = range(bitmaps->mask);
  if (member.hasColourBitmap()) bits.colour = range(bitmaps->colour);
  return bits;
}

Os2IconResult<Os2IconIndices> readOs2IconIndices(Bytes file, const Os2IconRequest& request) {
  constexpr std::size_t at = kArrayHeaderSize;
  Os2IconIndices result;
  Os2IconMember& member = result.member;
  if (!typeIs(file, 0, "BA") || !memberKind(file, at, member.kind) || !member.hasColourBitmap()) {
    return Os2IconError::NotAnIcon;
  }
  auto mask = readBitmap(file, at, false, Extent::HeadersOnly);
  if (!mask) return mask.error().error;
  auto colour = readBitmap(file, mask->end(), true, Extent::HeadersOnly);
  if (!colour) return colour.error().error;
  const Bitmap& bitmap = colour.value();
  if (static_cast<int>(bitmap.width) != request.width ||
      static_cast<int>(bitmap.height) != request.height ||
      bitmap.bitsPerPixel != request.bitsPerPixel || bitmap.bitsPerPixel > 8) {
    return Os2IconError::NotAnIcon;
  }
  member.offset = at;
  member.width = request.width;
  member.height = request.height;
  member.bitsPerPixel = bitmap.bitsPerPixel;
  member.wideHeaders = mask->wide;
  member.hotspotX = mask->hotspotX;
  member.hotspotY = mask->hotspotY;
  member.displayWidth = u16(file, 10);
  member.displayHeight = u16(file, 12);

  for (std::size_t i = 0; i < bitmap.tableEntries; ++i) {
    const std::size_t entry = bitmap.tableOffset + i * bitmap.entrySize;
    result.table.push_back(
        inside(file, entry, 3)
            ? std::optional(PaletteColour{file[entry], file[entry + 1], file[entry + 2]})
            : std::nullopt);
  }
  result.indices.resize(std::size_t{bitmap.width} * bitmap.height, Os2IconIndices::kNoIndex);
  for (std::uint32_t y = 0; y < bitmap.height; ++y) {
    const std::uint64_t row =
        bitmap.bitsOffset + std::uint64_t{bitmap.height - 1 - y} * bitmap.stride;
    for (std::uint32_t x = 0; x < bitmap.width; ++x) {
      const std::uint64_t byte = row + std::uint64_t{x} * bitmap.bitsPerPixel / 8;
      if (!inside(file, byte, 1)) continue;
      result.indices[std::size_t{y} * bitmap.width + x] =
          static_cast<int>(indexInByte(file[byte], x, bitmap.bitsPerPixel));
    }
  }
  return result;
}

Os2IconResult<Os2IconImage> decodeOs2Icon(Bytes file, const Os2IconRequest& request) {
  auto members = listOs2IconMembers(file);
  if (!members) return members.error();
  const Os2IconMember* chosen = chooseOs2IconMember(members.value(), request);
  if (chosen == nullptr) return Os2IconError::NoMember;
  return decodeOs2IconMember(file, *chosen);
}

Os2IconImage scaleNearest(const Os2IconImage& image, int width, int height) {
  Os2IconImage scaled;
  scaled.width = std::max(width, 1);
  scaled.height = std::max(height, 1);
  scaled.member = image.member;
  scaled.palette = image.palette;
  scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height);
  const bool withMask = image.mask.size() == image.pixels.size();
  if (withMask) scaled.mask.resize(scaled.pixels.size(), Os2MaskPixel::Opaque);
  if (image.width <= 0 || image.height <= 0 || image.pixels.empty()) return scaled;
  for (int y = 0; y < scaled.height; ++y) {
    const int sy = static_cast<int>(static_cast<long long>(y) * image.height / scaled.height);
    for (int x = 0; x < scaled.width; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * image.width / scaled.width);
      const std::size_t to = static_cast<std::size_t>(y) * scaled.width + x;
      scaled.pixels[to] = image.at(sx, sy);
      if (withMask) scaled.mask[to] = image.mask[static_cast<std::size_t>(sy) * image.width + sx];
    }
  }
  return scaled;
}

}  // namespace tessaly
