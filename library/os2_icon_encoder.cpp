#include "library/os2_icon_encoder.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "library/little_endian.h"

namespace tessaly {
namespace {

constexpr std::size_t kArrayHeaderSize = 14;
constexpr std::size_t kFileHeaderSize = 14;
constexpr int kNarrowInfoSize = 12;
constexpr int kWideInfoMin = 16;
constexpr int kWideInfoMax = 64;
constexpr int kColoursUsedEnd = 36;  // a wide header holds the colours-used field from here on
constexpr int kImageSizeEnd = 24;    // ... and the image size from here on
// The mask is twice as high as the picture and its height must fit the first form's 16 bits;
// the decoder holds both forms to that.
constexpr int kMaxSide = 0xFFFF;
constexpr int kMaxHeight = kMaxSide / 2;

using Error = Os2IconEncodeError;

bool isColour(Os2IconKind kind) {
  return kind == Os2IconKind::ColourIcon || kind == Os2IconKind::ColourPointer;
}

const char* typeOf(Os2IconKind kind) {
  switch (kind) {
    case Os2IconKind::ColourIcon: return "CI";
    case Os2IconKind::MonoIcon: return "IC";
    case Os2IconKind::ColourPointer: return "CP";
    case Os2IconKind::MonoPointer: return "PT";
  }
  return "CI";
}

std::uint64_t strideOf(int width, int depth) {
  return (std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(depth) +
          31) /
         32 * 4;
}

// What one member takes in the file, worked out before anything is written.
struct Plan {
  std::size_t tableEntries = 0;  // of the colour bitmap
  std::uint64_t headersSize = 0;
  std::uint64_t maskBytes = 0;
  std::uint64_t colourBytes = 0;
  std::uint64_t maskAt = 0;
  std::uint64_t colourAt = 0;
};

std::optional<Error> check(const Os2IconDrawing& m, const Os2IconFileForm& form, Plan& plan) {
  if (m.width < 1 || m.height < 1 || m.width > kMaxSide || m.height > kMaxHeight) {
    return Error::BadSize;
  }
  const std::size_t pixels = static_cast<std::size_t>(m.width) * m.height;
  const bool colour = isColour(m.kind);
  const int depth = colour ? m.bitsPerPixel : 1;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return Error::BadDepth;
  if (!m.mask.empty() && m.mask.size() != pixels) return Error::WrongPixelCount;
  if (depth == 24 ? m.colours.size() != pixels : m.indices.size() != pixels) {
    return Error::WrongPixelCount;
  }
  if (m.hotspotX < std::numeric_limits<std::int16_t>::min() ||
      m.hotspotX > std::numeric_limits<std::int16_t>::max() ||
      m.hotspotY < std::numeric_limits<std::int16_t>::min() ||
      m.hotspotY > std::numeric_limits<std::int16_t>::max()) {
    return Error::BadHotspot;
  }
  if (m.displayWidth < 0 || m.displayWidth > kMaxSide || m.displayHeight < 0 ||
      m.displayHeight > kMaxSide) {
    return Error::BadSize;
  }

  std::size_t limit = 2;  // a mono member's XOR bit
  if (colour && depth <= 8) {
    const std::size_t full = std::size_t{1} << depth;
    if (m.coloursUsed < 0 || static_cast<std::size_t>(m.coloursUsed) > full) {
      return Error::PaletteTooLong;
    }
    if (m.coloursUsed != 0 && form.infoHeaderSize < kColoursUsedEnd) return Error::BadHeaderForm;
    plan.tableEntries = m.coloursUsed != 0 ? static_cast<std::size_t>(m.coloursUsed) : full;
    if (m.palette.size() > plan.tableEntries) return Error::PaletteTooLong;
    limit = plan.tableEntries;
  } else if (m.coloursUsed != 0) {
    return Error::BadHeaderForm;
  }
  if (depth != 24) {
    for (std::uint8_t index : m.indices) {
      if (index >= limit) return Error::IndexOutsideTable;
    }
  }

  const std::uint64_t entrySize = form.infoHeaderSize == kNarrowInfoSize ? 3 : 4;
  const std::uint64_t bitmapHeader = kFileHeaderSize + static_cast<unsigned>(form.infoHeaderSize);
  plan.headersSize = (form.bitmapArray ? kArrayHeaderSize : 0) + bitmapHeader + 2 * entrySize;
  plan.maskBytes = strideOf(m.width, 1) * 2 * static_cast<std::uint64_t>(m.height);
  if (colour) {
    plan.headersSize += bitmapHeader + plan.tableEntries * entrySize;
    plan.colourBytes = strideOf(m.width, depth) * static_cast<std::uint64_t>(m.height);
  }
  return std::nullopt;
}

class Writer {
 public:
  explicit Writer(std::size_t size) { bytes_.reserve(size); }

