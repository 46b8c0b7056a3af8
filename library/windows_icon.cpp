#include "library/windows_icon.h"

#include <algorithm>
#include <cstring>

#include "library/little_endian.h"

namespace tessaly {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kIcoHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxInfoHeaderSize = 124;  // the largest header form there is
constexpr std::uint16_t kIconType = 1;
constexpr std::uint16_t kCursorType = 2;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool inside(Bytes file, std::uint64_t offset, std::uint64_t length) {
  return offset <= file.size() && length <= file.size() - offset;
}

// Bytes of one stored row of `width` pixels at `depth` bits, padded to 4 bytes.
std::size_t strideOf(std::uint64_t width, int depth) {
  return static_cast<std::size_t>((width * static_cast<std::uint64_t>(depth) + 31) / 32 * 4);
}

unsigned bitsAt(const std::uint8_t* row, std::size_t x, int depth) {
  switch (depth) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xFu;
    default: return row[x];
  }
}

void setBits(std::uint8_t* row, std::size_t x, int depth, unsigned value) {
  switch (depth) {
    case 1:
      row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | ((value & 1u) << (7 - x % 8)));
      break;
    case 4:
      row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | ((value & 0xFu) << (x % 2 == 0 ? 4 : 0)));
      break;
    default: row[x] = static_cast<std::uint8_t>(value);
  }
}

bool indexedDepth(int depth) { return depth == 1 || depth == 4 || depth == 8; }

// The bitmap of one entry: information header, colour table, colour bits, AND mask.
Result<std::vector<std::uint8_t>, WindowsIconError> bitmapOf(const WindowsIconImage& image) {
  const int depth = image.bitsPerPixel;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  const bool indexed = indexedDepth(depth);
  if (!indexed && depth != 24 && depth != 32) return WindowsIconError::UnsupportedDepth;
  if ((indexed &&
       (image.indices.size() != pixels || image.palette.size() > (std::size_t{1} << depth))) ||
      (!indexed && image.colours.size() != pixels) ||
      (!image.mask.empty() && image.mask.size() != pixels)) {
    return WindowsIconError::BadBitmap;
  }
  std::uint8_t transparent = 0;
  if (indexed && std::ranges::find(image.mask, Os2MaskPixel::Transparent) != image.mask.end()) {
    const auto black = transparentIndex(image.palette, depth);
    if (!black) return WindowsIconError::BadBitmap;
    transparent = *black;
  }
  const std::size_t tableEntries = indexed ? std::size_t{1} << depth : 0;
  const std::size_t colourStride = strideOf(static_cast<std::uint64_t>(image.width), depth);
  const std::size_t maskStride = strideOf(static_cast<std::uint64_t>(image.width), 1);
  const std::size_t colourBytes = colourStride * static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> out(kInfoHeaderSize + tableEntries * 4 + colourBytes +
                                    maskStride * static_cast<std::size_t>(image.height),
                                0);
  std::uint8_t* header = out.data();
  writeLe32(header, kInfoHeaderSize);
  writeLe32(header + 4, static_cast<std::uint32_t>(image.width));
  writeLe32(header + 8, static_cast<std::uint32_t>(image.height * 2));
  writeLe16(header + 12, 1);
  writeLe16(header + 14, static_cast<std::uint16_t>(depth));
  writeLe32(header + 20, static_cast<std::uint32_t>(colourBytes));
  std::uint8_t* table = header + kInfoHeaderSize;
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    table[4 * i] = image.palette[i].blue;
    table[4 * i + 1] = image.palette[i].green;
    table[4 * i + 2] = image.palette[i].red;
  }
  std::uint8_t* colourBits = table + tableEntries * 4;
  std::uint8_t* maskBits = colourBits + colourBytes;
  for (int y = 0; y < image.height; ++y) {
    const std::size_t stored = static_cast<std::size_t>(image.height - 1 - y);
    std::uint8_t* row = colourBits + stored * colourStride;
    std::uint8_t* maskRow = maskBits + stored * maskStride;
    for (int x = 0; x < image.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
      const Os2MaskPixel m = image.mask.empty() ? Os2MaskPixel::Opaque : image.mask[at];
      if (m != Os2MaskPixel::Opaque) setBits(maskRow, static_cast<std::size_t>(x), 1, 1);
      if (indexed) {
        setBits(row, static_cast<std::size_t>(x), depth,
                m == Os2MaskPixel::Transparent ? transparent : image.indices[at]);
        continue;
      }
      const Rgba& c = image.colours[at];
      std::uint8_t* p = row + static_cast<std::size_t>(x) * (depth / 8);
      if (m == Os2MaskPixel::Transparent && depth == 24) continue;
      p[0] = c.blue;
      p[1] = c.green;
      p[2] = c.red;
      if (depth == 32) p[3] = m == Os2MaskPixel::Transparent ? 0 : c.alpha;
    }
  }
  return out;
}

