#include "platform/console/ansi.h"

#include "platform/console/console.h"

#include <array>
#include <cstdint>

namespace tessaly::console {
namespace {

// Text colour order (blue before red) against the terminal's (red before blue).
constexpr std::array<int, 8> kTerminalColour{0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<std::string_view, 256> kUtf8Of{{
    " ",
    "\xE2\x98\xBA",
    "\xE2\x98\xBB",
    "\xE2\x99\xA5",
    "\xE2\x99\xA6",
    "\xE2\x99\xA3",
    "\xE2\x99\xA0",
    "\xE2\x80\xA2",
    "\xE2\x97\x98",
    "\xE2\x97\x8B",
    "\xE2\x97\x99",
    "\xE2\x99\x82",
    "\xE2\x99\x80",
    "\xE2\x99\xAA",
    "\xE2\x99\xAB",
    "\xE2\x98\xBC",
    "\xE2\x96\xBA",
    "\xE2\x97\x84",
    "\xE2\x86\x95",
    "\xE2\x80\xBC",
    "\xC2\xB6",
    "\xC2\xA7",
    "\xE2\x96\xAC",
    "\xE2\x86\xA8",
    "\xE2\x86\x91",
    "\xE2\x86\x93",
    "\xE2\x86\x92",
    "\xE2\x86\x90",
    "\xE2\x88\x9F",
    "\xE2\x86\x94",
    "\xE2\x96\xB2",
    "\xE2\x96\xBC",
    " ",
    "!",
    "\"",
    "#",
    "$",
    "%",
    "&",
    "'",
    "(",
    ")",
    "*",
    "+",
    ",",
    "-",
    ".",
    "/",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    ":",
    ";",
    "<",
    "=",
    ">",
    "?",
    "@",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "[",
    "\\",
    "]",
    "^",
    "_",
    "`",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "{",
    "|",
    "}",
    "~",
    "\xE2\x8C\x82",
    "\xC3\x87",
    "\xC3\xBC",
    "\xC3\xA9",
    "\xC3\xA2",
    "\xC3\xA4",
    "\xC3\xA0",
    "\xC3\xA5",
    "\xC3\xA7",
    "\xC3\xAA",
    "\xC3\xAB",
    "\xC3\xA8",
    "\xC3\xAF",
    "\xC3\xAE",
    "\xC3\xAC",
    "\xC3\x84",
    "\xC3\x85",
    "\xC3\x89",
    "\xC3\xA6",
    "\xC3\x86",
    "\xC3\xB4",
    "\xC3\xB6",
    "\xC3\xB2",
    "\xC3\xBB",
    "\xC3\xB9",
    "\xC3\xBF",
    "\xC3\x96",
    "\xC3\x9C",
    "\xC2\xA2",
    "\xC2\xA3",
    "\xC2\xA5",
    "\xE2\x82\xA7",
    "\xC6\x92",
    "\xC3\xA1",
    "\xC3\xAD",
    "\xC3\xB3",
    "\xC3\xBA",
    "\xC3\xB1",
    "\xC3\x91",
    "\xC2\xAA",
    "\xC2\xBA",
    "\xC2\xBF",
    "\xE2\x8C\x90",
    "\xC2\xAC",
    "\xC2\xBD",
    "\xC2\xBC",
    "\xC2\xA1",
    "\xC2\xAB",
    "\xC2\xBB",
    "\xE2\x96\x91",
    "\xE2\x96\x92",
    "\xE2\x96\x93",
    "\xE2\x94\x82",
    "\xE2\x94\xA4",
    "\xE2\x95\xA1",
    "\xE2\x95\xA2",
    "\xE2\x95\x96",
    "\xE2\x95\x95",
    "\xE2\x95\xA3",
    "\xE2\x95\x91",
    "\xE2\x95\x97",
    "\xE2\x95\x9D",
    "\xE2\x95\x9C",
    "\xE2\x95\x9B",
    "\xE2\x94\x90",
    "\xE2\x94\x94",
    "\xE2\x94\xB4",
    "\xE2\x94\xAC",
    "\xE2\x94\x9C",
    "\xE2\x94\x80",
    "\xE2\x94\xBC",
    "\xE2\x95\x9E",
    "\xE2\x95\x9F",
    "\xE2\x95\x9A",
    "\xE2\x95\x94",
    "\xE2\x95\xA9",
    "\xE2\x95\xA6",
    "\xE2\x95\xA0",
    "\xE2\x95\x90",
    "\xE2\x95\xAC",
    "\xE2\x95\xA7",
    "\xE2\x95\xA8",
    "\xE2\x95\xA4",
    "\xE2\x95\xA5",
    "\xE2\x95\x99",
    "\xE2\x95\x98",
    "\xE2\x95\x92",
    "\xE2\x95\x93",
    "\xE2\x95\xAB",
    "\xE2\x95\xAA",
    "\xE2\x94\x98",
    "\xE2\x94\x8C",
    "\xE2\x96\x88",
    "\xE2\x96\x84",
    "\xE2\x96\x8C",
    "\xE2\x96\x90",
    "\xE2\x96\x80",
    "\xCE\xB1",
    "\xC3\x9F",
    "\xCE\x93",
    "\xCF\x80",
    "\xCE\xA3",
    "\xCF\x83",
    "\xC2\xB5",
    "\xCF\x84",
    "\xCE\xA6",
    "\xCE\x98",
    "\xCE\xA9",
    "\xCE\xB4",
    "\xE2\x88\x9E",
    "\xCF\x86",
    "\xCE\xB5",
    "\xE2\x88\xA9",
    "\xE2\x89\xA1",
    "\xC2\xB1",
    "\xE2\x89\xA5",
    "\xE2\x89\xA4",
    "\xE2\x8C\xA0",
    "\xE2\x8C\xA1",
    "\xC3\xB7",
    "\xE2\x89\x88",
    "\xC2\xB0",
    "\xE2\x88\x99",
    "\xC2\xB7",
    "\xE2\x88\x9A",
    "\xE2\x81\xBF",
    "\xC2\xB2",
    "\xE2\x96\xA0",
    "\xC2\xA0",
}};

struct NamedSequence {
  std::string_view afterEscape;
  int first;
  int second;
};

constexpr int kE0 = kExtendedKeyPrefix;
constexpr int kF = kFunctionKeyPrefix;

// Cursor and editing keys in their xterm, VT220 and Linux console forms, and the function keys.
constexpr NamedSequence kKnownSequences[] = {
    {"[A", kE0, 0x48},  {"[B", kE0, 0x50},  {"[C", kE0, 0x4D},  {"[D", kE0, 0x4B},
    {"OA", kE0, 0x48},  {"OB", kE0, 0x50},  {"OC", kE0, 0x4D},  {"OD", kE0, 0x4B},
    {"[H", kE0, 0x47},  {"[F", kE0, 0x4F},  {"OH", kE0, 0x47},  {"OF", kE0, 0x4F},
    {"[1~", kE0, 0x47}, {"[7~", kE0, 0x47}, {"[4~", kE0, 0x4F}, {"[8~", kE0, 0x4F},
    {"[2~", kE0, 0x52}, {"[3~", kE0, 0x53}, {"[5~", kE0, 0x49}, {"[6~", kE0, 0x51},
    {"OP", kF, 0x3B},   {"OQ", kF, 0x3C},   {"OR", kF, 0x3D},   {"OS", kF, 0x3E},
    {"[[A", kF, 0x3B},  {"[[B", kF, 0x3C},  {"[[C", kF, 0x3D},  {"[[D", kF, 0x3E},
    {"[[E", kF, 0x3F},  {"[11~", kF, 0x3B}, {"[12~", kF, 0x3C}, {"[13~", kF, 0x3D},
    {"[14~", kF, 0x3E}, {"[15~", kF, 0x3F}, {"[17~", kF, 0x40}, {"[18~", kF, 0x41},
    {"[19~", kF, 0x42}, {"[20~", kF, 0x43}, {"[21~", kF, 0x44}, {"[23~", kF, 0x85},
    {"[24~", kF, 0x86},
};

// "[1;5A" (a modified cursor key) names the same key as "[A"; "[5;2~" the same as "[5~".
std::string withoutModifier(std::string_view s) {
  if (s.size() < 2 || s[0] != '[') return std::string(s);
  const std::size_t semicolon = s.find(';');
  if (semicolon == std::string_view::npos) return std::string(s);
  const std::string_view number = s.substr(1, semicolon - 1);
  const char final = s.back();
  if (final == '~') {
    // Built by appending: GCC 12 at -O2 warns falsely (-Wrestrict) on "[" + std::string(...).
    std::string key = "[";
    key.append(number);
    key += '~';
    return key;
  }
  return std::string("[") + final;
}

}  // namespace

std::string sgrFor(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = attribute >> 4;
  const int fg = (foreground < 8 ? 30 : 90) + kTerminalColour[foreground & 7];
  const int bg = (background < 8 ? 40 : 100) + kTerminalColour[background & 7];
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

std::string_view utf8For(std::uint8_t character) { return kUtf8Of[character]; }

int cp437For(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
  if (codePoint < 0xA0) return -1;  // C0 and C1 controls, DEL
  char encoded[4];
  std::size_t size = 0;
  if (codePoint < 0x800) {
    encoded[size++] = static_cast<char>(0xC0 | (codePoint >> 6));
  } else if (codePoint < 0x10000) {
    encoded[size++] = static_cast<char>(0xE0 | (codePoint >> 12));
    encoded[size++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  } else {
    return -1;
  }
  encoded[size++] = static_cast<char>(0x80 | (codePoint & 0x3F));
  const std::string_view wanted(encoded, size);
  for (int c = 0x80; c < 0x100; ++c) {
    if (kUtf8Of[static_cast<std::size_t>(c)] == wanted) return c;
  }
  return -1;
}

bool sequenceComplete(std::string_view s) {
  if (s.empty()) return false;
  if (s.size() >= kMaxSequenceLength) return true;
  if (s[0] == '[') {
    if (s.size() == 1) return false;
    if (s[1] == '[') return s.size() >= 3;  // Linux console function keys: ESC [ [ letter
    const auto last = static_cast<unsigned char>(s.back());
    return last >= 0x40 && last <= 0x7E;  // the final byte of a control sequence
  }
  if (s[0] == 'O') return s.size() >= 2;
  return true;  // Alt and a key
}

KeyChars keyForSequence(std::string_view afterEscape) {
  if (afterEscape.empty()) return {0x1B, -1};
  const std::string plain = withoutModifier(afterEscape);
  for (const NamedSequence& known : kKnownSequences) {
    if (known.afterEscape == plain) return {known.first, known.second};
  }
  if (afterEscape[0] != '[' && afterEscape[0] != 'O') {
    // Alt and a key: the key's character, as one function-prefixed key.
    return {kF, static_cast<unsigned char>(afterEscape[0])};
  }
  return {kE0, 0};
}

}  // namespace tessaly::console
