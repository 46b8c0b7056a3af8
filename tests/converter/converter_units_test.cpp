// The converter's parts on their own: scaling, colour reduction, the editor's command words and
// the rebuilding of an edited icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "converter/colour_reduction.h"
#include "converter/contact_sheet.h"
#include "converter/icon_building.h"
#include "converter/icon_editing.h"
#include "converter/icon_rebuilding.h"
#include "converter/text_drawing.h"
#include "library/os2_icon_encoder.h"
#include "library/picture_scaling.h"
#include "tests/converter/converter_test_support.h"

namespace tessaly::converter::test_support {
namespace {

Picture noise(int width, int height, unsigned seed, bool withHoles) {
  std::mt19937 random(seed);
  return pictureOf(width, height, [&](int, int) {
    const auto v = random();
    if (withHoles && v % 7 == 0) return Rgba{};
    return Rgba{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), 255};
  });
}

TEST(PictureScaling, WholeFactorsKeepPixelArtAndOtherSizesKeepFlatColours) {
  const Picture art = noise(5, 3, 1, true);
  const Picture up = scalePicture(art, 15, 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 15; ++x) ASSERT_EQ(up.at(x, y), art.at(x / 3, y / 3));
  }
  EXPECT_EQ(shown(scalePicture(up, 5, 3)), shown(art));

  // A flat colour stays that colour at any size, and so does full transparency.
  for (const Rgba flat : {Rgba{12, 200, 77, 255}, Rgba{0, 0, 0, 0}, Rgba{255, 255, 255, 255}}) {
    const Picture p = pictureOf(48, 48, [flat](int, int) { return flat; });
    for (const int side : {7, 20, 32, 40, 100}) {
      const Picture s = scalePicture(p, side, side);
      ASSERT_EQ(s.pixels.size(), static_cast<std::size_t>(side * side));
      EXPECT_EQ(shown(s), std::vector<Rgba>(s.pixels.size(), flat.alpha == 0 ? Rgba{} : flat))
          << side;
    }
  }

  // Transparent pixels lend no colour to their neighbours.
  const Picture half = pictureOf(64, 64, [](int x, int) {
    return x < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 0};
  });
  const Picture small = scalePicture(half, 20, 20);
  for (const Rgba& p : small.pixels) {
    if (p.alpha != 0) {
      EXPECT_EQ(p.blue, 0) << int(p.red) << "," << int(p.alpha);
    }
  }

  // Fitting keeps proportions: a wide picture lies centred, with transparent rows around it.
  const Picture wide = pictureOf(32, 16, [](int, int) { return Rgba{9, 9, 9, 255}; });
  const Picture fitted = fitPicture(wide, 16, 16);
  EXPECT_EQ(fitted.at(5, 3).alpha, 0);
  EXPECT_EQ(fitted.at(5, 4), (Rgba{9, 9, 9, 255}));
  EXPECT_EQ(fitted.at(5, 11), (Rgba{9, 9, 9, 255}));
  EXPECT_EQ(fitted.at(5, 12).alpha, 0);
}

TEST(ColourReduction, ColoursThatFitAreKeptAndOthersAreQuantised) {
  struct Case {
    const char* name;
    Picture picture;
    int colours;
    bool exact;
  };
  const Picture fewColours = pictureOf(20, 20, [](int x, int y) {
    return (x + y) % 3 == 0 ? Rgba{} : Rgba{static_cast<std::uint8_t>(x % 5 * 40), 7, 9, 255};
  });
  const Case cases[] = {
      {"five colours and holes in 16", fewColours, 16, true},
      {"noise in 256", noise(40, 40, 2, false), 256, false},
      {"noise with holes in 256", noise(40, 40, 3, true), 256, false},
      {"noise in 16", noise(16, 16, 4, false), 16, false},
  };
  for (const bool dither : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (dither ? ", dithered" : ""));
      const std::vector<Os2MaskPixel> mask = maskOf(c.picture);
      const Reduction reduced = reduceColours(c.picture, mask, c.colours, dither);
      ASSERT_TRUE(reduced) << reduced.error();
      const IndexedPicture& indexed = reduced.value();
      ASSERT_LE(indexed.palette.size(), static_cast<std::size_t>(c.colours));
      ASSERT_EQ(indexed.indices.size(), c.picture.pixels.size());
      bool hidden = false;
      for (std::size_t i = 0; i < mask.size(); ++i) {
        ASSERT_LT(indexed.indices[i], indexed.palette.size());
        hidden = hidden || mask[i] != Os2MaskPixel::Opaque;
        if (!c.exact || mask[i] != Os2MaskPixel::Opaque) continue;
        const PaletteColour& p = indexed.palette[indexed.indices[i]];
        const Rgba& want = c.picture.pixels[i];
        EXPECT_EQ((Rgba{p.red, p.green, p.blue, 255}), want);
      }
      // Pixels that are not opaque take black; there is one.
      if (hidden) {
        EXPECT_NE(std::find(indexed.palette.begin(), indexed.palette.end(), PaletteColour{}),
                  indexed.palette.end());
      }
    }
  }
  // To a given table: its colours stay exact, others go to the nearest.
  const std::vector<PaletteColour> table{{0, 0, 0}, {0, 0, 0xFF}, {0xFF, 0xFF, 0xFF}};
  const Picture reds = pictureOf(3, 1, [](int x, int) {
    return x == 0   ? Rgba{255, 0, 0, 255}
           : x == 1 ? Rgba{230, 20, 10, 255}
                    : Rgba{250, 250, 240, 255};
  });
  const Reduction toTable = reduceToPalette(reds, maskOf(reds), table, false);
  ASSERT_TRUE(toTable);
  EXPECT_EQ(toTable->indices, (std::vector<std::uint8_t>{1, 1, 2}));
}

