#include "library/os2_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/library/os2_icon_drawing.h"
#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using os2_icon_drawing::Bytes;
using os2_icon_drawing::Colour;
using os2_icon_drawing::Member;

using os2_icon_drawing::kBlack;
using os2_icon_drawing::kClear;
using os2_icon_drawing::kSmallDrawing;
using os2_icon_drawing::kTwoColourDrawing;
using os2_icon_drawing::kWhite;

Rgba opaque(const Colour& c) { return Rgba{c.red, c.green, c.blue, 255}; }

// The picture a drawing should decode to.
std::vector<Rgba> expectedPixels(const Member& m) {
  const bool colour = m.type == "CI" || m.type == "CP";
  std::vector<Rgba> pixels;
  for (const std::string& row : m.rows) {
    for (char c : row) {
      if (c == '.') {
        pixels.push_back(kClear);
      } else if (c == '~') {
        pixels.push_back(kBlack);
      } else if (!colour) {
        pixels.push_back(c == '1' ? kWhite : kBlack);
      } else {
        pixels.push_back(opaque(m.palette.at(os2_icon_drawing::detail::digit(c))));
      }
    }
  }
  return pixels;
}

using tessaly::tests::readBytes;

const std::vector<Colour> kPalette16 = os2_icon_drawing::vgaPalette();

TEST(Os2IconDecoder, DecodesEveryDepthInBothHeaderFormsBareAndInArrays) {
  struct Case {
    const char* name;
    int depth;
    bool wide;
    bool inArray;
  };
  const Case cases[] = {
      {"1 bit, narrow, bare", 1, false, false},    {"1 bit, wide, array", 1, true, true},
      {"4 bits, narrow, array", 4, false, true},   {"4 bits, wide, bare", 4, true, false},
      {"8 bits, narrow, bare", 8, false, false},   {"8 bits, wide, array", 8, true, true},
      {"24 bits, narrow, array", 24, false, true}, {"24 bits, wide, bare", 24, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Member m;
    m.bitsPerPixel = c.depth;
    m.wide = c.wide;
    m.rows = c.depth == 1 ? kTwoColourDrawing : kSmallDrawing;
    m.palette = kPalette16;
    if (c.depth == 1) m.palette = {{10, 20, 30}, {200, 150, 100}};
    if (c.depth == 8) m.palette.push_back({1, 2, 3});  // a table longer than 16 entries
    m.hotspotX = 2;
    m.hotspotY = 1;
    const Bytes file = c.inArray ? os2_icon_drawing::iconArray({m}) : os2_icon_drawing::bareIcon(m);

    const auto image = decodeOs2Icon(file);
    ASSERT_TRUE(image) << describe(image.error());
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->member.bitsPerPixel, c.depth);
    EXPECT_EQ(image->member.wideHeaders, c.wide);
    EXPECT_EQ(image->member.kind, Os2IconKind::ColourIcon);
    EXPECT_EQ(image->member.hotspotX, 2);
    EXPECT_EQ(image->member.hotspotY, 1);
    EXPECT_EQ(image->pixels, expectedPixels(m));
  }
}

