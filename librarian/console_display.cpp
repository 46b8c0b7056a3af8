#include "librarian/console_display.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "librarian/library_document.h"
#include "library/half_block.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "platform/console/ansi.h"
#include "platform/console/terminal_console.h"

namespace tessaly {
namespace {

using console::Cell;
using console::Screen;

constexpr int kIconSide = 32;
// What a 16-colour screen shows best: an icon drawn for it has this as its first member.
constexpr Os2IconRequest kDrawnForThisScreen{kIconSide, kIconSide, 4};

void paintCell(Screen& screen, int row, int column, std::uint8_t upper, std::uint8_t lower) {
  screen.writeCell(row, column, Cell{kHalfBlock, console::attributeOf(lower, upper)});
}

// Each pixel in the text colour of its own table colour, the mask not looked at, as on such a
// screen. Cells of a damaged icon whose pixels or colours lie outside its bytes are left as they
// are.
void paintExact(const Os2IconIndices& icon, Screen& screen, int top, int left) {
  constexpr int kUnknown = -1;
  std::vector<int> colours;
  for (const auto& entry : icon.table)
    colours.push_back(entry ? exactTextColour(*entry) : kUnknown);
  paintHalfBlocks(
      kIconSide, kIconSide,
      [&](int x, int y) {
        const int index = icon.indices[static_cast<std::size_t>(y) * kIconSide + x];
        if (index == Os2IconIndices::kNoIndex) return kUnknown;
        // An index beyond a short colour table shows black, as the decoded picture does.
        return static_cast<std::size_t>(index) < colours.size()
                   ? colours[static_cast<std::size_t>(index)]
                   : int{exactTextColour(PaletteColour{})};
      },
      [&](int row, int column, int upper, int lower) {
        if (upper == kUnknown || lower == kUnknown) return;
        paintCell(screen, top + row, left + column, static_cast<std::uint8_t>(upper),
                  static_cast<std::uint8_t>(lower));
      });
}

// Paints a decoded picture, scaled to 32 by 32 when it is another size.
void paintNearest(const Os2IconImage& decoded, Screen& screen, int top, int left) {
  const Os2IconImage image = (decoded.width == kIconSide && decoded.height == kIconSide)
                                 ? decoded
                                 : scaleNearest(decoded, kIconSide, kIconSide);
  paintHalfBlocks(
      kIconSide, kIconSide, [&](int x, int y) { return nearestTextColour(image.at(x, y)); },
      [&](int row, int column, std::uint8_t upper, std::uint8_t lower) {
        paintCell(screen, top + row, left + column, upper, lower);
      });
}

}  // namespace

std::uint8_t exactTextColour(PaletteColour colour) {
  for (std::size_t i = 0; i < DisplayPalette.size(); ++i) {
    const PaletteColour& row = DisplayPalette[i];
    if (row.blue == colour.blue && row.green == colour.green && row.red == colour.red) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return kFallbackColour;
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
  const std::span<const std::uint8_t> icon(expanded.bytes);
  if (const auto drawn = readOs2IconIndices(icon, kDrawnForThisScreen)) {
    paintExact(drawn.value(), screen, topRow, leftColumn);
    return;
  }
  const auto decoded = decodeOs2Icon(icon, kDrawnForThisScreen);
  if (decoded) paintNearest(decoded.value(), screen, topRow, leftColumn);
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
  screen.writeString(row, column, shown, kNameAttribute);
}

void displayIcons(const LibraryDocument& library, Screen& screen, console::Keyboard& keyboard) {
  screen.setBrightBackgrounds();
  for (int i = 0; i < library.entryCount(); ++i) {
    const IconEntry entry = library.entry(i);
    screen.blank();
    drawIcon(entry, screen, kIconTopRow, kIconLeftColumn);
    drawIconName(entry, screen, kNameRow, kNameColumn);
    const int key = keyboard.readChar();
    if (key == console::kFunctionKeyPrefix || key == console::kExtendedKeyPrefix) {
      keyboard.readChar();  // the scan code: one press, one icon
    }
  }
}

void displayIcons(const LibraryDocument& library) {
  console::TerminalConsole terminal;
  displayIcons(library, terminal, terminal);
}

}  // namespace tessaly
