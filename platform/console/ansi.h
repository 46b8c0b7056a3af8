#pragma once
// What a Linux terminal speaks, for the terminal console: text colours as SGR sequences, code
// page 437 characters as UTF-8, and the escape sequences its keys send.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::console {

// The SGR sequence that sets an attribute's foreground and background: text colours 0 to 7 as
// the terminal's normal colours (30-37, 40-47), 8 to 15 as its bright ones (90-97, 100-107).
std::string sgrFor(std::uint8_t attribute);

// The UTF-8 form of a code page 437 character. Every byte gives a printable character (the
// control range shows its code page glyphs, 0 a space), so screen contents never reach the
// terminal as control codes.
std::string_view utf8For(std::uint8_t character);

// The code page 437 character that shows `codePoint` (the inverse of utf8For for printable
// characters), or -1 when the code page has none.
int cp437For(char32_t codePoint);

// The characters a key gives (console.h: Keyboard::readChar), for the bytes a terminal sent
// after ESC for that key. A cursor or editing key gives E0 and its scan code, a function key 0
// and its scan code; an unknown sequence still gives one extended key (E0 0). An empty
// sequence is the Escape key itself.
struct KeyChars {
  int first;
  int second;  // -1 when the key gives one character
};
KeyChars keyForSequence(std::string_view afterEscape);

// True when `afterEscape` is a whole sequence: ESC [ ... final, ESC O x, or ESC and one other
// character (Alt and a key). A sequence longer than this never is, so reading one stops.
bool sequenceComplete(std::string_view afterEscape);
inline constexpr std::size_t kMaxSequenceLength = 16;

}  // namespace tessaly::console