TEST(Os2IconDecoder, ShorterInformationHeadersAndColourTables) {
  struct Case {
    int infoSize;
    int coloursUsed;
  };
  // 16 bytes end at the bits per pixel; 40 is the size other systems' bitmaps use.
  const Case cases[] = {{16, 0}, {20, 0}, {36, 4}, {40, 4}, {40, 0}, {64, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.infoSize << " bytes, " << c.coloursUsed << " colours");
    Member m;
    m.wide = true;
    m.wideInfoSize = c.infoSize;
    m.coloursUsed = c.coloursUsed;
    m.rows = {"0123", "3.~0"};
    m.palette = {{1, 2, 3}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    const Bytes file = os2_icon_drawing::iconArray({m, m});
    const auto members = listOs2IconMembers(file);
    ASSERT_TRUE(members) << describe(members.error());
    ASSERT_EQ(members->size(), 2u);
    const auto image = decodeOs2Icon(file);
    ASSERT_TRUE(image);
    std::vector<Rgba> expected = expectedPixels(m);
    // Beyond a table of three colours, index 3 has no colour: black.
    if (c.coloursUsed == 3) expected[3] = expected[4] = kBlack;
    EXPECT_EQ(image->pixels, expected);
  }
}

TEST(Os2IconDecoder, MonoMembersShowTheirMaskInBlackAndWhite) {
  for (const char* type : {"IC", "PT"}) {
    SCOPED_TRACE(type);
    Member m;
    m.type = type;
    m.rows = {"0011", "1.~0"};
    const auto image = decodeOs2Icon(os2_icon_drawing::bareIcon(m));
    ASSERT_TRUE(image) << describe(image.error());
    EXPECT_EQ(image->member.bitsPerPixel, 1);
    EXPECT_FALSE(image->member.hasColourBitmap());
    EXPECT_EQ(image->pixels,
              (std::vector<Rgba>{kBlack, kBlack, kWhite, kWhite, kWhite, kClear, kBlack, kBlack}));
  }
}

TEST(Os2IconDecoder, ListsArrayMembersAndChoosesTheOneACallerAsksFor) {
  auto member = [](const char* type, int side, int depth, int displayWidth = 0) {
    Member m;
    m.type = type;
    m.bitsPerPixel = depth;
    m.palette = kPalette16;
    m.rows = os2_icon_drawing::filled(side, type[0] == 'I' ? '1' : 'c');
    m.displayWidth = displayWidth;
    m.displayHeight = displayWidth == 0 ? 0 : 480;
    return m;
  };
  const Bytes file = os2_icon_drawing::iconArray(
      {member("CI", 16, 4), member("IC", 32, 1), member("CI", 32, 8), member("CI", 32, 4, 640),
       member("CI", 32, 4), member("CI", 40, 24), member("CI", 20, 8)});
  const auto members = listOs2IconMembers(file);
  ASSERT_TRUE(members) << describe(members.error());
  ASSERT_EQ(members->size(), 7u);
  EXPECT_EQ((*members)[1].kind, Os2IconKind::MonoIcon);
  EXPECT_EQ((*members)[3].displayWidth, 640);

  struct Case {
    Os2IconRequest request;
    std::size_t expected;
  };
  const Case cases[] = {
      {{32, 32, 4}, 4},   // the exact match for any display beats the 640-wide one
      {{32, 32, 24}, 2},  // same size: the depth closest to 24
      {{32, 32, 8}, 2},  {{40, 40, 4}, 5},  // size before depth
      {{16, 16, 24}, 0}, {{18, 18, 4}, 0},  // 16 and 20 are equally close: depth decides
      {{19, 19, 4}, 6},  {{1000, 1000, 24}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request.width << "x" << c.request.bitsPerPixel);
    const Os2IconMember* chosen = chooseOs2IconMember(*members, c.request);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen - members->data(), static_cast<long>(c.expected));
  }

  // What a desktop shows: the deepest of the size asked for, 32 unless said otherwise.
  EXPECT_EQ(shownOs2IconMember(*members) - members->data(), 2);
  EXPECT_EQ(shownOs2IconMember(*members, 16) - members->data(), 0);
  EXPECT_EQ(shownOs2IconMember(*members, 64) - members->data(), 5);
  EXPECT_EQ(shownOs2IconMember({}), nullptr);

  // With colour members present, the mono one is never chosen; alone, it is.
  const Bytes monoOnly = os2_icon_drawing::iconArray({member("IC", 32, 1), member("PT", 16, 1)});
  const auto image = decodeOs2Icon(monoOnly);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->member.kind, Os2IconKind::MonoIcon);
  EXPECT_EQ(image->pixels, std::vector<Rgba>(32 * 32, kWhite));
  EXPECT_EQ(chooseOs2IconMember({}, Os2IconRequest{}), nullptr);
}

// Sets a 32-bit little-endian value inside a file.
void patch32(Bytes& b, std::size_t at, std::uint32_t v) {
  os2_icon_drawing::detail::put32(b, at, v);
}
void patch16(Bytes& b, std::size_t at, unsigned v) { os2_icon_drawing::detail::put16(b, at, v); }

