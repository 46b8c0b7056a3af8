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

Rgba blended(const Rgba& p, const Rgba& ground) {
  return Rgba{over(p.red, ground.red, p.alpha), over(p.green, ground.green, p.alpha),
              over(p.blue, ground.blue, p.alpha), 255};
}

constexpr Rgba kInverted{static_cast<std::uint8_t>(255 - kSheetBackground.red),
                         static_cast<std::uint8_t>(255 - kSheetBackground.green),
                         static_cast<std::uint8_t>(255 - kSheetBackground.blue), 255};

// What one row of cells shows, made when the sheet's rows reach it: each cell's picture (or why
// there is none) and its name as it fits.
struct CellRow {
  int row = -1;
  std::vector<Result<SheetPicture, std::string>> pictures;
  std::vector<TextLine> names;
};

void prepareRow(const std::vector<SheetIcon>& icons, int row, const SheetLayout& l,
                TextDrawer& text, CellRow& cells, std::vector<std::string>& problems) {
  cells.row = row;
  cells.pictures.clear();
  cells.names.clear();
  const std::size_t first = static_cast<std::size_t>(row) * l.columns;
  for (std::size_t i = first; i < icons.size() && i < first + l.columns; ++i) {
    auto drawn = icons[i].draw(l.side);
    if (drawn && (drawn->picture.width != l.side || drawn->picture.height != l.side)) {
      drawn = std::string("no picture");
    }
    if (!drawn) {
      problems.push_back((icons[i].where.empty() ? icons[i].name : icons[i].where) + ": " +
                         drawn.error());
    }
    cells.pictures.push_back(std::move(drawn));
    cells.names.push_back(
        text.fitted(nameCharacters(icons[i].name), l.cellWidth - kNameInset * l.scale));
  }
}

// Row `y` of the sheet, in the row of cells `cells`.
void drawLine(const CellRow& cells, int y, const SheetLayout& l, TextDrawer& text,
              std::span<Rgba> line) {
  std::fill(line.begin(), line.end(), kSheetBackground);
  const int side = l.side * l.scale;
  const std::size_t first = static_cast<std::size_t>(cells.row) * l.columns;
  for (std::size_t k = 0; k < cells.pictures.size(); ++k) {
    const std::size_t i = first + k;
    const int left = l.iconLeft(i);
    const int inIcon = y - l.iconTop(i);
    if (inIcon >= 0 && inIcon < side) {
      Rgba* out = line.data() + left;
      if (const auto& drawn = cells.pictures[k]) {
        const std::size_t rowStart = static_cast<std::size_t>(inIcon / l.scale) * l.side;
        for (int x = 0; x < side; ++x) {
          const std::size_t at = rowStart + static_cast<std::size_t>(x / l.scale);
          const Rgba& p = drawn->picture.pixels[at];
          if (!drawn->inverting.empty() && drawn->inverting[at]) {
            out[x] = kInverted;
          } else if (p.alpha != 0) {
            out[x] = blended(p, kSheetBackground);
          }
        }
      } else {
        // An empty frame with a cross.
        if (inIcon == 0 || inIcon == side - 1) {
          std::fill(out, out + side, kFrame);
        } else {
          out[0] = out[side - 1] = kFrame;
        }
        out[inIcon] = out[side - 1 - inIcon] = kCross;
      }
    }
    const int baseline = l.nameBaseline(i, text.ascent());
    if (y >= baseline - text.ascent() && y < baseline - text.ascent() + text.lineHeight()) {
      const TextLine& name = cells.names[k];
      const int cellLeft = l.margin + static_cast<int>(i % l.columns) * l.cellWidth;
      const int nameLeft = cellLeft + (l.cellWidth - name.width) / 2;
      text.draw(name, nameLeft, baseline, kSheetText,
                DrawingBand{line, static_cast<int>(l.width), y, 1});
    }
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
  l.scale = std::clamp(options.scale, 1, kMaxSheetScale);
  l.side = options.side;
  if (options.columns > 0) {
    // Columns beyond the number of icons would only widen the sheet with empty ground.
    l.columns = static_cast<int>(std::min<std::size_t>(std::min(options.columns, kMaxSheetColumns),
                                                       std::max<std::size_t>(icons, 1)));
  } else if (icons <= 8) {
    l.columns = static_cast<int>(std::max<std::size_t>(icons, 1));
  } else {
    l.columns = std::max(8, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(icons)))));
  }
  l.rows = static_cast<std::int64_t>((std::max<std::size_t>(icons, 1) + l.columns - 1) / l.columns);
  l.cellWidth = (l.side + kSideRoom) * l.scale;
  l.cellHeight = (kTopPad + l.side + kNameGap + kBottomPad) * l.scale + lineHeight;
  l.margin = kMargin * l.scale;
  l.width = 2 * l.margin + std::int64_t{l.columns} * l.cellWidth;
  l.height = 2 * l.margin + l.rows * l.cellHeight;
  return l;
}

std::string sheetSizeProblem(const SheetLayout& layout) {
  if (layout.width <= kMaxSheetSide && layout.height <= kMaxSheetSide) return {};
  return "a sheet of " + std::to_string(layout.width) + "x" + std::to_string(layout.height) +
         " pixels is larger than the " + std::to_string(kMaxSheetSide) +
         " pixels a side that PNG readers take; give " +
         (layout.width > kMaxSheetSide ? "fewer --columns" : "more --columns") +
         " or a smaller --scale";
}

bool writeSheet(const std::vector<SheetIcon>& icons, const SheetOptions& options, TextDrawer& text,
                const PngSink& put, std::vector<std::string>& problems) {
  const SheetLayout l = layoutSheet(icons.size(), options, text.lineHeight());
  if (!sheetSizeProblem(l).empty()) return false;
  CellRow cells;
  return writePngRows(
      static_cast<int>(l.width), static_cast<int>(l.height),
      [&](int y, std::span<Rgba> line) {
        const std::int64_t inGrid = y - l.margin;
        if (inGrid < 0 || inGrid >= l.rows * l.cellHeight) {
          std::fill(line.begin(), line.end(), kSheetBackground);
          return;
        }
        const int row = static_cast<int>(inGrid / l.cellHeight);
        if (row != cells.row) prepareRow(icons, row, l, text, cells, problems);
        drawLine(cells, y, l, text, line);
      },
      put);
}

}  // namespace tessaly::converter