TEST(NameCharacters, AreUtf8OrElseTheOs2CodePage) {
  EXPECT_EQ(nameCharacters("Disk 2"), U"Disk 2");
  EXPECT_EQ(nameCharacters("\xC3\x84rger \xE2\x98\x85"), U"\u00C4rger \u2605");
  EXPECT_EQ(nameCharacters("\x8Erger \x9B"), U"\u00C4rger \u00F8");  // code page 850
  EXPECT_EQ(nameCharacters("\xC3"), U"\u251C");  // a cut UTF-8 sequence is not UTF-8
  EXPECT_EQ(nameCharacters(std::string("a\nb\x1B[2J\0c", 9)), U"a?b?[2J?c");
}

// The pixels a drawer makes of a text, on a band of its own.
std::vector<Rgba> drawnText(TextDrawer& text, std::u32string_view characters) {
  const int width = text.width(characters) + 4;
  std::vector<Rgba> pixels(static_cast<std::size_t>(width) * text.lineHeight(), Rgba{});
  text.draw(characters, 2, text.ascent(), Rgba{0, 0, 0, 255},
            DrawingBand{pixels, width, 0, text.lineHeight()});
  return pixels;
}

// Names in any script: what DejaVu Sans lacks comes from another font fontconfig finds (the
// README's commands install WenQuanYi Micro Hei), not as the empty box of a missing glyph.
TEST(NameFonts, CharactersTheFirstFontLacksComeFromAnother) {
  auto opened = TextDrawer::open(kSheetFontSize * 2);
  ASSERT_TRUE(opened) << opened.error();
  TextDrawer& text = *opened.value();
  const std::vector<Rgba> missing = drawnText(text, U"\U0010FFFD");  // in no font at all
  for (const std::u32string_view name : {U"\u4E2D", U"\u65E5", U"\uD55C", U"\u30AB"}) {
    const std::vector<Rgba> drawn = drawnText(text, name);
    EXPECT_NE(drawn, missing) << "U+" << std::hex << static_cast<unsigned>(name[0])
                              << " is drawn as a missing glyph: is fonts-wqy-microhei installed?";
    EXPECT_GT(text.width(name), text.width(U"l"));
  }
  // The first font is still DejaVu Sans.
  EXPECT_NE(text.fontFile().find("DejaVuSans"), std::string::npos) << text.fontFile();
}

// The glyph each character of a text is drawn with on its own.
std::vector<unsigned> glyphsOneByOne(TextDrawer& text, std::u32string_view characters) {
  std::vector<unsigned> glyphs;
  for (const char32_t c : characters) {
    const TextLine alone = text.line(std::u32string(1, c));
    glyphs.push_back(alone.glyphs.empty() ? 0 : alone.glyphs[0].index);
  }
  return glyphs;
}

std::vector<unsigned> glyphsOf(const TextLine& line) {
  std::vector<unsigned> glyphs;
  for (const TextLine::Glyph& g : line.glyphs) glyphs.push_back(g.index);
  return glyphs;
}