TEST(Os2IconDecoder, ReadsTheTableIndicesOfAFirstMemberAsFarAsTheyAreThere) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    Member m;
    m.wide = wide;
    m.rows = kSmallDrawing;
    m.palette = kPalette16;
    const Bytes file = os2_icon_drawing::iconArray({m});
    const Os2IconRequest request{5, 3, 4};

    const auto read = readOs2IconIndices(file, request);
    ASSERT_TRUE(read) << describe(read.error());
    ASSERT_EQ(read->indices.size(), 15u);
    ASSERT_EQ(read->table.size(), 16u);
    for (std::size_t j = 0; j < 16; ++j) {
      ASSERT_TRUE(read->table[j].has_value());
      EXPECT_EQ(read->table[j]->red, kPalette16[j].red);
      EXPECT_EQ(read->table[j]->blue, kPalette16[j].blue);
    }
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const char c = kSmallDrawing[y][x];
        if (c == '.' || c == '~') continue;  // what the colour bits hold under the mask is free
        EXPECT_EQ(read->indices[y * 5 + x], os2_icon_drawing::detail::digit(c)) << x << "," << y;
      }
    }

    // The bits end the file, bottom row first: without their last row the top row is unknown.
    const Bytes cut(file.begin(), file.end() - 4);
    const auto damaged = readOs2IconIndices(cut, request);
    ASSERT_TRUE(damaged);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(damaged->indices[x], Os2IconIndices::kNoIndex);
    EXPECT_EQ(damaged->indices[5 + 1], 9);  // "c9a.0"

    // Another size or depth first, a bare icon: no such member.
    EXPECT_FALSE(readOs2IconIndices(file, Os2IconRequest{5, 3, 8}));
    EXPECT_FALSE(readOs2IconIndices(file, Os2IconRequest{32, 32, 4}));
    EXPECT_FALSE(readOs2IconIndices(os2_icon_drawing::bareIcon(m), request));
  }
}

TEST(Os2IconDecoder, DamagedFilesGiveErrorsNotPictures) {
  Member narrow;
  narrow.rows = kSmallDrawing;
  narrow.palette = kPalette16;
  Member wide = narrow;
  wide.wide = true;
  const Bytes narrowFile = os2_icon_drawing::bareIcon(narrow);
  const Bytes wideFile = os2_icon_drawing::bareIcon(wide);
  // Bare narrow member: mask header at 0 (info at 14), colour header at 32 (info at 46).
  // Bare wide member: mask header at 0 (info at 14), colour header at 86 (info at 100).
  struct Case {
    const char* name;
    bool wideForm;
    void (*damage)(Bytes&);
    Os2IconError expected;
  };
  const Case cases[] = {
      {"empty", false, [](Bytes& b) { b.clear(); }, Os2IconError::NotAnIcon},
      {"a plain bitmap", false,
       [](Bytes& b) {
         b[0] = 'B';
         b[1] = 'M';
       },
       Os2IconError::NotAnIcon},
      {"an information header of 13 bytes", false, [](Bytes& b) { patch32(b, 14, 13); },
       Os2IconError::BadHeader},
      {"an information header of 65 bytes", true, [](Bytes& b) { patch32(b, 100, 65); },
       Os2IconError::BadHeader},
      {"zero width", false, [](Bytes& b) { patch16(b, 50, 0); }, Os2IconError::BadHeader},
      {"a mask one row high", false, [](Bytes& b) { patch16(b, 20, 1); }, Os2IconError::BadHeader},
      {"16 bits per pixel", false, [](Bytes& b) { patch16(b, 56, 16); },
       Os2IconError::UnsupportedDepth},
      {"a 4-bit mask", false, [](Bytes& b) { patch16(b, 24, 4); }, Os2IconError::UnsupportedDepth},
      {"compressed bits", true, [](Bytes& b) { patch32(b, 116, 2); }, Os2IconError::Compressed},
      {"bits far outside", false, [](Bytes& b) { patch32(b, 42, 0xFFFFFFF0u); },
       Os2IconError::Truncated},
      {"mask bits far outside", true, [](Bytes& b) { patch32(b, 10, 0xFFFFFFFFu); },
       Os2IconError::Truncated},
      {"a huge picture", true,
       [](Bytes& b) {
         patch32(b, 104, 0xFFFF);
         patch32(b, 108, 0xFFFF);
       },
       Os2IconError::Truncated},
      {"the last byte missing", false, [](Bytes& b) { b.pop_back(); }, Os2IconError::Truncated},
      {"cut inside the colour table", false, [](Bytes& b) { b.resize(70); },
       Os2IconError::Truncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = c.wideForm ? wideFile : narrowFile;
    c.damage(file);
    const auto image = decodeOs2Icon(file);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), c.expected) << describe(image.error());
  }
}

