#include "library/os2_icon_encoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/icon_drawing.h"
#include "library/os2_icon.h"
#include "tests/library/os2_icon_drawing.h"
#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using tessaly::tests::Bytes;

using os2_icon_drawing::kBlack;
using os2_icon_drawing::kClear;
using os2_icon_drawing::kSmallDrawing;
using os2_icon_drawing::kTwoColourDrawing;
using os2_icon_drawing::kWhite;

const std::vector<PaletteColour> kDisplayColours(DisplayPalette.begin(), DisplayPalette.end());

using tessaly::tests::readBytes;

// A member drawn from text: '.' transparent, '~' inverting, a hex digit an opaque pixel of that
// palette index (at 24 bits the palette entry's colour; in mono members the XOR bit).
Os2IconDrawing drawn(Os2IconKind kind, int depth, const std::vector<std::string>& rows,
                     std::vector<PaletteColour> palette) {
  Os2IconDrawing m;
  m.kind = kind;
  m.bitsPerPixel = depth;
  m.height = static_cast<int>(rows.size());
  m.width = static_cast<int>(rows[0].size());
  const bool colour = kind == Os2IconKind::ColourIcon || kind == Os2IconKind::ColourPointer;
  for (const std::string& row : rows) {
    for (char c : row) {
      const DrawnPixel pixel = readDrawnPixel(c).value();
      const int index = pixel.index;
      m.mask.push_back(pixel.mask);
      if (colour && depth == 24) {
        const PaletteColour& p = palette.at(static_cast<std::size_t>(index));
        m.colours.push_back(Rgba{p.red, p.green, p.blue, 255});
      } else {
        m.indices.push_back(static_cast<std::uint8_t>(index));
      }
    }
  }
  if (colour && depth != 24) m.palette = std::move(palette);
  return m;
}

// What the decoder should give for a drawing.
std::vector<Rgba> expectedPixels(const Os2IconDrawing& m) {
  const bool colour = m.kind == Os2IconKind::ColourIcon || m.kind == Os2IconKind::ColourPointer;
  std::vector<Rgba> pixels;
  for (std::size_t i = 0; i < m.mask.size(); ++i) {
    if (m.mask[i] == Os2MaskPixel::Transparent) {
      pixels.push_back(kClear);
    } else if (m.mask[i] == Os2MaskPixel::Inverting) {
      pixels.push_back(kBlack);
    } else if (!colour) {
      pixels.push_back(m.indices[i] == 1 ? kWhite : kBlack);
    } else if (m.bitsPerPixel == 24) {
      pixels.push_back(m.colours[i]);
    } else {
      const PaletteColour& p = m.palette[m.indices[i]];
      pixels.push_back(Rgba{p.red, p.green, p.blue, 255});
    }
  }
  return pixels;
}

TEST(Os2IconEncoder, WhatItWritesDecodesToTheSamePixelsInEveryKindDepthAndForm) {
  struct Case {
    Os2IconKind kind;
    int depth;
    int infoSize;
    bool array;
  };
  const Case cases[] = {
      {Os2IconKind::ColourIcon, 1, 12, true},     {Os2IconKind::ColourIcon, 4, 12, true},
      {Os2IconKind::ColourIcon, 8, 12, false},    {Os2IconKind::ColourIcon, 24, 12, true},
      {Os2IconKind::ColourIcon, 4, 64, true},     {Os2IconKind::ColourIcon, 8, 40, false},
      {Os2IconKind::ColourIcon, 24, 16, true},    {Os2IconKind::ColourPointer, 4, 12, false},
      {Os2IconKind::ColourPointer, 24, 64, true}, {Os2IconKind::MonoIcon, 1, 12, true},
      {Os2IconKind::MonoPointer, 1, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << ", " << c.depth << " bits, "
                                    << c.infoSize << "-byte headers, array " << c.array);
    const bool mono = c.kind == Os2IconKind::MonoIcon || c.kind == Os2IconKind::MonoPointer;
    std::vector<PaletteColour> palette = kDisplayColours;
    if (c.depth == 1) palette = {{10, 20, 30}, {200, 150, 100}};
    if (c.depth == 8) palette.push_back({1, 2, 3});  // longer than 16, shorter than 256
    Os2IconDrawing m =
        drawn(c.kind, c.depth, mono || c.depth == 1 ? kTwoColourDrawing : kSmallDrawing, palette);
    m.hotspotX = 4;
    m.hotspotY = 2;
    m.displayWidth = c.array ? 1024 : 0;
    m.displayHeight = c.array ? 768 : 0;
    const auto file = encodeOs2Icon({&m, 1}, {c.array, c.infoSize});
    ASSERT_TRUE(file) << describe(file.error());
    EXPECT_EQ(file->at(0) == 'B' && file->at(1) == 'A', c.array);

    const Os2IconScan scan = scanOs2Icon(*file);
    EXPECT_TRUE(scan.sound());
    ASSERT_EQ(scan.members.size(), 1u);
    const Os2IconMember& member = scan.members[0];
    EXPECT_EQ(member.kind, c.kind);
    EXPECT_EQ(member.bitsPerPixel, mono ? 1 : c.depth);
    EXPECT_EQ(member.wideHeaders, c.infoSize != 12);
    EXPECT_EQ(member.hotspotX, 4);
    EXPECT_EQ(member.hotspotY, 2);
    EXPECT_EQ(member.displayWidth, m.displayWidth);
    const auto image = decodeOs2IconMember(*file, member);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, expectedPixels(m));
    EXPECT_EQ(image->mask, m.mask);
  }
}

