#pragma once
// Pictures on a text screen in half blocks: each character cell shows two pixels of one column,
// the upper and the lower, so a picture takes half as many text rows as it has pixel rows. The
// console display and the desktop host's terminal painting both lay pictures out this way; each
// gives the cell its own colours.

namespace tessaly {

// Calls paint(row, column, upper, lower) for every cell, row by row: text row r shows pixel rows
// 2r and 2r + 1, each pixel got as pixel(x, y). For an odd height, pixel() is also asked for the
// row below the last, and says what stands for nothing there.
template <typename PixelAt, typename Paint>
void paintHalfBlocks(int width, int height, const PixelAt& pixel, const Paint& paint) {
  for (int row = 0; 2 * row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      paint(row, column, pixel(column, 2 * row), pixel(column, 2 * row + 1));
    }
  }
}

}  // namespace tessaly
