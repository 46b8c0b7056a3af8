// The console display on the in-memory screen: what each cell shows, and the order of screens
// and key reads.
#include "librarian/console_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "librarian/library_document.h"
#include "library/icon_compressor.h"
#include "library/library_format.h"
#include "platform/console/memory_console.h"
#include "tests/library/os2_icon_drawing.h"
#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using console::Cell;
using console::MemoryConsole;
using os2_icon_drawing::Bytes;
using os2_icon_drawing::Colour;
using os2_icon_drawing::Member;

IconEntry entryFor(const Bytes& icon, std::string name = "icon") {
  IconEntry entry;
  entry.name = std::move(name);
  entry.iconSize = static_cast<std::int16_t>(icon.size());
  entry.packedData = compressIcon(icon);
  return entry;
}

// A document holding the given entries, as glyphbox would have opened it.
void fill(LibraryDocument& document, std::vector<IconEntry> entries) {
  for (IconEntry& entry : entries) document.appendEntry(std::move(entry));
}

std::uint8_t attribute(int foreground, int background) {
  return console::attributeOf(static_cast<std::uint8_t>(foreground),
                              static_cast<std::uint8_t>(background));
}

// The 32 by 32 drawing used for the icons painted from their bytes: every palette index in
// both halves of a cell, and a band of transparent pixels whose colour bits are index 0.
std::vector<std::string> fixedDrawing() {
  std::vector<std::string> rows;
  const std::string digits = "0123456789abcdef";
  for (int y = 0; y < 32; ++y) {
    std::string row;
    for (int x = 0; x < 32; ++x) {
      if (y >= 28 && x < 8) {
        row.push_back('.');
      } else {
        row.push_back(digits[static_cast<std::size_t>((x / 2 + y * 3) % 16)]);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Icon colours and the text colour each must show as when matched exactly.
struct ExactCase {
  Colour colour;
  int textColour;
};
const std::vector<ExactCase> kExactCases{
    {{0x40, 0x00, 0x00}, 8},  // index 0: also under the transparent band (the mask is not used)
    {{0x80, 0x80, 0x80}, 7},  {{0xCC, 0xCC, 0xCC}, 8},  {{0x3F, 0x3F, 0x3F}, 8},
    {{0xFF, 0xFF, 0xFF}, 15}, {{0x00, 0x00, 0x00}, 0},  {{0x00, 0x00, 0x80}, 1},
    {{0x80, 0x00, 0x00}, 4},  {{0x80, 0x80, 0x00}, 6},  {{0x00, 0xFF, 0xFF}, 11},
    {{0xFF, 0xFF, 0x00}, 14}, {{0xFF, 0x00, 0x00}, 12}, {{0xFF, 0x00, 0xFF}, 13},
    {{0x00, 0x80, 0x00}, 2},  {{0x01, 0x02, 0x03}, 8},  {{0x80, 0x80, 0x81}, 8},
};

TEST(ConsoleDisplayColours, ExactMatchAgainstTheDisplayPaletteFallsBackToEight) {
  for (const ExactCase& c : kExactCases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.colour.red) << " " << int(c.colour.green) << " " << int(c.colour.blue));
    EXPECT_EQ(exactTextColour({c.colour.blue, c.colour.green, c.colour.red}), c.textColour);
  }
  for (std::size_t i = 0; i < DisplayPalette.size(); ++i) {
    EXPECT_EQ(exactTextColour(DisplayPalette[i]), i);
  }
}

TEST(ConsoleDisplayColours, DecodedPixelsTakeTheNearestTextColour) {
  struct Case {
    Rgba pixel;
    int textColour;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0},
      {{255, 255, 255, 0}, 0},  // transparent: the black screen
      {{0x7F, 0x7F, 0x7F, 255}, 7},
      {{0xC0, 0xC0, 0xC0, 255}, 8},
      {{0xCC, 0xCC, 0xCC, 255}, 8},
      {{250, 10, 10, 255}, 12},
      {{120, 0, 0, 255}, 4},
      {{0, 0, 0x90, 255}, 1},
      {{240, 240, 40, 255}, 14},
      {{20, 20, 20, 255}, 0},
      {{255, 255, 255, 255}, 15},
      {{0x40, 0x40, 0x40, 255}, 0},  // nearer black than either grey
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.pixel.red) << " " << int(c.pixel.green) << " "
                                    << int(c.pixel.blue) << " a" << int(c.pixel.alpha));
    EXPECT_EQ(nearestTextColour(c.pixel), c.textColour);
  }
}