TEST(Os2IconEncoder, LaysOutArraysAsIconEditorsDo) {
  // Every header first, each array header pointing at the next, then each member's mask and
  // colour bits in member order: the bytes the test drawings (written after real icons) have.
  os2_icon_drawing::Member big;
  big.rows = os2_icon_drawing::filled(32, '3');
  big.rows[5] = std::string(16, '.') + std::string(16, 'c');
  big.palette = os2_icon_drawing::vgaPalette();
  big.hotspotX = big.hotspotY = 16;
  os2_icon_drawing::Member small = big;
  small.rows = os2_icon_drawing::filled(16, 'e');
  small.bitsPerPixel = 8;
  small.hotspotX = small.hotspotY = 8;
  os2_icon_drawing::Member deep = small;
  deep.bitsPerPixel = 24;
  const Bytes expected = os2_icon_drawing::iconArray({big, small, deep});

  std::vector<Os2IconDrawing> members{
      drawn(Os2IconKind::ColourIcon, 4, big.rows, kDisplayColours),
      drawn(Os2IconKind::ColourIcon, 8, small.rows, kDisplayColours),
      drawn(Os2IconKind::ColourIcon, 24, deep.rows, kDisplayColours)};
  members[0].hotspotX = members[0].hotspotY = 16;
  members[1].hotspotX = members[1].hotspotY = 8;
  members[2].hotspotX = members[2].hotspotY = 8;
  const auto file = encodeOs2Icon(members);
  ASSERT_TRUE(file) << describe(file.error());
  EXPECT_EQ(*file, expected);
}

// A real icon written again from its own pixels and colour tables.
Bytes reencoded(const Bytes& original) {
  const Os2IconScan scan = scanOs2Icon(original);
  std::vector<Os2IconDrawing> members;
  for (const Os2IconMember& member : scan.members) {
    const auto image = decodeOs2IconMember(original, member);
    Os2IconDrawing m;
    m.kind = member.kind;
    m.width = member.width;
    m.height = member.height;
    m.bitsPerPixel = member.bitsPerPixel;
    m.hotspotX = member.hotspotX;
    m.hotspotY = member.hotspotY;
    m.displayWidth = member.displayWidth;
    m.displayHeight = member.displayHeight;
    m.mask = image->mask;
    if (member.bitsPerPixel == 24) {
      m.colours = image->pixels;
    } else {
      m.palette = image->palette;
      for (const Rgba& pixel : image->pixels) {
        std::size_t index = 0;
        while (index + 1 < m.palette.size() &&
               !(m.palette[index] == PaletteColour{pixel.blue, pixel.green, pixel.red})) {
          ++index;
        }
        m.indices.push_back(pixel.alpha == 0 ? 0 : static_cast<std::uint8_t>(index));
      }
    }
    members.push_back(std::move(m));
  }
  return encodeOs2Icon(members).value();
}

