#include "library/icon_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/display_palette.h"
#include "library/os2_icon.h"

namespace tessaly {
namespace {

// Every directive once, a second member in lower case with CR LF line ends, and every pixel kind.
const std::string kTwoMembers =
    "# two members\n"
    "form 2\n"
    "icon 3 2\n"
    "hotspot 2 1\n"
    "palette #000000 #102030 #405060 #708090 #A0B0C0 #D0E0F0 #111111 #222222 #333333 #444444 "
    "#555555 #666666 #777777 #888888 #999999 #AABBCC\n"
    "bits-at 600\n"
    "pixels\n"
    "1.F\n"
    "~20\n"
    "\n"
    "icon 2 1\r\n"
    "palette vga\r\n"
    "pixels\r\n"
    "ae\r\n";

TEST(IconDrawing, ReadsEveryDirectiveIntoTheMembersTheEncoderWrites) {
  const auto drawing = readIconDrawing(kTwoMembers);
  ASSERT_TRUE(drawing) << drawing.error().line << ": " << drawing.error().message;
  EXPECT_TRUE(drawing->form.bitmapArray);
  EXPECT_EQ(drawing->form.infoHeaderSize, 64);
  ASSERT_EQ(drawing->members.size(), 2u);

  const Os2IconDrawing& first = drawing->members[0];
  EXPECT_EQ(first.width, 3);
  EXPECT_EQ(first.height, 2);
  EXPECT_EQ(first.hotspotX, 2);
  EXPECT_EQ(first.hotspotY, 1);
  EXPECT_EQ(first.bitsOffset, std::optional<std::size_t>(600));
  EXPECT_EQ(first.palette.at(1), (PaletteColour{0x30, 0x20, 0x10}));
  EXPECT_EQ(first.palette.at(15), (PaletteColour{0xCC, 0xBB, 0xAA}));
  using M = Os2MaskPixel;
  EXPECT_EQ(first.mask, (std::vector<M>{M::Opaque, M::Transparent, M::Opaque, M::Inverting,
                                        M::Opaque, M::Opaque}));
  EXPECT_EQ(first.indices, (std::vector<std::uint8_t>{1, 0, 15, 0, 2, 0}));

  const Os2IconDrawing& second = drawing->members[1];
  EXPECT_EQ(second.indices, (std::vector<std::uint8_t>{10, 14}));
  EXPECT_EQ(second.palette,
            std::vector<PaletteColour>(DisplayPalette.begin(), DisplayPalette.end()));
  EXPECT_FALSE(second.bitsOffset);

  const auto bytes = encodeIconDrawing(kTwoMembers);
  ASSERT_TRUE(bytes) << bytes.error().message;
  const Os2IconScan scan = scanOs2Icon(*bytes);
  ASSERT_TRUE(scan.sound());
  ASSERT_EQ(scan.members.size(), 2u);
  EXPECT_TRUE(scan.members[0].wideHeaders);
  const auto image = decodeOs2IconMember(*bytes, scan.members[0]);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels.at(0), (Rgba{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(image->pixels.at(1).alpha, 0);
  EXPECT_EQ(image->mask, first.mask);
}

TEST(IconDrawing, BareDrawingsMakeOneMemberWithoutAnArrayHeader) {
  const auto bytes = encodeIconDrawing("bare\nicon 1 1\npixels\n7\n");
  ASSERT_TRUE(bytes) << bytes.error().message;
  EXPECT_EQ(bytes->at(0), 'C');
  EXPECT_EQ(bytes->at(1), 'I');
  EXPECT_FALSE(scanOs2Icon(*bytes).bitmapArray);

  const auto two = encodeIconDrawing("bare\nicon 1 1\npixels\n7\nicon 1 1\npixels\n7\n");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().line, 0);
  EXPECT_EQ(two.error().message, describe(Os2IconEncodeError::BareNeedsOneMember));
}

TEST(IconDrawing, RefusesBrokenDrawingsNamingTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"", 0, "no icon"},
      {"# only a comment\n", 0, "no icon"},
      {"hotspot 1 1\n", 1, "\"hotspot\" before the first \"icon\""},
      {"form 3\n", 1, "form must be 1 or 2"},
      {"form\n", 1, "form must be 1 or 2"},
      {"bare now\n", 1, "\"bare\" takes nothing after it"},
      {"icon 0 4\n", 1, "an icon needs a width and a height from 1 to 64"},
      {"icon 65 4\n", 1, "an icon needs a width and a height from 1 to 64"},
      {"icon 4x 4\n", 1, "an icon needs a width and a height from 1 to 64"},
      {"icon 2 2\nhotspot 2 0\n", 2, "the hot spot must lie inside the icon"},
      {"icon 2 2\nhotspot -1 0\n", 2, "the hot spot must lie inside the icon"},
      {"icon 2 2\npalette grey\n", 2, "a palette is \"vga\" or sixteen colours"},
      {"icon 1 1\npalette #000000 #000000 #000000 #000000 #000000 #000000 #000000 #000000 "
       "#000000 #000000 #000000 #000000 #000000 #000000 #000000 #00000G\n",
       2, "a colour is #RRGGBB: #00000G"},
      {"icon 1 1\nbits-at -4\n", 2, "\"bits-at\" needs a file offset"},
      {"icon 2 2\npixels\n00\n", 3, "the drawing ends after 1 of 2 pixel rows"},
      {"icon 2 2\npixels\n00\n0\n", 4, "a pixel row has 2 characters, this one 1"},
      {"icon 2 1\npixels\n0G\n", 3, "'G' is not a pixel (0-9, A-F, '.', '~')"},
      {"icon 1 1\npixels\n0\n0\n", 4, "unknown directive \"0\""},
      {"icon 1 1\npixels\n0\npixels\n0\n", 4, "the icon has its pixels already"},
      {"icon 1 1\nicon 1 1\n", 2, "the icon before has no pixels"},
      {"icon 1 1\n", 0, "the last icon has no pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto drawing = readIconDrawing(c.text);
    ASSERT_FALSE(drawing);
    EXPECT_EQ(drawing.error().line, c.line);
    EXPECT_EQ(drawing.error().message, c.message);
  }
}

TEST(IconDrawing, BitsPlacedOverTheHeadersAreTheEncodersRefusal) {
  const auto bytes = encodeIconDrawing("icon 1 1\nbits-at 10\npixels\n0\n");
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message, describe(Os2IconEncodeError::BitsOverlap));
}

}  // namespace
}  // namespace tessaly
