#pragma once
// Paints pictures on a text terminal with half blocks: each character cell shows two pixels, the
// upper one as the foreground of "▀" and the lower one as its background, so a 32 by 32 icon takes
// 32 columns and 16 lines. Without a colour terminal a plain-text form is painted instead, one
// character per cell chosen by brightness.

#include "library/picture.h"

#include <optional>
#include <string>
#include <vector>

namespace tessaly::desktop {

enum class ColourMode {
  TrueColour,  // 24-bit ANSI colours
  Ansi16,      // the sixteen standard ANSI colours
  Plain,       // no escape sequences at all
};

// Each line holds exactly picture.width visible columns.
std::vector<std::string> paintPicture(const Picture& picture, ColourMode mode);

struct GridItem {
  std::string title;
  std::optional<Picture> picture;  // none for an object without an icon
};

// Pictures side by side, each with its title underneath, as many to a row as fit in `columns`.
std::string paintGrid(const std::vector<GridItem>& items, ColourMode mode, int columns);

// What the host's standard output can show: colours on a terminal (truecolour when COLORTERM
// says so), plain text otherwise.
ColourMode detectColourMode(int fd);

}  // namespace tessaly::desktop