  void u8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v) {
    bytes_.resize(bytes_.size() + 2);
    writeLe16(bytes_.data() + bytes_.size() - 2, static_cast<std::uint16_t>(v));
  }
  void u32(std::uint64_t v) {
    bytes_.resize(bytes_.size() + 4);
    writeLe32(bytes_.data() + bytes_.size() - 4, static_cast<std::uint32_t>(v));
  }
  void type(const char* two) {
    u8(static_cast<unsigned char>(two[0]));
    u8(static_cast<unsigned char>(two[1]));
  }
  void zerosTo(std::uint64_t offset) { bytes_.resize(static_cast<std::size_t>(offset), 0); }
  std::size_t size() const { return bytes_.size(); }
  std::uint8_t* at(std::size_t offset) { return bytes_.data() + offset; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

void writeBitmapHeader(Writer& out, const Os2IconDrawing& m, const Os2IconFileForm& form,
                       std::uint64_t bitsAt, int height, int depth, std::uint64_t imageBytes,
                       int coloursUsed) {
  out.type(typeOf(m.kind));
  out.u32(kFileHeaderSize + static_cast<unsigned>(form.infoHeaderSize));
  out.u16(static_cast<std::uint16_t>(m.hotspotX));
  out.u16(static_cast<std::uint16_t>(m.hotspotY));
  out.u32(bitsAt);
  if (form.infoHeaderSize == kNarrowInfoSize) {
    out.u32(kNarrowInfoSize);
    out.u16(static_cast<unsigned>(m.width));
    out.u16(static_cast<unsigned>(height));
    out.u16(1);
    out.u16(static_cast<unsigned>(depth));
    return;
  }
  const std::size_t info = out.size();
  out.u32(static_cast<unsigned>(form.infoHeaderSize));
  out.u32(static_cast<unsigned>(m.width));
  out.u32(static_cast<unsigned>(height));
  out.u16(1);
  out.u16(static_cast<unsigned>(depth));
  // Uncompressed; the image size where there is room for it; every other field its default.
  out.zerosTo(info + static_cast<unsigned>(form.infoHeaderSize));
  const auto put32 = [&out](std::size_t at, std::uint64_t v) {
    writeLe32(out.at(at), static_cast<std::uint32_t>(v));
  };
  if (form.infoHeaderSize >= kImageSizeEnd) put32(info + 20, imageBytes);
  if (form.infoHeaderSize >= kColoursUsedEnd) {
    put32(info + 32, static_cast<std::uint32_t>(coloursUsed));
  }
}

void writeColour(Writer& out, const PaletteColour& c, const Os2IconFileForm& form) {
  out.u8(c.blue);
  out.u8(c.green);
  out.u8(c.red);
  if (form.infoHeaderSize != kNarrowInfoSize) out.u8(0);
}

void setBits(std::uint8_t* row, int x, int depth, unsigned value) {
  const std::size_t bit = static_cast<std::size_t>(x) * static_cast<unsigned>(depth);
  row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (value << (8 - depth - bit % 8)));
}

// Pixel x of a row of `depth` bits per pixel, copied from one row to another.
void copyPixelBits(const std::uint8_t* from, std::uint8_t* to, int x, int depth) {
  const std::size_t bit = static_cast<std::size_t>(x) * static_cast<unsigned>(depth);
  if (depth >= 8) {
    std::copy_n(from + bit / 8, depth / 8, to + bit / 8);
    return;
  }
  const auto bits = static_cast<std::uint8_t>(((1u << depth) - 1) << (8 - depth - bit % 8));
  to[bit / 8] = static_cast<std::uint8_t>((to[bit / 8] & ~bits) | (from[bit / 8] & bits));
}

void writeBits(Writer& out, const Os2IconDrawing& m, const Plan& plan) {
  const bool colour = isColour(m.kind);
  const int depth = colour ? m.bitsPerPixel : 1;
  const auto maskOf = [&m](std::size_t i) {
    return m.mask.empty() ? Os2MaskPixel::Opaque : m.mask[i];
  };
  out.zerosTo(plan.maskAt + plan.maskBytes);
  const std::size_t maskStride = static_cast<std::size_t>(strideOf(m.width, 1));
  const std::size_t height = static_cast<std::size_t>(m.height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::size_t stored = height - 1 - y;  // rows are stored bottom row first
    std::uint8_t* xorRow = out.at(plan.maskAt + stored * maskStride);
    std::uint8_t* andRow = out.at(plan.maskAt + (stored + height) * maskStride);
    for (int x = 0; x < m.width; ++x) {
      const std::size_t i = y * static_cast<std::size_t>(m.width) + x;
      const Os2MaskPixel shown = maskOf(i);
      const bool andBit = shown != Os2MaskPixel::Opaque;
      const bool xorBit = shown == Os2MaskPixel::Inverting ||
                          (!colour && shown == Os2MaskPixel::Opaque && m.indices[i] == 1);
      if (andBit) setBits(andRow, x, 1, 1);
      if (xorBit) setBits(xorRow, x, 1, 1);
    }
  }
  if (!colour) return;

  // A pixel that is not opaque takes the table's first black, which leaves the screen as it is
  // where a system combines the colour bitmap with what the mask leaves.
  unsigned blank = 0;
  for (std::size_t i = 0; depth != 24 && i < plan.tableEntries; ++i) {
    if (i >= m.palette.size() || m.palette[i] == PaletteColour{}) {
      blank = static_cast<unsigned>(i);
      break;
    }
  }
  out.zerosTo(plan.colourAt + plan.colourBytes);
  const std::size_t stride = static_cast<std::size_t>(strideOf(m.width, depth));
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = out.at(plan.colourAt + (height - 1 - y) * stride);
    for (int x = 0; x < m.width; ++x) {
      const std::size_t i = y * static_cast<std::size_t>(m.width) + x;
      if (maskOf(i) != Os2MaskPixel::Opaque) {
        if (blank != 0) setBits(row, x, depth, blank);
        continue;
      }
      if (depth == 24) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        p[0] = m.colours[i].blue;
        p[1] = m.colours[i].green;
        p[2] = m.colours[i].red;
      } else {
        setBits(row, x, depth, m.indices[i]);
      }
    }
  }
}

}  // namespace