TEST(Os2IconDecoder, EveryCutOfAFileIsReadInsideItsBytes) {
  Member first;
  first.rows = kSmallDrawing;
  first.palette = kPalette16;
  first.bitsPerPixel = 8;
  Member second = first;
  second.wide = true;
  second.bitsPerPixel = 24;
  const Bytes whole = os2_icon_drawing::iconArray({first, second});
  const auto both = listOs2IconMembers(whole);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 2u);
  // The bits of both members come after every header, the first member's before the second's:
  // the second member's mask bits start where the first member ends. No cut short of the whole
  // file decodes the second member, and none before the first member's last bit decodes anything.
  const std::size_t secondBitsField = (*both)[1].offset + 10;
  const std::size_t firstEnd =
      static_cast<std::size_t>(whole[secondBitsField] | whole[secondBitsField + 1] << 8 |
                               whole[secondBitsField + 2] << 16 | whole[secondBitsField + 3] << 24);
  ASSERT_GT(firstEnd, (*both)[1].offset);
  ASSERT_LT(firstEnd, whole.size());
  std::size_t decodedCuts = 0;
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    // A copy of exactly `size` bytes, so that the sanitizers see any read past it.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
    const auto members = listOs2IconMembers(cut);
    if (size < firstEnd) {
      EXPECT_FALSE(members);
      continue;
    }
    ASSERT_TRUE(members) << describe(members.error());
    ASSERT_EQ(members->size(), 1u);
    EXPECT_FALSE((*members)[0].wideHeaders);
    EXPECT_TRUE(decodeOs2IconMember(cut, (*members)[0]));
    ++decodedCuts;
  }
  EXPECT_EQ(decodedCuts, whole.size() - firstEnd);
}

TEST(Os2IconDecoder, ArrayChainsAreFollowedOnlyForwards) {
  Member m;
  m.rows = kSmallDrawing;
  m.palette = kPalette16;
  Bytes file = os2_icon_drawing::iconArray({m, m});
  const auto second = static_cast<std::uint32_t>(file[6] | file[7] << 8);
  ASSERT_GT(second, 0u);

  Bytes toItself = file;
  patch32(toItself, second + 6, second);
  EXPECT_EQ(listOs2IconMembers(toItself)->size(), 2u);

  Bytes backwards = file;
  patch32(backwards, second + 6, 2);
  EXPECT_EQ(listOs2IconMembers(backwards)->size(), 2u);

  Bytes outside = file;
  patch32(outside, second + 6, 0xFFFFFFF0u);
  EXPECT_EQ(listOs2IconMembers(outside)->size(), 2u);

  // A broken first member does not hide a sound second one.
  Bytes brokenFirst = file;
  patch32(brokenFirst, 14 + 14, 13);
  const auto members = listOs2IconMembers(brokenFirst);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ((*members)[0].offset, second + 14u);

  // With every member broken, the first member's fault is reported.
  Bytes allBroken = brokenFirst;
  patch32(allBroken, second + 14 + 14, 13);
  const auto none = listOs2IconMembers(allBroken);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), Os2IconError::BadHeader);
}