PaletteColour tableColour(Bytes file, std::size_t tableOffset, std::size_t entries, unsigned i) {
  if (i >= entries) return PaletteColour{};  // beyond a short table: black
  const std::uint8_t* e = file.data() + tableOffset + std::size_t{i} * 4;
  return PaletteColour{e[0], e[1], e[2]};
}

// The pixels of a PNG entry, as its header gives them (the directory's when it has none, which
// the PNG reader then refuses).
std::size_t pngPixels(Bytes image, const WindowsIconEntry& entry) {
  constexpr std::size_t kIhdrEnd = sizeof kPngSignature + 8 + 8;
  if (image.size() < kIhdrEnd || std::memcmp(image.data() + 12, "IHDR", 4) != 0) {
    return static_cast<std::size_t>(entry.width) * static_cast<std::size_t>(entry.height);
  }
  const auto bigEndian = [&](std::size_t at) {
    return std::uint64_t{image[at]} << 24 | std::uint64_t{image[at + 1]} << 16 |
           std::uint64_t{image[at + 2]} << 8 | image[at + 3];
  };
  const std::uint64_t pixels = bigEndian(16) * bigEndian(20);
  return static_cast<std::size_t>(std::min<std::uint64_t>(pixels, kMaxWindowsIconPixels + 1));
}

