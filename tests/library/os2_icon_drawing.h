#pragma once
// OS/2 icon files drawn from text, for tests. Each row of a drawing is one row of pixels, top
// row first, in the pixel characters of every drawn icon (library/icon_drawing.h):
//   '.'  transparent (AND 1, XOR 0)       '~'  inverts the screen (AND 1, XOR 1)
//   a hex digit: an opaque pixel. In colour members it is the index into `palette` (at 24 bits
//   per pixel the palette entry's colour is stored directly); in mono members 0 is black and
//   1 white (the XOR bit).
// The files are laid out the way icon editors write them: all headers and colour tables first,
// then the bits of each bitmap in order. The bytes are written here and not by the project's
// encoder: the decoder's tests need files the encoder never writes (header forms mixed in one
// array, pixels beyond a short colour table), and the encoder's own layout is checked against
// these bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "library/display_palette.h"
#include "library/icon_drawing.h"
#include "library/picture.h"
#include "tests/support/test_files.h"

namespace os2_icon_drawing {

// The pixels a drawing's '.', '~' and mono digits decode to.
inline constexpr tessaly::Rgba kClear{0, 0, 0, 0};
inline constexpr tessaly::Rgba kBlack{0, 0, 0, 255};
inline constexpr tessaly::Rgba kWhite{255, 255, 255, 255};

// Five pixels wide, so that every depth has a padded row; three rows, so that row order shows.
inline const std::vector<std::string> kSmallDrawing{"01.~f", "c9a.0", "~1e23"};
inline const std::vector<std::string> kTwoColourDrawing{"01.~1", "10.01", "~1100"};

// Red, green, blue; the alpha is not written (the mask says which pixels show).
using Colour = tessaly::Rgba;

struct Member {
  std::string type = "CI";  // "CI", "IC", "CP" or "PT"
  int bitsPerPixel = 4;     // of the colour bitmap
  bool wide = false;        // 16- to 64-byte information headers, 4-byte colour entries
  int wideInfoSize = 64;    // of those headers
  int coloursUsed = 0;      // written in wide headers of 36 bytes or more; 0: a full table
  std::vector<std::string> rows;
  std::vector<Colour> palette;  // padded with black to the full table
  int hotspotX = 0;
  int hotspotY = 0;
  int displayWidth = 0;
  int displayHeight = 0;
};

using tessaly::tests::Bytes;

namespace detail {

inline void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
inline void append16(Bytes& b, unsigned v) {
  b.resize(b.size() + 2);
  put16(b, b.size() - 2, v);
}
inline void append32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v);
}

inline int digit(char c) {
  const auto pixel = tessaly::readDrawnPixel(c);
  return pixel ? pixel->index : 0;
}

struct PendingBits {
  std::size_t offsetField;  // where the bitmap file header keeps the offset of its bits
  Bytes bits;
};

// A bitmap file header, its information header and colour table; the bits go to `pending`.
inline void appendBitmap(Bytes& file, std::vector<PendingBits>& pending, const std::string& type,
                         bool wide, int width, int height, int depth,
                         const std::vector<Colour>& table, int hotspotX, int hotspotY, Bytes bits,
                         int wideInfoSize = 64, int coloursUsed = 0) {
  file.push_back(static_cast<std::uint8_t>(type[0]));
  file.push_back(static_cast<std::uint8_t>(type[1]));
  append32(file, static_cast<std::uint32_t>(wide ? 14 + wideInfoSize : 26));
  append16(file, static_cast<unsigned>(hotspotX));
  append16(file, static_cast<unsigned>(hotspotY));
  pending.push_back({file.size(), std::move(bits)});
  append32(file, 0);
  if (wide) {
    const std::size_t info = file.size();
    append32(file, static_cast<std::uint32_t>(wideInfoSize));
    append32(file, static_cast<std::uint32_t>(width));
    append32(file, static_cast<std::uint32_t>(height));
    append16(file, 1);
    append16(file, static_cast<unsigned>(depth));
    // Uncompressed, and nothing else said but the colours used.
    file.resize(info + static_cast<std::size_t>(wideInfoSize), 0);
    if (wideInfoSize >= 36) put32(file, info + 32, static_cast<std::uint32_t>(coloursUsed));
  } else {
    append32(file, 12);
    append16(file, static_cast<unsigned>(width));
    append16(file, static_cast<unsigned>(height));
    append16(file, 1);
    append16(file, static_cast<unsigned>(depth));
  }
  for (const Colour& c : table) {
    file.push_back(c.blue);
    file.push_back(c.green);
    file.push_back(c.red);
    if (wide) file.push_back(0);
  }
}