TEST(ConsoleDisplayPainting, IconsDrawnForTheScreenArePaintedStraightFromTheirBytes) {
  Member m;
  m.rows = fixedDrawing();
  for (const ExactCase& c : kExactCases) m.palette.push_back(c.colour);
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "92-byte array header, 4-byte colour entries at 178"
                      : "40-byte array header, 3-byte colour entries at 72");
    m.wide = wide;
    Member small = m;
    small.rows = os2_icon_drawing::filled(16, '4');
    const Bytes file = os2_icon_drawing::iconArray({m, small});

    MemoryConsole screen;
    screen.blank();
    drawIcon(entryFor(file), screen, 0, 0);
    EXPECT_EQ(screen.cellWrites(), 512u);
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 32; ++c) {
        const auto index = [&](int y) {
          const char ch = m.rows[y][c];
          return ch == '.' ? 0 : os2_icon_drawing::detail::digit(ch);
        };
        const int upper = kExactCases[index(2 * r)].textColour;
        const int lower = kExactCases[index(2 * r + 1)].textColour;
        ASSERT_EQ(screen.cell(r, c), (Cell{0xDC, attribute(lower, upper)})) << r << "," << c;
      }
      EXPECT_EQ(screen.rowText(r).substr(32), std::string(48, ' '));
    }
  }
}

TEST(ConsoleDisplayPainting, WhiteOverBlackIsTheHalfBlockWithAttributeF0) {
  Member m;
  m.palette = {{0, 0, 0}, {255, 255, 255}};
  for (int y = 0; y < 32; ++y) m.rows.push_back(std::string(32, y % 2 == 0 ? '1' : '0'));
  for (const bool wide : {false, true}) {
    m.wide = wide;
    MemoryConsole screen;
    drawIcon(entryFor(os2_icon_drawing::iconArray({m})), screen, 2, 40);
    EXPECT_EQ(screen.cell(2, 40), (Cell{0xDC, 0xF0}));
    EXPECT_EQ(screen.cell(17, 71), (Cell{0xDC, 0xF0}));
    EXPECT_EQ(screen.cell(18, 71), Cell{});
    EXPECT_EQ(screen.cell(17, 72), Cell{});
  }
}

// A picture with four clear areas, for the icons that go through the decoder: top left red,
// top right yellow, bottom left blue, bottom right transparent; the shown cells follow.
std::vector<std::string> quarters(int side) {
  std::vector<std::string> rows;
  for (int y = 0; y < side; ++y) {
    std::string row;
    for (int x = 0; x < side; ++x) {
      const bool top = y < side / 2;
      const bool left = x < side / 2;
      row.push_back(top ? (left ? '1' : '2') : (left ? '3' : '.'));
    }
    rows.push_back(row);
  }
  return rows;
}
const std::vector<Colour> kQuarterColours{
    {0, 0, 0}, {0xF0, 0x10, 0x10}, {0xF8, 0xF0, 0x20}, {0x10, 0x10, 0xE0}};
constexpr int kShownRed = 12, kShownYellow = 14, kShownBlue = 9, kShownTransparent = 0;

Member quarterMember(int side, int depth, bool wide = false, const char* type = "CI") {
  Member m;
  m.type = type;
  m.bitsPerPixel = depth;
  m.wide = wide;
  m.rows = quarters(side);
  m.palette = kQuarterColours;
  return m;
}

