#include "converter/contact_sheet.h"

#include <algorithm>
#include <cmath>

namespace tessaly::converter {
namespace {

constexpr int kTopPad = 8;
constexpr int kNameGap = 4;
constexpr int kBottomPad = 6;
constexpr int kSideRoom = 56;
constexpr int kMargin = 8;
constexpr int kNameInset = 8;
constexpr Rgba kFrame{0xA0, 0xA0, 0xA0, 0xFF};
constexpr Rgba kCross{0xC0, 0x30, 0x30, 0xFF};

std::uint8_t over(std::uint8_t top, std::uint8_t below, unsigned alpha) {
  return static_cast<std::uint8_t>((top * alpha + below * (255 - alpha) + 127) / 255);
}

// One row of cells, drawn into its band of the sheet.
void drawCellRow(const std::vector<SheetIcon>& icons, std::size_t first, const SheetLayout& l,
                 TextDrawer& text, DrawingBand band, std::vector<std::string>& problems) {
  std::fill(band.pixels.begin(), band.pixels.end(), SheetBackground);
  const int side = l.side * l.scale;
  const auto put = [&band](int x, int y, Rgba colour) {
    if (x < 0 || x >= band.width || y < band.top || y >= band.top + band.rows) return;
    band.pixels[static_cast<std::size_t>(y - band.top) * band.width + x] = colour;
  };
  for (std::size_t i = first; i < icons.size() && i < first + l.columns; ++i) {
    const int left = l.iconLeft(i);
    const int top = l.iconTop(i);
    const auto drawn = icons[i].draw(l.side);
    if (drawn && drawn->picture.width == l.side && drawn->picture.height == l.side) {
      const Picture& picture = drawn->picture;
      const std::vector<bool>& inverting = drawn->inverting;
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          const std::size_t at = static_cast<std::size_t>(y / l.scale) * l.side +
                                 static_cast<std::size_t>(x / l.scale);
          const Rgba& p = picture.pixels[at];
          const Rgba& bg = SheetBackground;
          if (!inverting.empty() && inverting[at]) {
            put(left + x, top + y,
                Rgba{static_cast<std::uint8_t>(255 - bg.red),
                     static_cast<std::uint8_t>(255 - bg.green),
                     static_cast<std::uint8_t>(255 - bg.blue), 255});
          } else if (p.alpha != 0) {
            put(left + x, top + y,
                Rgba{over(p.red, bg.red, p.alpha), over(p.green, bg.green, p.alpha),
                     over(p.blue, bg.blue, p.alpha), 255});
          }
        }
      }
    } else {
      problems.push_back(icons[i].name + ": " +
                         (drawn ? std::string("no picture") : drawn.error()));
      for (int k = 0; k < side; ++k) {
        put(left + k, top, kFrame);
        put(left + k, top + side - 1, kFrame);
        put(left, top + k, kFrame);
        put(left + side - 1, top + k, kFrame);
        put(left + k, top + k, kCross);
        put(left + side - 1 - k, top + k, kCross);
      }
    }
    const std::u32string name =
        text.fitted(nameCharacters(icons[i].name), l.cellWidth - kNameInset * l.scale);
    const int cellLeft = l.margin + static_cast<int>(i % l.columns) * l.cellWidth;
    const int nameLeft = cellLeft + (l.cellWidth - text.width(name)) / 2;
    text.draw(name, nameLeft, l.nameBaseline(i, text.ascent()), SheetText, band);
  }
}

}  // namespace

int SheetLayout::iconLeft(std::size_t index) const {
  return margin + static_cast<int>(index % columns) * cellWidth + (cellWidth - side * scale) / 2;
}

int SheetLayout::iconTop(std::size_t index) const {
  return margin + static_cast<int>(index / columns) * cellHeight + kTopPad * scale;
}

int SheetLayout::nameBaseline(std::size_t index, int ascent) const {
  return iconTop(index) + side * scale + kNameGap * scale + ascent;
}

SheetLayout layoutSheet(std::size_t icons, const SheetOptions& options, int lineHeight) {
  SheetLayout l;
  l.scale = std::clamp(options.scale, 1, MaxSheetScale);
  l.side = options.side;
  if (options.columns > 0) {
    l.columns = std::min(options.columns, MaxSheetColumns);
  } else if (icons <= 8) {
    l.columns = static_cast<int>(std::max<std::size_t>(icons, 1));
  } else {
    l.columns = std::max(8, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(icons)))));
  }
  l.rows = static_cast<int>((std::max<std::size_t>(icons, 1) + l.columns - 1) / l.columns);
  l.cellWidth = (l.side + kSideRoom) * l.scale;
  l.cellHeight = (kTopPad + l.side + kNameGap + kBottomPad) * l.scale + lineHeight;
  l.margin = kMargin * l.scale;
  l.width = 2 * l.margin + l.columns * l.cellWidth;
  l.height = 2 * l.margin + l.rows * l.cellHeight;
  return l;
}

bool writeSheet(const std::vector<SheetIcon>& icons, const SheetOptions& options, TextDrawer& text,
                const PngSink& put, std::vector<std::string>& problems) {
  const SheetLayout l = layoutSheet(icons.size(), options, text.lineHeight());
  std::vector<Rgba> band(static_cast<std::size_t>(l.width) * l.cellHeight);
  int bandRow = -1;  // the row of cells in `band`
  return writePngRows(
      l.width, l.height,
      [&](int y, std::span<Rgba> line) {
        const int inGrid = y - l.margin;
        if (inGrid < 0 || inGrid >= l.rows * l.cellHeight) {
          std::fill(line.begin(), line.end(), SheetBackground);
          return;
        }
        const int row = inGrid / l.cellHeight;
        if (row != bandRow) {
          bandRow = row;
          const DrawingBand drawing{band, l.width, l.margin + row * l.cellHeight, l.cellHeight};
          drawCellRow(icons, static_cast<std::size_t>(row) * l.columns, l, text, drawing, problems);
        }
        const std::size_t from = static_cast<std::size_t>(inGrid % l.cellHeight) * l.width;
        std::copy_n(band.begin() + static_cast<long>(from), l.width, line.begin());
      },
      put);
}

}  // namespace tessaly::converter