inline std::size_t strideOf(int width, int depth) {
  return static_cast<std::size_t>((width * depth + 31) / 32 * 4);
}

inline void setBits(Bytes& bits, std::size_t rowStart, int x, int depth, unsigned value) {
  const std::size_t bit = static_cast<std::size_t>(x) * depth;
  std::uint8_t& byte = bits[rowStart + bit / 8];
  byte = static_cast<std::uint8_t>(byte | (value << (8 - depth - bit % 8)));
}

inline void appendMember(Bytes& file, std::vector<PendingBits>& pending, const Member& m) {
  const int height = static_cast<int>(m.rows.size());
  const int width = static_cast<int>(m.rows.at(0).size());
  const bool colour = m.type == "CI" || m.type == "CP";

  const std::size_t maskStride = strideOf(width, 1);
  Bytes mask(maskStride * height * 2, 0);
  const std::size_t colourStride = strideOf(width, m.bitsPerPixel);
  Bytes colourBits(colourStride * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::size_t stored = static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const char c = m.rows[y].at(x);
      const tessaly::Os2MaskPixel shown = tessaly::readDrawnPixel(c).value().mask;
      const bool andBit = shown != tessaly::Os2MaskPixel::Opaque;
      const bool xorBit =
          shown == tessaly::Os2MaskPixel::Inverting || (!colour && !andBit && digit(c) == 1);
      if (xorBit) setBits(mask, stored * maskStride, x, 1, 1);
      if (andBit) setBits(mask, (stored + height) * maskStride, x, 1, 1);
      if (!colour || andBit) continue;
      const int index = digit(c);
      if (m.bitsPerPixel == 24) {
        const Colour& rgb = m.palette.at(index);
        Bytes::iterator p = colourBits.begin() + static_cast<long>(stored * colourStride + x * 3);
        p[0] = rgb.blue;
        p[1] = rgb.green;
        p[2] = rgb.red;
      } else {
        setBits(colourBits, stored * colourStride, x, m.bitsPerPixel, static_cast<unsigned>(index));
      }
    }
  }
  const std::vector<Colour> maskTable{{0, 0, 0}, {255, 255, 255}};
  appendBitmap(file, pending, m.type, m.wide, width, height * 2, 1, maskTable, m.hotspotX,
               m.hotspotY, std::move(mask), m.wideInfoSize);
  if (!colour) return;
  std::vector<Colour> table;
  if (m.bitsPerPixel <= 8) {
    table = m.palette;
    table.resize(m.coloursUsed != 0 ? static_cast<std::size_t>(m.coloursUsed)
                                    : std::size_t{1} << m.bitsPerPixel);
  }
  appendBitmap(file, pending, m.type, m.wide, width, height, m.bitsPerPixel, table, m.hotspotX,
               m.hotspotY, std::move(colourBits), m.wideInfoSize, m.coloursUsed);
}

inline void placeBits(Bytes& file, std::vector<PendingBits>& pending) {
  for (PendingBits& p : pending) {
    put32(file, p.offsetField, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), p.bits.begin(), p.bits.end());
  }
}

}  // namespace detail

// A file holding one member and no array header.
inline Bytes bareIcon(const Member& member) {
  Bytes file;
  std::vector<detail::PendingBits> pending;
  detail::appendMember(file, pending, member);
  detail::placeBits(file, pending);
  return file;
}

// A bitmap array of the members, in order.
inline Bytes iconArray(const std::vector<Member>& members) {
  Bytes file;
  std::vector<detail::PendingBits> pending;
  std::size_t previousNext = 0;
  bool first = true;
  for (const Member& m : members) {
    if (!first) detail::put32(file, previousNext, static_cast<std::uint32_t>(file.size()));
    first = false;
    file.push_back('B');
    file.push_back('A');
    detail::append32(file, m.wide ? 92 : 40);
    previousNext = file.size();
    detail::append32(file, 0);
    detail::append16(file, static_cast<unsigned>(m.displayWidth));
    detail::append16(file, static_cast<unsigned>(m.displayHeight));
    detail::appendMember(file, pending, m);
  }
  detail::placeBits(file, pending);
  return file;
}

// A square drawing of one character.
inline std::vector<std::string> filled(int side, char c) {
  return std::vector<std::string>(static_cast<std::size_t>(side), std::string(side, c));
}

// The sixteen colours of a VGA screen in text colour order, as icon editors give them.
inline std::vector<Colour> vgaPalette() {
  std::vector<Colour> colours;
  for (const tessaly::PaletteColour& c : tessaly::DisplayPalette) {
    colours.push_back({c.red, c.green, c.blue});
  }
  return colours;
}

}  // namespace os2_icon_drawing