Result<WindowsIconEntry, WindowsIconError> readBitmap(Bytes image, WindowsIconEntry entry,
                                                      std::size_t pixelsLeft) {
  if (!inside(image, 0, kInfoHeaderSize)) return WindowsIconError::Truncated;
  const std::uint32_t headerSize = readLe32(image.data());
  const auto width = static_cast<std::int32_t>(readLe32(image.data() + 4));
  const auto doubleHeight = static_cast<std::int32_t>(readLe32(image.data() + 8));
  const int depth = readLe16(image.data() + 14);
  const std::uint32_t compression = readLe32(image.data() + 16);
  const std::uint32_t coloursUsed = readLe32(image.data() + 32);
  if (headerSize < kInfoHeaderSize || headerSize > kMaxInfoHeaderSize) {
    return WindowsIconError::BadBitmap;
  }
  // The stored height counts both bitmaps; some writers give the picture's alone.
  const std::int32_t height = doubleHeight == 2 * entry.height ? entry.height : doubleHeight / 2;
  if (width < 1 || width > kMaxWindowsIconSide || height < 1 || height > kMaxWindowsIconSide) {
    return WindowsIconError::BadBitmap;
  }
  if (compression != 0 || (!indexedDepth(depth) && depth != 24 && depth != 32)) {
    return WindowsIconError::UnsupportedDepth;
  }
  const std::size_t fullTable = indexedDepth(depth) ? std::size_t{1} << depth : 0;
  const std::size_t tableEntries =
      coloursUsed != 0 && coloursUsed < fullTable ? coloursUsed : fullTable;
  const std::size_t colourStride = strideOf(static_cast<std::uint64_t>(width), depth);
  const std::size_t maskStride = strideOf(static_cast<std::uint64_t>(width), 1);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::size_t tableOffset = headerSize;
  const std::size_t colourOffset = tableOffset + tableEntries * 4;
  const std::size_t maskOffset = colourOffset + colourStride * h;
  if (!inside(image, colourOffset, colourStride * h)) return WindowsIconError::Truncated;
  if (static_cast<std::size_t>(width) * h > pixelsLeft) return WindowsIconError::TooManyPixels;
  // 32-bit entries carry their transparency in the alpha; some leave the mask out.
  const bool hasMask = inside(image, maskOffset, maskStride * h);
  if (!hasMask && depth != 32) return WindowsIconError::Truncated;

  entry.picture.width = width;
  entry.picture.height = height;
  entry.picture.pixels.assign(static_cast<std::size_t>(width) * h, Rgba{});
  entry.mask.assign(entry.picture.pixels.size(), Os2MaskPixel::Opaque);
  bool anyAlpha = false;
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t stored = h - 1 - y;
    const std::uint8_t* row = image.data() + colourOffset + stored * colourStride;
    const std::uint8_t* maskRow =
        hasMask ? image.data() + maskOffset + stored * maskStride : nullptr;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      Rgba& pixel = entry.picture.pixels[y * static_cast<std::size_t>(width) + x];
      Os2MaskPixel& m = entry.mask[y * static_cast<std::size_t>(width) + x];
      bool colourBitsSet = false;
      if (indexedDepth(depth)) {
        const unsigned index = bitsAt(row, x, depth);
        const PaletteColour c = tableColour(image, tableOffset, tableEntries, index);
        pixel = Rgba{c.red, c.green, c.blue, 255};
        colourBitsSet = c != PaletteColour{};
      } else {
        const std::uint8_t* p = row + x * static_cast<std::size_t>(depth / 8);
        pixel = Rgba{p[2], p[1], p[0], static_cast<std::uint8_t>(depth == 32 ? p[3] : 255)};
        colourBitsSet = p[0] != 0 || p[1] != 0 || p[2] != 0;
        anyAlpha = anyAlpha || (depth == 32 && p[3] != 0);
      }
      if (maskRow != nullptr && bitsAt(maskRow, x, 1) == 1) {
        m = colourBitsSet ? Os2MaskPixel::Inverting : Os2MaskPixel::Transparent;
      }
    }
  }
  for (std::size_t i = 0; i < entry.picture.pixels.size(); ++i) {
    Rgba& pixel = entry.picture.pixels[i];
    if (depth == 32 && anyAlpha) {
      entry.mask[i] = pixel.alpha == 0 ? Os2MaskPixel::Transparent : Os2MaskPixel::Opaque;
      if (pixel.alpha == 0) pixel = Rgba{};
    } else if (entry.mask[i] == Os2MaskPixel::Transparent) {
      pixel = Rgba{0, 0, 0, 0};
    } else if (entry.mask[i] == Os2MaskPixel::Inverting) {
      pixel = Rgba{0, 0, 0, 255};
    } else {
      pixel.alpha = 255;
    }
  }
  return entry;
}

}  // namespace

const char* describe(WindowsIconError error) {
  switch (error) {
    case WindowsIconError::NotAnIcon: return "not a Windows icon";
    case WindowsIconError::Truncated:
      return "the icon's directory or an image lies beyond the end of the file";
    case WindowsIconError::BadBitmap: return "an image's bitmap header is damaged";
    case WindowsIconError::UnsupportedDepth:
      return "an image has a depth or compression Windows icons do not use";
    case WindowsIconError::TooLarge:
      return "Windows icons hold images of at most 256 pixels a side";
    case WindowsIconError::TooManyPixels:
      return "the icon's images together are far larger than any real icon's";
  }
  return "unknown error";
}

std::optional<std::uint8_t> transparentIndex(std::span<const PaletteColour> palette, int depth) {
  const std::size_t entries = std::size_t{1} << depth;
  for (std::size_t i = 0; i < palette.size() && i < entries; ++i) {
    if (palette[i] == PaletteColour{}) return static_cast<std::uint8_t>(i);
  }
  if (palette.size() < entries) return static_cast<std::uint8_t>(palette.size());
  return std::nullopt;
}