TEST(Os2IconEncoder, WritesRealIconsByteForByteFromTheirPixels) {
  // Icons whose editors gave transparent pixels the table's first black and left the padding of
  // rows zero (others chose another black entry, or left bytes of memory in the padding).
  for (const char* name : {"fm2/env.ico", "fm2/zipstrm.ico", "gbmv2/gbmv_org.ico", "fm2/cdrom.ico",
                           "fm2/dir.ico", "lucide/lucide_1.ICO"}) {
    SCOPED_TRACE(name);
    const Bytes original = readBytes(std::filesystem::path(TESSALY_OS2_ICONS_DIR) / name);
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(reencoded(original), original);
  }
}

TEST(Os2IconEncoder, PlacesBitsWhereAskedAndPadsShortTables) {
  Os2IconDrawing m = drawn(Os2IconKind::ColourIcon, 8, {"0123", "3.~0"}, {{1, 2, 3}, {4, 5, 6}});
  m.palette.push_back({7, 8, 9});
  m.palette.push_back({10, 11, 12});
  m.coloursUsed = 4;
  m.bitsOffset = 1000;
  const auto file = encodeOs2Icon({&m, 1}, {true, 40});
  ASSERT_TRUE(file) << describe(file.error());
  // Mask: 4 bytes a row, 4 rows; colour bits: 4 bytes a row, 2 rows.
  EXPECT_EQ(file->size(), 1000u + 16 + 8);
  const auto image = decodeOs2Icon(*file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, expectedPixels(m));

  Os2IconDrawing padded = drawn(Os2IconKind::ColourIcon, 4, {"01"}, {{9, 9, 9}});
  padded.indices = {0, 15};  // beyond the given colours: black from the padded table
  const auto withPadding = decodeOs2Icon(encodeOs2Icon({&padded, 1}).value());
  EXPECT_EQ(withPadding->pixels, (std::vector<Rgba>{{9, 9, 9, 255}, kBlack}));
}

TEST(Os2IconEncoder, RefusesWhatItCannotWrite) {
  const Os2IconDrawing good = drawn(Os2IconKind::ColourIcon, 4, kSmallDrawing, kDisplayColours);
  struct Case {
    const char* name;
    void (*spoil)(std::vector<Os2IconDrawing>&, Os2IconFileForm&);
    Os2IconEncodeError expected;
  };
  const Case cases[] = {
      {"no members", [](auto& m, auto&) { m.clear(); }, Os2IconEncodeError::NoMembers},
      {"two members in a bare file",
       [](auto& m, auto& f) {
         m.push_back(m[0]);
         f.bitmapArray = false;
       },
       Os2IconEncodeError::BareNeedsOneMember},
      {"zero width", [](auto& m, auto&) { m[0].width = 0; }, Os2IconEncodeError::BadSize},
      {"a mask too high for its header", [](auto& m, auto&) { m[0].height = 40000; },
       Os2IconEncodeError::BadSize},
      {"16 bits per pixel", [](auto& m, auto&) { m[0].bitsPerPixel = 16; },
       Os2IconEncodeError::BadDepth},
      {"a 13-byte information header", [](auto&, auto& f) { f.infoHeaderSize = 13; },
       Os2IconEncodeError::BadHeaderForm},
      {"colours used in the first form", [](auto& m, auto&) { m[0].coloursUsed = 3; },
       Os2IconEncodeError::BadHeaderForm},
      {"a pixel missing", [](auto& m, auto&) { m[0].indices.pop_back(); },
       Os2IconEncodeError::WrongPixelCount},
      {"a mask value missing", [](auto& m, auto&) { m[0].mask.pop_back(); },
       Os2IconEncodeError::WrongPixelCount},
      {"17 colours in 4 bits", [](auto& m, auto&) { m[0].palette.push_back({}); },
       Os2IconEncodeError::PaletteTooLong},
      {"index 16 in 4 bits", [](auto& m, auto&) { m[0].indices[0] = 16; },
       Os2IconEncodeError::IndexOutsideTable},
      {"index 2 in a mono member",
       [](auto& m, auto&) {
         m[0].kind = Os2IconKind::MonoIcon;
         m[0].indices[0] = 2;
       },
       Os2IconEncodeError::IndexOutsideTable},
      {"a hot spot beyond 16 bits", [](auto& m, auto&) { m[0].hotspotX = 40000; },
       Os2IconEncodeError::BadHotspot},
      {"bits placed over the headers", [](auto& m, auto&) { m[0].bitsOffset = 10; },
       Os2IconEncodeError::BitsOverlap},
      {"bits beyond 4 GB", [](auto& m, auto&) { m[0].bitsOffset = std::size_t{1} << 32; },
       Os2IconEncodeError::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Os2IconDrawing> members{good};
    Os2IconFileForm form;
    c.spoil(members, form);
    const auto file = encodeOs2Icon(members, form);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), c.expected) << describe(file.error());
  }
}

