#pragma once
// The text screen and keyboard that the console display paints on and waits with: a screen of
// 80 by 25 character cells, each a code page 437 character and an attribute byte (low four bits
// the foreground colour, high four bits the background colour, 16 text colours each), and a
// keyboard read one character at a time.
//
// Two implementations: terminal_console.h (a real terminal) and memory_console.h (an in-memory
// screen and keyboard that tests inspect).

#include <cstdint>
#include <string_view>

namespace tessaly::console {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// Light grey on black: what a blanked screen holds.
inline constexpr std::uint8_t kNormalAttribute = 0x07;

// The text colours, in attribute order.
enum TextColour : std::uint8_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

constexpr std::uint8_t attributeOf(std::uint8_t foreground, std::uint8_t background) {
  return static_cast<std::uint8_t>((background & 0x0F) << 4 | (foreground & 0x0F));
}

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = kNormalAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Places a string as Screen::writeString does: from (row, column) on, at the right edge on at the
// start of the next row, up to the end of the screen. `place(row, column, cell)` takes each cell.
template <typename Place>
void placeString(int row, int column, std::string_view characters, std::uint8_t attribute,
                 Place&& place) {
  if (row < 0 || column < 0) return;
  for (char c : characters) {
    if (column >= kScreenColumns) {
      column = 0;
      ++row;
    }
    if (row >= kScreenRows) return;
    place(row, column++, Cell{static_cast<std::uint8_t>(c), attribute});
  }
}

class Screen {
 public:
  virtual ~Screen() = default;

  // Background colours 8 to 15 show as bright backgrounds rather than as blinking text.
  virtual void setBrightBackgrounds() = 0;
  // Every cell becomes a space in kNormalAttribute.
  virtual void blank() = 0;
  // Writes outside the screen are dropped. None of these moves a cursor the user sees.
  virtual void writeCell(int row, int column, Cell cell) = 0;
  // The characters from (row, column) on, all in one attribute; at the right edge the string goes
  // on at the start of the next row, and it stops at the end of the screen.
  virtual void writeString(int row, int column, std::string_view characters,
                           std::uint8_t attribute) = 0;
};

// What readChar gives when there is no keyboard to wait for (no terminal, or its input ended).
inline constexpr int kNoKey = -1;

// The first character of an extended key (cursor and function keys); its scan code follows.
inline constexpr int kExtendedKeyPrefix = 0xE0;
// The first character of a function key; its scan code follows.
inline constexpr int kFunctionKeyPrefix = 0x00;

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Waits for one character of a key press, without echo. Most keys give one character; an
  // extended key gives two, its prefix (0 or E0) and then its scan code, so that a caller that
  // reads the second character after a prefix takes exactly one key.
  virtual int readChar() = 0;
};

}  // namespace tessaly::console