TEST(ConsoleDisplayPainting, OtherIconsAreDecodedAndShownInTheNearestColours) {
  Member sixteen = quarterMember(16, 4);
  sixteen.palette = {{0, 0, 0}, {0, 0xFF, 0}, {0, 0xFF, 0}, {0, 0xFF, 0}};  // never chosen
  Member bareWide = quarterMember(32, 4, true);
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"a bare colour icon", os2_icon_drawing::bareIcon(quarterMember(32, 4))},
      {"a bare colour icon with 64-byte headers", os2_icon_drawing::bareIcon(bareWide)},
      {"a 16 by 16 member first", os2_icon_drawing::iconArray({sixteen, quarterMember(32, 8)})},
      {"24 bits per pixel", os2_icon_drawing::iconArray({quarterMember(32, 24, true)})},
      {"40 by 40, scaled", os2_icon_drawing::iconArray({quarterMember(40, 24)})},
      {"16 by 16 only, scaled", os2_icon_drawing::iconArray({quarterMember(16, 4)})},
      {"a colour pointer", os2_icon_drawing::bareIcon(quarterMember(32, 8, false, "CP"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole screen;
    drawIcon(entryFor(c.file), screen, 0, 0);
    ASSERT_EQ(screen.cellWrites(), 512u);
    for (int r = 0; r < 16; ++r) {
      for (int col = 0; col < 32; ++col) {
        const bool top = r < 8;
        const bool left = col < 16;
        const int shown =
            top ? (left ? kShownRed : kShownYellow) : (left ? kShownBlue : kShownTransparent);
        ASSERT_EQ(screen.cell(r, col), (Cell{0xDC, attribute(shown, shown)})) << r << "," << col;
      }
    }
  }
}

TEST(ConsoleDisplayPainting, MonoIconsShowBlackAndWhite) {
  Member mono;
  mono.type = "IC";
  for (int y = 0; y < 32; ++y)
    mono.rows.push_back(y < 16 ? std::string(32, '1') : "0~" + std::string(30, '.'));
  MemoryConsole screen;
  drawIcon(entryFor(os2_icon_drawing::iconArray({mono})), screen, 0, 0);
  EXPECT_EQ(screen.cell(0, 5), (Cell{0xDC, 0xFF}));
  EXPECT_EQ(screen.cell(7, 31), (Cell{0xDC, 0xFF}));
  EXPECT_EQ(screen.cell(8, 0), (Cell{0xDC, 0x00}));   // black
  EXPECT_EQ(screen.cell(8, 1), (Cell{0xDC, 0x00}));   // inverts the screen: shown black
  EXPECT_EQ(screen.cell(15, 9), (Cell{0xDC, 0x00}));  // transparent: the black screen
}

TEST(ConsoleDisplayPainting, DamagedIconsPaintOnlyWhatLiesInsideTheirBytes) {
  Member m;
  m.rows = quarters(32);
  m.palette = kQuarterColours;
  const Bytes whole = os2_icon_drawing::iconArray({m});
  // The colour bits are the file's last 512 bytes, bottom row first: keeping half of them keeps
  // the bottom 16 rows of the picture.
  const Bytes halfBits(whole.begin(), whole.end() - 256);
  const Bytes noTable(whole.begin(), whole.begin() + 72 + 3 * 8);

  MemoryConsole screen;
  screen.blank();
  drawIcon(entryFor(halfBits), screen, 0, 0);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 32; ++c) {
      if (r < 8) {
        ASSERT_EQ(screen.cell(r, c), Cell{}) << r << "," << c;
      } else {
        // Painted straight from the bytes: transparent pixels hold index 0, black.
        const int shown = c < 16 ? exactTextColour({0xE0, 0x10, 0x10}) : 0;
        ASSERT_EQ(screen.cell(r, c), (Cell{0xDC, attribute(shown, shown)})) << r << "," << c;
      }
    }
  }

  // Half a colour table and no bits: only cells whose pixels and colours are known are painted.
  MemoryConsole noBits;
  drawIcon(entryFor(noTable), noBits, 0, 0);
  EXPECT_EQ(noBits.cellWrites(), 0u);

  // Bytes that are no icon, and packed data that is no packed icon: nothing painted, no fault.
  IconEntry garbage = entryFor(Bytes(300, 0x5A));
  MemoryConsole none;
  drawIcon(garbage, none, 0, 0);
  garbage.packedData = Bytes{0xFF, 0xFF, 0xFF, 0x01, 0x02};
  drawIcon(garbage, none, 0, 0);
  garbage.iconSize = 0;
  drawIcon(garbage, none, 0, 0);
  EXPECT_EQ(none.cellWrites(), 0u);
}