// Names as their scripts are read and written: Hebrew and Arabic right to left (inside a
// left-to-right name too), Arabic letters joined, a mark on its letter, and a name cut never
// between a letter and its mark.
TEST(NameLayout, RightToLeftScriptsJoinedLettersAndMarks) {
  auto opened = TextDrawer::open(kSheetFontSize * 2);
  ASSERT_TRUE(opened) << opened.error();
  TextDrawer& text = *opened.value();

  const std::u32string hebrew = U"\u05E2\u05D1\u05E8";  // ayin, bet, resh
  std::vector<unsigned> reversed = glyphsOneByOne(text, hebrew);
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(glyphsOf(text.line(hebrew)), reversed) << "the first letter is drawn rightmost";
  // In a left-to-right name the Hebrew word is still read from the right; the Latin stays.
  const std::vector<unsigned> mixed = glyphsOf(text.line(U"Disk " + hebrew));
  ASSERT_EQ(mixed.size(), 8u);
  EXPECT_EQ(std::vector<unsigned>(mixed.begin() + 5, mixed.end()), reversed);
  EXPECT_EQ(mixed[0], glyphsOneByOne(text, U"D")[0]);

  // Meem, jeem, lam, dal: each joined to its neighbours, so no letter is in the form it has
  // alone, and the word reads from the right.
  const std::u32string arabic = U"\u0645\u062C\u0644\u062F";
  const std::vector<unsigned> alone = glyphsOneByOne(text, arabic);
  const std::vector<unsigned> joined = glyphsOf(text.line(arabic));
  ASSERT_EQ(joined.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(joined[3 - i], alone[i]) << i;
  EXPECT_GT(joined[3], 0u);

  // An acute accent over the e takes no room of its own.
  EXPECT_EQ(text.line(U"e\u0301").width, text.line(U"e").width);
  // Cut where the width allows three letters and the ellipsis: after the third accent, not
  // between it and its e (the e alone would fit as well).
  const std::u32string accented = U"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301";
  const TextLine cut = text.fitted(accented, text.line(U"e\u0301e\u0301e\u0301\u2026").width);
  EXPECT_EQ(glyphsOf(cut), glyphsOf(text.line(U"e\u0301e\u0301e\u0301\u2026")));
  const unsigned bare = glyphsOneByOne(text, U"e")[0];
  for (const unsigned g : glyphsOf(cut)) EXPECT_NE(g, bare) << "an e without its accent";
}

// A colour emoji font (Noto Color Emoji) holds pictures of fixed sizes: they are drawn scaled
// to the names' size, in their own colours.
TEST(NameLayout, EmojiComeFromAColourFontInTheirColours) {
  auto opened = TextDrawer::open(kSheetFontSize * 2);
  ASSERT_TRUE(opened) << opened.error();
  TextDrawer& text = *opened.value();
  const std::vector<Rgba> folder = drawnText(text, U"\U0001F4C1");
  const auto coloured = std::count_if(folder.begin(), folder.end(), [](const Rgba& p) {
    return p.alpha > 0 && (std::abs(p.red - p.blue) > 60 || std::abs(p.green - p.blue) > 60);
  });
  EXPECT_GT(coloured, 20) << "drawn as a missing glyph: is fonts-noto-color-emoji installed?";
  EXPECT_LE(text.width(U"\U0001F4C1"), 2 * kSheetFontSize * 2);
  // A family joined by zero-width joiners is one picture.
  EXPECT_EQ(text.line(U"\U0001F468\u200D\U0001F469\u200D\U0001F467").glyphs.size(), 1u);
}

TEST(IconRebuilding, KeepsEveryMemberItsFormAndTheInvertingPixelsStillShownBlack) {
  // A pointer of two members: 8 x 8 in 4 bits with a custom table, 4 x 4 mono; inverting
  // pixels in the first.
  Os2IconDrawing colour;
  colour.kind = Os2IconKind::ColourPointer;
  colour.width = colour.height = 8;
  colour.bitsPerPixel = 4;
  colour.palette = {{0, 0, 0}, {0x10, 0x20, 0x30}, {0xFF, 0xFF, 0xFF}};
  colour.indices.assign(64, 1);
  colour.mask.assign(64, Os2MaskPixel::Opaque);
  colour.mask[0] = colour.mask[1] = Os2MaskPixel::Inverting;
  colour.hotspotX = 3;
  colour.hotspotY = 5;
  Os2IconDrawing mono;
  mono.kind = Os2IconKind::MonoPointer;
  mono.width = mono.height = 4;
  mono.indices.assign(16, 0);
  const Bytes original =
      encodeOs2Icon(std::vector<Os2IconDrawing>{colour, mono}, {true, 64}).value();

  // The edited picture: the first inverting pixel still black, the second painted white; a
  // transparent column; the rest near the custom colour.
  const Picture edited = pictureOf(8, 8, [](int x, int y) {
    if (y == 0 && x == 0) return Rgba{0, 0, 0, 255};
    if (y == 0 && x == 1) return Rgba{255, 255, 255, 255};
    if (x == 7) return Rgba{};
    return Rgba{0x31, 0x22, 0x11, 255};
  });
  const auto rebuilt = rebuildIcon(original, edited, false);
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  const Bytes& file = rebuilt.value();
  const Os2IconScan scan = scanOs2Icon(file);
  ASSERT_TRUE(scan.sound());
  ASSERT_EQ(scan.members.size(), 2u);
  EXPECT_EQ(scan.members[0].kind, Os2IconKind::ColourPointer);
  EXPECT_TRUE(scan.members[0].wideHeaders);
  EXPECT_EQ(scan.members[0].hotspotX, 3);
  EXPECT_EQ(scan.members[0].hotspotY, 5);
  EXPECT_EQ(scan.members[1].kind, Os2IconKind::MonoPointer);
  EXPECT_EQ(scan.members[1].width, 4);

  const auto image = decodeOs2IconMember(file, scan.members[0]);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->palette[1], (PaletteColour{0x10, 0x20, 0x30}));
  EXPECT_EQ(image->mask[0], Os2MaskPixel::Inverting);
  EXPECT_EQ(image->mask[1], Os2MaskPixel::Opaque);
  EXPECT_EQ(image->pixels[1], (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(image->mask[7], Os2MaskPixel::Transparent);
  EXPECT_EQ(image->pixels[9], (Rgba{0x30, 0x20, 0x10, 255}));
}

}  // namespace
}  // namespace tessaly::converter::test_support
