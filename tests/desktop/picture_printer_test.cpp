#include "desktop/picture_printer.h"

#include <gtest/gtest.h>

namespace tessaly::desktop {
namespace {

// A picture drawn from text: '.' transparent, 'k' black, 'w' white, 'r' red, 'b' blue.
Picture drawn(const std::vector<std::string>& rows) {
  Picture picture;
  picture.height = static_cast<int>(rows.size());
  picture.width = static_cast<int>(rows[0].size());
  for (const std::string& row : rows) {
    for (char c : row) {
      picture.pixels.push_back(c == 'k'   ? Rgba{0, 0, 0, 255}
                               : c == 'w' ? Rgba{255, 255, 255, 255}
                               : c == 'r' ? Rgba{255, 0, 0, 255}
                               : c == 'b' ? Rgba{0, 0, 255, 255}
                                          : Rgba{0, 0, 0, 0});
    }
  }
  return picture;
}

TEST(HalfBlock, PlainTextShowsShapeAndBrightness) {
  const Picture picture = drawn({
      "k.w.", "k..w", "....", "kkww",
      "r...",  // odd height: the last line has no lower pixels
  });
  const std::vector<std::string> expected = {"@ ..", "@@..", "#   "};
  EXPECT_EQ(paintPicture(picture, ColourMode::Plain), expected);
}

TEST(HalfBlock, TrueColourCells) {
  const Picture picture = drawn({"rb.", "b.r"});
  const std::vector<std::string> lines = paintPicture(picture, ColourMode::TrueColour);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "\x1b[38;2;255;0;0;48;2;0;0;255m\u2580\x1b[0m"  // red over blue
            "\x1b[38;2;0;0;255m\u2580\x1b[0m"               // blue over nothing
            "\x1b[38;2;255;0;0m\u2584\x1b[0m");             // nothing over red
}

TEST(HalfBlock, SixteenColoursPickTheNearestAnsiColour) {
  const Picture picture = drawn({"rw", "kb"});
  const std::vector<std::string> lines = paintPicture(picture, ColourMode::Ansi16);
  ASSERT_EQ(lines.size(), 1u);
  // Pure red is nearer the dark red (31) than the bright one; white is bright white (97) and
  // pure blue the dark blue background (44).
  EXPECT_EQ(lines[0], "\x1b[31;40m\u2580\x1b[0m\x1b[97;44m\u2580\x1b[0m");
}

TEST(HalfBlock, GridWrapsAndTitlesEachPicture) {
  const Picture square = drawn({"kk", "kk"});
  const std::vector<GridItem> items = {
      {"Alpha", square}, {"Beta", std::nullopt}, {"Gamma has a long title", square}};
  // Cells are as wide as "(no icon)" (9) with 2 blanks between: two fit in 20 columns.
  const std::string grid = paintGrid(items, ColourMode::Plain, 20);
  EXPECT_EQ(grid,
            "@@         (no icon)\n"
            "Alpha      Beta\n"
            "@@\n"
            "Gamma has\n");
}

}  // namespace
}  // namespace tessaly::desktop
