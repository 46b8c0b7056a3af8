#pragma once
// Shows a library's icons on the text screen, one per screen with its name, waiting for a key
// between them: glyphbox's run with nothing but a library on its command line.
//
// Each 32 by 32 icon takes 16 rows of 32 cells: a cell is the lower half block, its background
// the upper of two pixels and its foreground the lower one. Icons drawn for this screen (a bitmap
// array whose first member is 32 by 32 pixels in 16 colours) are painted from the decoder's colour
// table index of each pixel, each table colour matched exactly against DisplayPalette; every
// other icon is decoded (library/os2_icon.h) and each pixel shown as the nearest palette colour.

#include <cstdint>

#include "library/display_palette.h"
#include "library/os2_icon.h"
#include "platform/console/console.h"

namespace tessaly {

class LibraryDocument;
struct IconEntry;

// The text colour for an icon colour shown exactly: the first palette row equal in all three
// bytes, or kFallbackColour.
inline constexpr std::uint8_t kFallbackColour = 8;
std::uint8_t exactTextColour(PaletteColour colour);

// The text colour closest to a decoded pixel; a transparent pixel shows the black screen.
std::uint8_t nearestTextColour(Rgba pixel);

// Where the display puts things.
inline constexpr int kIconTopRow = 0;
inline constexpr int kIconLeftColumn = 0;
inline constexpr int kNameRow = 18;
inline constexpr int kNameColumn = 0;
inline constexpr std::uint8_t kNameAttribute = 0x0F;  // white on black
inline constexpr std::uint8_t kHalfBlock = 0xDC;      // the lower half block

// Shows every live entry in directory order on the terminal glyphbox runs in.
void displayIcons(const LibraryDocument& library);

// The same on a given screen and keyboard.
void displayIcons(const LibraryDocument& library, console::Screen& screen,
                  console::Keyboard& keyboard);

// Paints one entry's icon into the 16 rows by 32 columns from (topRow, leftColumn). Cells the
// icon's bytes cannot fill are left as they are.
void drawIcon(const IconEntry& entry, console::Screen& screen, int topRow, int leftColumn);

// Writes the entry's name in kNameAttribute, each control character shown as "?".
void drawIconName(const IconEntry& entry, console::Screen& screen, int row, int column);

}  // namespace tessaly