TEST(Os2IconDecoder, TheMaskSaysWhichPixelsAreTransparentAndWhichInvert) {
  Member m;
  m.rows = kSmallDrawing;
  m.palette = kPalette16;
  const auto image = decodeOs2Icon(os2_icon_drawing::bareIcon(m));
  ASSERT_TRUE(image);
  std::vector<Os2MaskPixel> expected;
  for (const std::string& row : kSmallDrawing) {
    for (char c : row) {
      expected.push_back(c == '.'   ? Os2MaskPixel::Transparent
                         : c == '~' ? Os2MaskPixel::Inverting
                                    : Os2MaskPixel::Opaque);
    }
  }
  EXPECT_EQ(image->mask, expected);
  const Os2IconImage up = scaleNearest(*image, 10, 6);
  ASSERT_EQ(up.mask.size(), 60u);
  EXPECT_EQ(up.mask[0 * 10 + 6], Os2MaskPixel::Inverting);    // from (3, 0)
  EXPECT_EQ(up.mask[3 * 10 + 7], Os2MaskPixel::Transparent);  // from (3, 1)
}

TEST(Os2IconDecoder, AScanFindsEveryProblemWithItsOffset) {
  Member m;
  m.rows = kSmallDrawing;
  m.palette = kPalette16;
  const Bytes sound = os2_icon_drawing::iconArray({m, m});
  const std::size_t second = static_cast<std::size_t>(sound[6] | sound[7] << 8);
  EXPECT_TRUE(scanOs2Icon(sound).sound());
  EXPECT_TRUE(scanOs2Icon(sound).bitmapArray);
  EXPECT_FALSE(scanOs2Icon(os2_icon_drawing::bareIcon(m)).bitmapArray);

  // Each member: array header (14), mask header (14) and information header (12), its table
  // (6), colour header (14) and information header (12), table.
  struct Case {
    const char* name;
    void (*damage)(Bytes&, std::size_t second);
    std::size_t members;
    std::vector<Os2IconProblem> problems;
  };
  const Case cases[] = {
      {"an information header of 13 bytes",
       [](Bytes& b, std::size_t) { patch32(b, 28, 13); },
       1,
       {{28, Os2IconError::BadHeader}}},
      {"a second member of 16 bits per pixel",
       [](Bytes& b, std::size_t at) { patch16(b, at + 14 + 32 + 14 + 10, 16); },
       1,
       {{second + 14 + 32 + 14, Os2IconError::UnsupportedDepth}}},
      {"colour bits outside",
       [](Bytes& b, std::size_t) { patch32(b, 14 + 32 + 10, 0xFFFFFF00u); },
       1,
       {{14 + 32 + 10, Os2IconError::Truncated}}},
      {"a chain pointing backwards",
       [](Bytes& b, std::size_t at) { patch32(b, at + 6, 4); },
       2,
       {{second + 6, Os2IconError::BrokenChain}}},
      {"a chain pointing at no array header",
       [](Bytes& b, std::size_t) { patch32(b, 6, 20); },
       1,
       {{6, Os2IconError::BrokenChain}}},
      {"no member at all",
       [](Bytes& b, std::size_t) {
         b[14] = 'X';
         b[6] = 0;
         b[7] = 0;
       },
       0,
       {{14, Os2IconError::NotAnIcon}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = sound;
    c.damage(file, second);
    const Os2IconScan scan = scanOs2Icon(file);
    EXPECT_FALSE(scan.sound());
    EXPECT_EQ(scan.members.size(), c.members);
    EXPECT_EQ(scan.problems, c.problems);
  }
}

TEST(Os2IconDecoder, ScalesByNearestNeighbour) {
  Member m;
  m.rows = {"12", "34"};
  m.palette = kPalette16;
  const auto image = decodeOs2Icon(os2_icon_drawing::bareIcon(m));
  ASSERT_TRUE(image);
  const Os2IconImage up = scaleNearest(*image, 4, 4);
  ASSERT_EQ(up.pixels.size(), 16u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(up.at(x, y), image->at(x / 2, y / 2)) << x << "," << y;
  }
  const Os2IconImage down = scaleNearest(up, 2, 1);
  EXPECT_EQ(down.pixels, (std::vector<Rgba>{image->at(0, 0), image->at(1, 0)}));
  EXPECT_EQ(down.member.offset, image->member.offset);
}

// Icons that nobody on this project made.
TEST(Os2IconDecoder, EveryRealIconDecodes) {
  int files = 0;
  std::set<int> depthsSeen;
  bool sawWide = false;
  bool sawBare = false;
  bool sawMono = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TESSALY_OS2_ICONS_DIR)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".ico" && extension != ".ICO")) continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    const Bytes file = readBytes(entry.path());
    EXPECT_TRUE(startsAsOs2Icon(file));
    const auto members = listOs2IconMembers(file);
    ASSERT_TRUE(members) << describe(members.error());
    sawBare = sawBare || !(file[0] == 'B' && file[1] == 'A');
    for (const Os2IconMember& member : *members) {
      const auto image = decodeOs2IconMember(file, member);
      ASSERT_TRUE(image) << describe(image.error());
      depthsSeen.insert(member.bitsPerPixel);
      sawWide = sawWide || member.wideHeaders;
      sawMono = sawMono || !member.hasColourBitmap();
      // Icons of this kind are drawn on a grid of 16 to 64 pixels a side.
      EXPECT_GE(member.width, 16);
      EXPECT_LE(member.width, 64);
      EXPECT_EQ(member.width, member.height);
      EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(member.width * member.height));
    }
    // The picture a 32-pixel screen shows is a picture: something opaque, more than one colour.
    const auto shown = decodeOs2Icon(file);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->member.hasColourBitmap());
    const auto opaqueCount = std::count_if(shown->pixels.begin(), shown->pixels.end(),
                                           [](const Rgba& p) { return p.alpha == 255; });
    EXPECT_GE(opaqueCount, 32);  // the thinnest, a stick figure, has 60
    std::set<std::uint32_t> colours;
    for (const Rgba& p : shown->pixels) colours.insert(p.red << 16 | p.green << 8 | p.blue);
    EXPECT_GE(colours.size(), 2u);
    if (shown->width != 32) {
      // Only files without a 32-pixel colour member may show another size.
      for (const Os2IconMember& member : *members) {
        EXPECT_FALSE(member.hasColourBitmap() && member.width == 32);
      }
    }
  }
  EXPECT_GT(files, 30);
  // The collection holds what the decoder must cope with.
  EXPECT_EQ(depthsSeen, (std::set<int>{1, 4, 8, 24}));
  EXPECT_TRUE(sawWide);
  EXPECT_TRUE(sawBare);
  EXPECT_TRUE(sawMono);
}