// A member drawn anew changes its bits and nothing else: not its headers or table, not the
// other members, in either header form, also where a real file leaves gaps between its bits.
TEST(Os2IconEncoder, ReplacingAMembersBitsLeavesEveryOtherByte) {
  const std::vector<std::string> redrawn{"10.~0", "9ca.f", "~e123"};
  for (const int infoHeaderSize : {12, 40}) {
    SCOPED_TRACE(infoHeaderSize);
    std::vector<Os2IconDrawing> members{
        drawn(Os2IconKind::ColourIcon, 4, kSmallDrawing, kDisplayColours),
        drawn(Os2IconKind::ColourIcon, 24, kSmallDrawing, kDisplayColours),
        drawn(Os2IconKind::MonoIcon, 1, kTwoColourDrawing, {})};
    members[2].bitsOffset = 2000;
    const Bytes file = encodeOs2Icon(members, {true, infoHeaderSize}).value();
    const std::vector<Os2IconMember> listed = listOs2IconMembers(file).value();
    for (std::size_t k = 0; k < listed.size(); ++k) {
      SCOPED_TRACE(k);
      Os2IconDrawing again =
          drawn(members[k].kind, members[k].bitsPerPixel,
                k == 2 ? std::vector<std::string>{"10.~0", "01.10", "~0011"} : redrawn,
                k == 2 ? std::vector<PaletteColour>{} : kDisplayColours);
      const auto replaced = replaceOs2IconMemberBits(file, listed[k], again);
      ASSERT_TRUE(replaced) << describe(replaced.error());
      ASSERT_EQ(replaced->size(), file.size());
      const Os2IconMemberBits bits = locateOs2IconMemberBits(file, listed[k]).value();
      for (std::size_t i = 0; i < file.size(); ++i) {
        const bool inBits = (i >= bits.mask.offset && i < bits.mask.offset + bits.mask.size) ||
                            (i >= bits.colour.offset && i < bits.colour.offset + bits.colour.size);
        if (!inBits) {
          ASSERT_EQ((*replaced)[i], file[i]) << i;
        }
      }
      const std::vector<Os2IconMember> now = listOs2IconMembers(replaced.value()).value();
      for (std::size_t j = 0; j < now.size(); ++j) {
        const Os2IconImage image = decodeOs2IconMember(replaced.value(), now[j]).value();
        EXPECT_EQ(image.pixels, expectedPixels(j == k ? again : members[j])) << j;
      }
      // The pixels marked to keep keep their bits: all of them, and the file is as it was; one,
      // and it alone shows the old drawing.
      const std::size_t pixels = static_cast<std::size_t>(listed[k].width) * listed[k].height;
      EXPECT_EQ(
          replaceOs2IconMemberBits(file, listed[k], again, std::vector<bool>(pixels, true)).value(),
          file);
      std::vector<bool> one(pixels, false);
      one[6] = true;
      const Bytes kept = replaceOs2IconMemberBits(file, listed[k], again, one).value();
      std::vector<Rgba> expected = expectedPixels(again);
      expected[6] = expectedPixels(members[k])[6];
      EXPECT_NE(expected, expectedPixels(again));
      EXPECT_EQ(decodeOs2IconMember(kept, listOs2IconMembers(kept).value()[k]).value().pixels,
                expected);
    }
    // Another size or depth has other bits: refused.
    Os2IconDrawing wider = drawn(Os2IconKind::ColourIcon, 4, {"012345"}, kDisplayColours);
    EXPECT_EQ(replaceOs2IconMemberBits(file, listed[0], wider).error(),
              Os2IconEncodeError::OtherMember);
    EXPECT_EQ(replaceOs2IconMemberBits(file, listed[1], members[0]).error(),
              Os2IconEncodeError::OtherMember);
  }
}

}  // namespace
}  // namespace tessaly