Result<std::vector<std::uint8_t>, WindowsIconError> encodeWindowsIcon(
    std::span<const WindowsIconImage> images) {
  if (images.empty()) return WindowsIconError::NotAnIcon;
  if (images.size() > 0xFFFF) return WindowsIconError::TooLarge;
  std::vector<std::vector<std::uint8_t>> bodies;
  for (const WindowsIconImage& image : images) {
    if (image.width < 1 || image.height < 1) return WindowsIconError::BadBitmap;
    if (image.width > kMaxWindowsIconSide || image.height > kMaxWindowsIconSide) {
      return WindowsIconError::TooLarge;
    }
    if (!image.png.empty()) {
      bodies.push_back(image.png);
      continue;
    }
    auto bitmap = bitmapOf(image);
    if (!bitmap) return bitmap.error();
    bodies.push_back(std::move(bitmap).value());
  }
  std::vector<std::uint8_t> out(kIcoHeaderSize + kEntrySize * images.size(), 0);
  writeLe16(out.data() + 2, kIconType);
  writeLe16(out.data() + 4, static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const WindowsIconImage& image = images[i];
    std::uint8_t* entry = out.data() + kIcoHeaderSize + i * kEntrySize;
    entry[0] = static_cast<std::uint8_t>(image.width == kMaxWindowsIconSide ? 0 : image.width);
    entry[1] = static_cast<std::uint8_t>(image.height == kMaxWindowsIconSide ? 0 : image.height);
    const bool png = !image.png.empty();
    entry[2] =
        static_cast<std::uint8_t>(!png && image.bitsPerPixel < 8 ? 1 << image.bitsPerPixel : 0);
    writeLe16(entry + 4, 1);
    writeLe16(entry + 6, static_cast<std::uint16_t>(png ? 32 : image.bitsPerPixel));
    writeLe32(entry + 8, static_cast<std::uint32_t>(bodies[i].size()));
    writeLe32(entry + 12, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), bodies[i].begin(), bodies[i].end());
  }
  return out;
}

bool startsAsWindowsIcon(Bytes file) {
  if (!inside(file, 0, kIcoHeaderSize)) return false;
  const std::uint16_t type = readLe16(file.data() + 2);
  return readLe16(file.data()) == 0 && (type == kIconType || type == kCursorType) &&
         readLe16(file.data() + 4) != 0;
}

Result<std::vector<WindowsIconEntry>, WindowsIconError> readWindowsIcon(Bytes file) {
  if (!startsAsWindowsIcon(file)) return WindowsIconError::NotAnIcon;
  const std::size_t count = readLe16(file.data() + 4);
  if (!inside(file, kIcoHeaderSize, kEntrySize * count)) return WindowsIconError::Truncated;
  std::vector<WindowsIconEntry> entries;
  std::size_t pixelsLeft = kMaxWindowsIconPixels;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* d = file.data() + kIcoHeaderSize + i * kEntrySize;
    WindowsIconEntry entry;
    entry.width = d[0] == 0 ? kMaxWindowsIconSide : d[0];
    entry.height = d[1] == 0 ? kMaxWindowsIconSide : d[1];
    entry.bitsPerPixel = readLe16(d + 6);
    const std::uint32_t size = readLe32(d + 8);
    const std::uint32_t offset = readLe32(d + 12);
    if (!inside(file, offset, size)) return WindowsIconError::Truncated;
    const Bytes image = file.subspan(offset, size);
    if (image.size() >= sizeof kPngSignature &&
        std::memcmp(image.data(), kPngSignature, sizeof kPngSignature) == 0) {
      const std::size_t pixels = pngPixels(image, entry);
      if (pixels > pixelsLeft) return WindowsIconError::TooManyPixels;
      pixelsLeft -= pixels;
      entry.png = image;
      entries.push_back(std::move(entry));
      continue;
    }
    auto bitmap = readBitmap(image, std::move(entry), pixelsLeft);
    if (!bitmap) return bitmap.error();
    pixelsLeft -= bitmap->picture.pixels.size();
    entries.push_back(std::move(bitmap).value());
  }
  return entries;
}

}  // namespace tessaly
