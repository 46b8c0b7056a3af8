#include "librarian/console_display.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "librarian/library_document.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "library/little_endian.h"
#include "platform/console/ansi.h"
#include "platform/console/terminal_console.h"

namespace tessaly {
namespace {

using console::Cell;
using console::Screen;
using Bytes = std::span<const std::uint8_t>;

constexpr int IconSide = 32;
constexpr int TextRows = IconSide / 2;
constexpr std::size_t BitmapRowBytes = IconSide / 2;  // 4 bits per pixel

bool inside(Bytes bytes, std::size_t offset, std::size_t length) {
  return offset <= bytes.size() && length <= bytes.size() - offset;
}
std::uint16_t u16(Bytes b, std::size_t at) { return readLe16(b.data() + at); }
std::uint32_t u32(Bytes b, std::size_t at) { return readLe32(b.data() + at); }
bool isColourType(Bytes b, std::size_t at) {
  return inside(b, at, 2) && (b[at + 1] == 'I' || b[at + 1] == 'P') && b[at] == 'C';
}

// Where an icon drawn for this screen keeps its first colour bitmap. The value at offset 2 (the
// array header's size) tells the two array forms apart: 40 with 12-byte information headers and
// 3-byte colour entries, 92 with 64-byte ones and 4-byte entries.
struct FixedLayout {
  std::size_t colourTable;
  std::size_t entrySize;
  std::size_t bitsOffsetField;
};
constexpr std::uint32_t NarrowArrayHeader = 40;
constexpr FixedLayout NarrowLayout{72, 3, 56};
constexpr FixedLayout WideLayout{178, 4, 110};

// The layout when the icon's first member is a 32 by 32 colour icon of 4 bits per pixel exactly
// where the form puts it; such icons are painted straight from their bytes. Everything else (a
// bare icon, another size or depth first) goes through the decoder.
std::optional<FixedLayout> fixedLayout(Bytes icon) {
  if (!inside(icon, 0, 6) || icon[0] != 'B' || icon[1] != 'A') return std::nullopt;
  if (u32(icon, 2) == NarrowArrayHeader) {
    // Colour bitmap file header at 46, its 12-byte information header at 60.
    if (!inside(icon, 60, 12) || !isColourType(icon, 46) || u32(icon, 60) != 12) {
      return std::nullopt;
    }
    if (u16(icon, 64) != IconSide || u16(icon, 66) != IconSide || u16(icon, 70) != 4) {
      return std::nullopt;
    }
    return NarrowLayout;
  }
  // Colour bitmap file header at 100, its 64-byte information header at 114.
  if (!inside(icon, 114, 20) || !isColourType(icon, 100) || u32(icon, 114) != 64) {
    return std::nullopt;
  }
  if (u32(icon, 118) != IconSide || u32(icon, 122) != IconSide || u16(icon, 128) != 4 ||
      u32(icon, 130) != 0) {
    return std::nullopt;
  }
  return WideLayout;
}

constexpr int Unknown = -1;

// Paints from the fixed positions. A colour entry or a byte of bits outside the icon leaves the
// cells that need it untouched.
void paintFixed(Bytes icon, const FixedLayout& layout, Screen& screen, int top, int left) {
  int map[16];
  for (std::size_t j = 0; j < 16; ++j) {
    const std::size_t at = layout.colourTable + j * layout.entrySize;
    map[j] =
        inside(icon, at, 3) ? exactTextColour({icon[at], icon[at + 1], icon[at + 2]}) : Unknown;
  }
  const std::size_t bits = inside(icon, layout.bitsOffsetField, 4)
                               ? u32(icon, layout.bitsOffsetField)
                               : std::numeric_limits<std::size_t>::max();
  const auto pixel = [&](int bitmapRow, int column) {
    const std::size_t rowStart = bitmapRow * BitmapRowBytes;
    if (bits > icon.size() || !inside(icon, bits + rowStart + column / 2, 1)) return Unknown;
    const std::uint8_t byte = icon[bits + rowStart + column / 2];
    return map[column % 2 == 0 ? byte >> 4 : byte & 0x0F];
  };
  for (int r = 0; r < TextRows; ++r) {
    for (int c = 0; c < IconSide; ++c) {
      const int upper = pixel(2 * (TextRows - 1 - r) + 1, c);
      const int lower = pixel(2 * (TextRows - 1 - r), c);
      if (upper == Unknown || lower == Unknown) continue;
      screen.writeCell(top + r, left + c,
                       Cell{HalfBlock, console::attributeOf(static_cast<std::uint8_t>(lower),
                                                            static_cast<std::uint8_t>(upper))});
    }
  }
}

// Paints a decoded picture, scaled to 32 by 32 when it is another size.
void paintDecoded(const Os2IconImage& decoded, Screen& screen, int top, int left) {
  const Os2IconImage image = (decoded.width == IconSide && decoded.height == IconSide)
                                 ? decoded
                                 : scaleNearest(decoded, IconSide, IconSide);
  for (int r = 0; r < TextRows; ++r) {
    for (int c = 0; c < IconSide; ++c) {
      const std::uint8_t upper = nearestTextColour(image.at(c, 2 * r));
      const std::uint8_t lower = nearestTextColour(image.at(c, 2 * r + 1));
      screen.writeCell(top + r, left + c, Cell{HalfBlock, console::attributeOf(lower, upper)});
    }
  }
}

}  // namespace

std::uint8_t exactTextColour(PaletteColour colour) {
  for (std::size_t i = 0; i < DisplayPalette.size(); ++i) {
    const PaletteColour& row = DisplayPalette[i];
    if (row.blue == colour.blue && row.green == colour.green && row.red == colour.red) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return FallbackColour;
}

std::uint8_t nearestTextColour(Rgba pixel) {
  if (pixel.alpha == 0) return console::Black;
  std::uint8_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < DisplayPalette.size(); ++i) {
    const PaletteColour& row = DisplayPalette[i];
    const int db = pixel.blue - row.blue;
    const int dg = pixel.green - row.green;
    const int dr = pixel.red - row.red;
    const int distance = db * db + dg * dg + dr * dr;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

void drawIcon(const IconEntry& entry, Screen& screen, int topRow, int leftColumn) {
  if (entry.iconSize <= 0) return;
  const ExpandedIcon expanded =
      expandIcon(entry.packedData, static_cast<std::size_t>(entry.iconSize), entry.coding >> 1);
  const Bytes icon(expanded.bytes);
  if (const auto layout = fixedLayout(icon)) {
    paintFixed(icon, *layout, screen, topRow, leftColumn);
    return;
  }
  const auto decoded = decodeOs2Icon(icon, Os2IconRequest{IconSide, IconSide, 4});
  if (decoded) paintDecoded(decoded.value(), screen, topRow, leftColumn);
}

namespace {

// The code points of `text` when it is UTF-8 with at least one character beyond ASCII.
std::optional<std::u32string> utf8CodePoints(std::string_view text) {
  std::u32string points;
  bool beyondAscii = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
      length = 1;
      point = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      point = lead & 0x07;
    } else {
      return std::nullopt;
    }
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = (point << 6) | (next & 0x3F);
    }
    beyondAscii = beyondAscii || length > 1;
    points.push_back(point);
    i += length;
  }
  if (!beyondAscii) return std::nullopt;
  return points;
}

}  // namespace