TEST(ConsoleDisplayNames, NamesAreWhiteOnBlackWithControlCharactersReplaced) {
  struct Case {
    std::string name;
    std::string row18;
    std::string row19;
  };
  const Case cases[] = {
      {"Disk", "Disk", ""},
      {"", "", ""},
      {std::string("a\x1b[2Jb\x07\x7f\x9b", 9), "a?[2Jb??\x9b", ""},
      {std::string("nul\0x", 5), "nul?x", ""},
      {"Caf\xc3\xa9 \xc3\x9f\xe2\x96\x84", "Caf\x82 \xe1\xdc",
       ""},                                            // UTF-8: shown in the code page
      {"Caf\x82", "Caf\x82", ""},                      // not UTF-8: the code page's own
      {"\xe2\x82\xac\xc2\x9b\xc2\xa0", "??\xff", ""},  // not in the code page; a control
      {std::string(100, 'n'), std::string(80, 'n'), std::string(20, 'n')},  // goes on below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IconEntry entry;
    entry.name = c.name;
    MemoryConsole screen;
    drawIconName(entry, screen, 18, 0);
    EXPECT_EQ(screen.rowText(18), c.row18 + std::string(80 - c.row18.size(), ' '));
    EXPECT_EQ(screen.rowText(19), c.row19 + std::string(80 - c.row19.size(), ' '));
    for (std::size_t i = 0; i < c.row18.size(); ++i) {
      EXPECT_EQ(screen.cell(18, static_cast<int>(i)).attribute, 0x0F);
    }
  }
}

TEST(ConsoleDisplayRun, AnEmptyLibrarySwitchesBackgroundsOnly) {
  LibraryDocument empty;
  MemoryConsole console({'x'});
  displayIcons(empty, console, console);
  EXPECT_EQ(console.log(), (std::vector<std::string>{"bright"}));
  EXPECT_EQ(console.keysLeft(), 1u);
  EXPECT_EQ(console.cellWrites(), 0u);
}

TEST(ConsoleDisplayRun, EachKeyPressShowsTheNextIconAndExtendedKeysCountOnce) {
  Member m;
  m.rows = quarters(32);
  m.palette = kQuarterColours;
  const Bytes icon = os2_icon_drawing::iconArray({m});
  LibraryDocument document;
  fill(document, {entryFor(icon, "one"), entryFor(icon, "two"), entryFor(icon, "three"),
                  entryFor(icon, "four")});

  // A cursor key (E0 48), a letter, a function key (0 3B), then Escape (1B, one character).
  MemoryConsole console({0xE0, 0x48, 'q', 0x00, 0x3B, 0x1B});
  displayIcons(document, console, console);
  EXPECT_EQ(console.log(),
            (std::vector<std::string>{"bright", "blank", "key E0", "key 48", "blank", "key 71",
                                      "blank", "key 00", "key 3B", "blank", "key 1B"}));
  EXPECT_EQ(console.keysLeft(), 0u);
  // Every wait showed one icon with its name; the last stays on the screen.
  const std::vector<std::string> names{"one", "two", "three", "four"};
  std::vector<std::string> shownAtKeys;
  for (const MemoryConsole::Cells& cells : console.screensAtKeys()) {
    std::string name;
    for (const Cell& cell : cells[18]) {
      if (cell.character != ' ') name.push_back(static_cast<char>(cell.character));
    }
    EXPECT_EQ(cells[0][0].character, 0xDC);
    EXPECT_EQ(cells[16], cells[24]);  // rows 16 and 17 stay blank, as does the rest
    shownAtKeys.push_back(name);
  }
  EXPECT_EQ(shownAtKeys, (std::vector<std::string>{"one", "one", "two", "three", "three", "four"}));
  EXPECT_EQ(console.rowText(18).substr(0, 4), "four");
}