const char* describe(Os2IconEncodeError error) {
  switch (error) {
    case Error::NoMembers: return "no member to write";
    case Error::BareNeedsOneMember: return "a file without array headers holds one member";
    case Error::BadSize: return "a width or height of 0 or too large for an icon";
    case Error::BadDepth: return "a depth other than 1, 4, 8 or 24 bits per pixel";
    case Error::BadHeaderForm: return "an information header size no header form has";
    case Error::WrongPixelCount: return "pixel data not one value per pixel";
    case Error::PaletteTooLong: return "more colours than the depth allows";
    case Error::IndexOutsideTable: return "a pixel's colour index beyond the colour table";
    case Error::BadHotspot: return "a hot spot outside the range a header holds";
    case Error::BitsOverlap: return "bits placed over what comes before them";
    case Error::TooLarge: return "a file too large for the offsets of its headers";
    case Error::OtherMember: return "a drawing of another kind, size or depth than its member";
  }
  return "unknown error";
}

Os2IconResult<std::vector<std::uint8_t>, Os2IconEncodeError> encodeOs2Icon(
    std::span<const Os2IconDrawing> members, const Os2IconFileForm& form) {
  if (members.empty()) return Error::NoMembers;
  if (!form.bitmapArray && members.size() != 1) return Error::BareNeedsOneMember;
  if (form.infoHeaderSize != kNarrowInfoSize &&
      (form.infoHeaderSize < kWideInfoMin || form.infoHeaderSize > kWideInfoMax)) {
    return Error::BadHeaderForm;
  }

  std::vector<Plan> plans(members.size());
  std::uint64_t cursor = 0;
  for (std::size_t k = 0; k < members.size(); ++k) {
    if (auto error = check(members[k], form, plans[k])) return *error;
    cursor += plans[k].headersSize;
  }
  for (std::size_t k = 0; k < members.size(); ++k) {
    if (const auto& wanted = members[k].bitsOffset) {
      if (*wanted < cursor) return Error::BitsOverlap;
      cursor = *wanted;
    }
    plans[k].maskAt = cursor;
    cursor += plans[k].maskBytes;
    plans[k].colourAt = cursor;
    cursor += plans[k].colourBytes;
  }
  if (cursor > std::numeric_limits<std::uint32_t>::max()) return Error::TooLarge;

  Writer out(static_cast<std::size_t>(cursor));
  for (std::size_t k = 0; k < members.size(); ++k) {
    const Os2IconDrawing& m = members[k];
    const Plan& plan = plans[k];
    const bool colour = isColour(m.kind);
    if (form.bitmapArray) {
      const bool last = k + 1 == members.size();
      out.type("BA");
      out.u32(kArrayHeaderSize + kFileHeaderSize + static_cast<unsigned>(form.infoHeaderSize));
      out.u32(last ? 0 : out.size() - 6 + plan.headersSize);
      out.u16(static_cast<unsigned>(m.displayWidth));
      out.u16(static_cast<unsigned>(m.displayHeight));
    }
    writeBitmapHeader(out, m, form, plan.maskAt, 2 * m.height, 1, plan.maskBytes, 0);
    writeColour(out, {0x00, 0x00, 0x00}, form);
    writeColour(out, {0xFF, 0xFF, 0xFF}, form);
    if (!colour) continue;
    writeBitmapHeader(out, m, form, plan.colourAt, m.height, m.bitsPerPixel, plan.colourBytes,
                      m.coloursUsed);
    for (std::size_t i = 0; i < plan.tableEntries; ++i) {
      writeColour(out, i < m.palette.size() ? m.palette[i] : PaletteColour{}, form);
    }
  }
  for (std::size_t k = 0; k < members.size(); ++k) writeBits(out, members[k], plans[k]);
  return out.take();
}