void drawIconName(const IconEntry& entry, Screen& screen, int row, int column) {
  // Names are code page 437 on the screen. A name written on Linux is usually UTF-8: its
  // characters are shown as the code page's where it has them.
  std::string shown;
  if (const auto points = utf8CodePoints(entry.name)) {
    for (const char32_t point : *points) {
      const int c = console::cp437For(point);
      shown.push_back(c < 0 ? '?' : static_cast<char>(c));
    }
  } else {
    shown = entry.name;
  }
  // Control characters are never passed on: a name must not drive the terminal.
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  screen.writeString(row, column, shown, NameAttribute);
}

void displayIcons(const LibraryDocument& library, Screen& screen, console::Keyboard& keyboard) {
  screen.setBrightBackgrounds();
  for (int i = 0; i < library.entryCount(); ++i) {
    const IconEntry entry = library.entry(i);
    screen.blank();
    drawIcon(entry, screen, IconTopRow, IconLeftColumn);
    drawIconName(entry, screen, NameRow, NameColumn);
    const int key = keyboard.readChar();
    if (key == console::FunctionKeyPrefix || key == console::ExtendedKeyPrefix) {
      keyboard.readChar();  // the scan code: one press, one icon
    }
  }
}

void displayIcons(const LibraryDocument& library) {
  console::TerminalConsole terminal;
  displayIcons(library, terminal, terminal);
}

}  // namespace tessaly