TEST(ConsoleDisplayRun, WithoutAKeyboardEveryIconIsShownWithoutWaiting) {
  Member m;
  m.rows = quarters(32);
  m.palette = kQuarterColours;
  LibraryDocument document;
  fill(document, {entryFor(os2_icon_drawing::iconArray({m}), "a"),
                  entryFor(os2_icon_drawing::iconArray({m}), "b")});
  MemoryConsole console;  // no keys: every read gives kNoKey
  displayIcons(document, console, console);
  EXPECT_EQ(console.log(),
            (std::vector<std::string>{"bright", "blank", "key none", "blank", "key none"}));
}

using tessaly::tests::readBytes;

std::vector<std::filesystem::path> realIcons() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TESSALY_OS2_ICONS_DIR)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".ico" || extension == ".ICO")) {
      paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// How many half cells (pixels) show each text colour.
std::map<int, int> colourCounts(const MemoryConsole& screen) {
  std::map<int, int> counts;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 32; ++c) {
      ++counts[screen.cell(r, c).attribute & 0x0F];
      ++counts[screen.cell(r, c).attribute >> 4];
    }
  }
  return counts;
}

int commonestColourBesidesBlack(const std::map<int, int>& counts) {
  int best = -1;
  for (const auto& [colour, count] : counts) {
    if (colour != 0 && (best < 0 || count > counts.at(best))) best = colour;
  }
  return best;
}

// Icons nobody on this project made. The expanded bytes are exactly the file's, in a buffer of
// exactly that size, so the sanitizers catch any read outside them.
TEST(ConsoleDisplayRealIcons, EveryRealIconIsPaintedWhole) {
  const auto paths = realIcons();
  ASSERT_GT(paths.size(), 30u);
  for (const auto& path : paths) {
    SCOPED_TRACE(path.string());
    MemoryConsole screen;
    drawIcon(entryFor(readBytes(path)), screen, 0, 0);
    EXPECT_EQ(screen.cellWrites(), 512u);
    EXPECT_GE(colourCounts(screen).size(), 2u);
  }
}

TEST(ConsoleDisplayRealIcons, DecodedIconsLookLikeThemselves) {
  const std::filesystem::path dir(TESSALY_OS2_ICONS_DIR);
  const auto paint = [&](const char* name) {
    MemoryConsole screen;
    drawIcon(entryFor(readBytes(dir / name)), screen, 0, 0);
    return colourCounts(screen);
  };
  // A yellow folder (an 8-bit member; a 16 by 16 one comes first).
  EXPECT_EQ(commonestColourBesidesBlack(paint("fm2/dirsize.ico")), console::Yellow);
  // A blue needle and thread (a bare 16 by 16 icon, scaled).
  EXPECT_EQ(commonestColourBesidesBlack(paint("fm2/thrdnote.ico")), console::LightBlue);
  // Cyan pages (24 bits per pixel; a 40 by 40 member comes first).
  EXPECT_EQ(commonestColourBesidesBlack(paint("lucide/lucide_2.ICO")), console::Cyan);
  // A processor chip with green pins, and the same chip switched off, all grey.
  const auto on = paint("sysload/cpu.ico");
  const auto off = paint("sysload/cpu-off.ico");
  EXPECT_GT(on.count(console::Green) ? on.at(console::Green) : 0, 200);
  EXPECT_EQ(off.count(console::Green), 0u);
  EXPECT_GT(off.at(console::LightGrey), on.at(console::LightGrey));
}

}  // namespace
}  // namespace tessaly
