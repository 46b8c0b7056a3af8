#include "desktop/picture_printer.h"

#include "library/half_block.h"

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace tessaly::desktop {
namespace {

struct Rgb {
  int r, g, b;
};

struct Pixel {
  bool opaque = false;
  Rgb colour{0, 0, 0};
};

Pixel pixelAt(const Picture& picture, int x, int y) {
  if (y >= picture.height) return {};
  const std::size_t at = static_cast<std::size_t>(y) * picture.width + x;
  if (at >= picture.pixels.size() || picture.pixels[at].alpha == 0) return {};
  const Rgba& pixel = picture.pixels[at];
  return {true, {pixel.red, pixel.green, pixel.blue}};
}

// The usual VGA values of the sixteen ANSI colours, in ANSI order (black, red, green, yellow,
// blue, magenta, cyan, white, then the bright ones): what a terminal emulator shows for them,
// which is what a pixel is matched against here. (glyphbox's console display matches against the
// 16-colour screen's own palette instead, because its screen is that screen.)
constexpr std::array<Rgb, 16> kAnsiPalette = {{
    {0, 0, 0},
    {170, 0, 0},
    {0, 170, 0},
    {170, 85, 0},
    {0, 0, 170},
    {170, 0, 170},
    {0, 170, 170},
    {170, 170, 170},
    {85, 85, 85},
    {255, 85, 85},
    {85, 255, 85},
    {255, 255, 85},
    {85, 85, 255},
    {255, 85, 255},
    {85, 255, 255},
    {255, 255, 255},
}};

int nearestAnsi(Rgb c) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = c.r - kAnsiPalette[i].r, dg = c.g - kAnsiPalette[i].g,
               db = c.b - kAnsiPalette[i].b;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

std::string colourCode(Rgb c, bool background, ColourMode mode) {
  if (mode == ColourMode::TrueColour) {
    return std::string(background ? "48;2;" : "38;2;") + std::to_string(c.r) + ";" +
           std::to_string(c.g) + ";" + std::to_string(c.b);
  }
  const int index = nearestAnsi(c);
  const int base = (background ? 40 : 30) + (index >= 8 ? 60 : 0);
  return std::to_string(base + index % 8);
}

int brightness(Rgb c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

char plainCell(Pixel top, Pixel bottom) {
  // Dark to light; a cell with nothing opaque stays blank.
  static constexpr std::string_view kRamp = "@%#*+=-:.";
  int sum = 0, count = 0;
  for (const Pixel& p : {top, bottom}) {
    if (p.opaque) {
      sum += brightness(p.colour);
      ++count;
    }
  }
  if (count == 0) return ' ';
  const int level = sum / count * static_cast<int>(kRamp.size()) / 256;
  return kRamp[static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(kRamp.size()) - 1))];
}

std::string colourCell(Pixel top, Pixel bottom, ColourMode mode) {
  static constexpr std::string_view kUpper = "\u2580", kLower = "\u2584";
  if (!top.opaque && !bottom.opaque) return " ";
  if (top.opaque && bottom.opaque) {
    return "\x1b[" + colourCode(top.colour, false, mode) + ";" +
           colourCode(bottom.colour, true, mode) + "m" + std::string(kUpper) + "\x1b[0m";
  }
  const Pixel& shown = top.opaque ? top : bottom;
  return "\x1b[" + colourCode(shown.colour, false, mode) + "m" +
         std::string(top.opaque ? kUpper : kLower) + "\x1b[0m";
}

std::string fitted(const std::string& title, int width) {
  // Titles are cut on bytes; a cut through a multi-byte character only shortens it further.
  std::string text = title;
  if (static_cast<int>(text.size()) > width) {
    text.resize(static_cast<std::size_t>(std::max(width, 0)));
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
      text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  }
  return text +
         std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))),
                     ' ');
}

}  // namespace

std::vector<std::string> paintPicture(const Picture& picture, ColourMode mode) {
  std::vector<std::string> lines(static_cast<std::size_t>((std::max(picture.height, 0) + 1) / 2));
  paintHalfBlocks(
      picture.width, picture.height, [&](int x, int y) { return pixelAt(picture, x, y); },
      [&](int row, int, Pixel top, Pixel bottom) {
        std::string& line = lines[static_cast<std::size_t>(row)];
        if (mode == ColourMode::Plain) {
          line.push_back(plainCell(top, bottom));
        } else {
          line += colourCell(top, bottom, mode);
        }
      });
  return lines;
}

std::string paintGrid(const std::vector<GridItem>& items, ColourMode mode, int columns) {
  constexpr int kGap = 2;
  constexpr std::string_view kMissing = "(no icon)";
  int cellWidth = static_cast<int>(kMissing.size()), cellLines = 1;
  for (const GridItem& item : items) {
    if (!item.picture) continue;
    cellWidth = std::max(cellWidth, item.picture->width);
    cellLines = std::max(cellLines, (item.picture->height + 1) / 2);
  }
  const int perRow = std::max(1, (columns + kGap) / (cellWidth + kGap));
  std::string out;
  for (std::size_t first = 0; first < items.size(); first += static_cast<std::size_t>(perRow)) {
    const std::size_t last = std::min(items.size(), first + static_cast<std::size_t>(perRow));
    std::vector<std::vector<std::string>> painted;
    for (std::size_t i = first; i < last; ++i) {
      if (items[i].picture) {
        painted.push_back(paintPicture(*items[i].picture, mode));
      } else {
        painted.push_back({std::string(kMissing)});
      }
    }
    for (int line = 0; line < cellLines; ++line) {
      std::string text;
      for (std::size_t i = 0; i < painted.size(); ++i) {
        const int width = items[first + i].picture ? items[first + i].picture->width
                                                   : static_cast<int>(kMissing.size());
        if (line < static_cast<int>(painted[i].size())) {
          text += painted[i][static_cast<std::size_t>(line)];
        } else {
          text += std::string(static_cast<std::size_t>(width), ' ');
        }
        if (i + 1 < painted.size())
          text += std::string(static_cast<std::size_t>(cellWidth - width + kGap), ' ');
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out += text + "\n";
    }
    std::string titles;
    for (std::size_t i = first; i < last; ++i) {
      titles += fitted(items[i].title, cellWidth);
      if (i + 1 < last) titles += std::string(kGap, ' ');
    }
    while (!titles.empty() && titles.back() == ' ') titles.pop_back();
    out += titles + "\n";
  }
  return out;
}

ColourMode detectColourMode(int fd) {
  if (!isatty(fd) || std::getenv("NO_COLOR") != nullptr) return ColourMode::Plain;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return ColourMode::Plain;
  const char* colourTerm = std::getenv("COLORTERM");
  if (colourTerm != nullptr &&
      (std::string_view(colourTerm) == "truecolor" || std::string_view(colourTerm) == "24bit")) {
    return ColourMode::TrueColour;
  }
  return ColourMode::Ansi16;
}

}  // namespace tessaly::desktop