Os2IconResult<std::vector<std::uint8_t>, Os2IconEncodeError> replaceOs2IconMemberBits(
    std::span<const std::uint8_t> file, const Os2IconMember& member, const Os2IconDrawing& drawing,
    const std::vector<bool>& keep) {
  const std::size_t pixels =
      static_cast<std::size_t>(member.width) * static_cast<std::size_t>(member.height);
  if (!keep.empty() && keep.size() != pixels) return Error::WrongPixelCount;
  if (drawing.kind != member.kind || drawing.width != member.width ||
      drawing.height != member.height ||
      (member.hasColourBitmap() && drawing.bitsPerPixel != member.bitsPerPixel)) {
    return Error::OtherMember;
  }
  const auto old = locateOs2IconMemberBits(file, member);
  if (!old) return Error::OtherMember;
  // The drawing alone in the member's header form: its bits are what the member's become.
  Os2IconFileForm form;
  form.bitmapArray = false;
  form.infoHeaderSize = static_cast<int>(old->infoHeaderSize);
  const Os2IconDrawing* one = &drawing;
  auto alone = encodeOs2Icon(std::span(one, 1), form);
  if (!alone) return alone.error();
  const auto drawn = listOs2IconMembers(alone.value());
  if (!drawn || drawn->size() != 1) return Error::OtherMember;
  const auto bits = locateOs2IconMemberBits(alone.value(), drawn->front());
  if (!bits || bits->mask.size != old->mask.size || bits->colour.size != old->colour.size) {
    return Error::OtherMember;
  }
  std::vector<std::uint8_t> out(file.begin(), file.end());
  for (const auto& [from, to] : {std::pair{bits->mask, old->mask}, {bits->colour, old->colour}}) {
    std::copy_n(alone->begin() + static_cast<std::ptrdiff_t>(from.offset), from.size,
                out.begin() + static_cast<std::ptrdiff_t>(to.offset));
  }
  if (keep.empty()) return out;
  // Rows are stored bottom row first; the mask's XOR half, then its AND half.
  const std::size_t height = static_cast<std::size_t>(member.height);
  const std::size_t maskStride = old->mask.size / (2 * height);
  const std::size_t colourStride = old->colour.size / height;
  const int depth = member.hasColourBitmap() ? member.bitsPerPixel : 1;
  for (std::size_t y = 0; y < height; ++y) {
    const std::size_t stored = height - 1 - y;
    for (int x = 0; x < member.width; ++x) {
      if (!keep[y * static_cast<std::size_t>(member.width) + static_cast<std::size_t>(x)]) continue;
      for (const std::size_t row : {stored, stored + height}) {
        const std::size_t at = old->mask.offset + row * maskStride;
        copyPixelBits(file.data() + at, out.data() + at, x, 1);
      }
      if (old->colour.size != 0) {
        const std::size_t at = old->colour.offset + stored * colourStride;
        copyPixelBits(file.data() + at, out.data() + at, x, depth);
      }
    }
  }
  return out;
}

}  // namespace tessaly
