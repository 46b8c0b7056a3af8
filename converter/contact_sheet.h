#pragma once
// A contact sheet: every icon of a collection in a grid, each with its name under it, on a light
// background, as one PNG. The sheet is made and written one row of pixels at a time, with the
// pictures of one row of cells at hand, so that a sheet of any size needs little memory.
//
// Geometry (S the scale, side the icon's side in pixels before scaling):
//   cell width   side * S + 56 * S;  the icon centred, 8 * S below the cell's top
//   cell height  8 * S + side * S + 4 * S + the font's line height + 6 * S
//   margin       8 * S around the grid
// Names are drawn 11 * S pixels high, centred under their icons, and end in an ellipsis when
// they are wider than the cell less 8 * S.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converter/icon_pictures.h"
#include "converter/png_file.h"
#include "converter/text_drawing.h"
#include "library/picture.h"

namespace tessaly::converter {

inline constexpr Rgba kSheetBackground{0xF0, 0xF0, 0xF0, 0xFF};
inline constexpr Rgba kSheetText{0x20, 0x20, 0x20, 0xFF};
inline constexpr int kSheetFontSize = 11;
inline constexpr int kMaxSheetColumns = 1000;
inline constexpr int kMaxSheetScale = 16;
// The widest and tallest sheet: what libpng, and so most programs that show PNGs, read.
inline constexpr std::int64_t kMaxSheetSide = 1000000;

struct SheetOptions {
  int columns = 0;  // 0: as many as the icons need to make a roughly square sheet (at least 8)
  int side = 32;    // the icon side shown: 16, 20, 32, 40 or 64
  int scale = 1;    // each pixel as scale x scale pixels
};

struct SheetLayout {
  int columns = 1;
  std::int64_t rows = 1;
  int scale = 1;
  int side = 32;
  int cellWidth = 0;
  int cellHeight = 0;
  int margin = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;

  // The top left pixel of icon `index`'s picture.
  int iconLeft(std::size_t index) const;
  int iconTop(std::size_t index) const;
  // The baseline of its name.
  int nameBaseline(std::size_t index, int ascent) const;
};

SheetLayout layoutSheet(std::size_t icons, const SheetOptions& options, int lineHeight);

// Why a sheet of this layout cannot be written (wider or taller than kMaxSheetSide), as a
// sentence; empty when it can.
std::string sheetSizeProblem(const SheetLayout& layout);

// One icon of a sheet: its name, and its picture at side x side (alpha for what the background
// shows, `inverting` for pixels that invert it), or why there is none.
struct SheetIcon {
  std::string name;
  std::function<Result<SheetPicture, std::string>(int side)> draw;
  std::string where;  // how a problem names it, where the name alone does not say (else empty)
};

// Writes the sheet's PNG to `put`. Icons that cannot be drawn get an empty frame with a cross,
// and their problems are added to `problems` as "NAME: PROBLEM" (WHERE for NAME when given).
// False when the sheet is too large (sheetSizeProblem) or could not be written.
bool writeSheet(const std::vector<SheetIcon>& icons, const SheetOptions& options, TextDrawer& text,
                const PngSink& put, std::vector<std::string>& problems);

}  // namespace tessaly::converter