// What sniffing a file's start takes for an OS/2 icon: a member header of either form, bare or
// behind an array header, and not two letters alone.
TEST(Os2IconDecoder, TellsAnIconByItsStartAndTextStartingWithTheSameLettersNot) {
  const auto start = [](std::string text) { return Bytes(text.begin(), text.end()); };
  const auto member = [](const char* type, std::uint32_t infoSize) {
    Bytes b(32, 0);
    b[0] = static_cast<std::uint8_t>(type[0]);
    b[1] = static_cast<std::uint8_t>(type[1]);
    b[14] = static_cast<std::uint8_t>(infoSize);
    return b;
  };
  Bytes inArray(14, 0);
  inArray[0] = 'B';
  inArray[1] = 'A';
  const Bytes pointer = member("CP", 64);
  inArray.insert(inArray.end(), pointer.begin(), pointer.end());
  EXPECT_TRUE(startsAsOs2Icon(member("CI", 12)));
  EXPECT_TRUE(startsAsOs2Icon(member("PT", 16)));
  EXPECT_TRUE(startsAsOs2Icon(inArray));
  EXPECT_FALSE(startsAsOs2Icon(member("CI", 72)));  // no header form is 72 bytes
  EXPECT_FALSE(startsAsOs2Icon(member("BM", 12)));  // a bitmap, not an icon
  EXPECT_FALSE(startsAsOs2Icon(Bytes(inArray.begin(), inArray.begin() + 30)));  // cut short
  for (const char* text :
       {"CI is a word\n", "BA, the degree, and a long line of text after it\n", "IC", ""}) {
    EXPECT_FALSE(startsAsOs2Icon(start(text))) << text;
  }
}

}  // namespace
}  // namespace tessaly
