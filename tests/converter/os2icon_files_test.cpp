// os2icon end to end on real files: pictures to icons and back, every real icon of the test
// data through PNG, PNGs of every form and damaged ones, and contact sheets. Every PNG written is
// checked by pngcheck, and pictures are read back by ImageMagick where the reader is under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "converter/contact_sheet.h"
#include "converter/icon_pictures.h"
#include "converter/text_drawing.h"
#include "library/display_palette.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "library/picture_scaling.h"
#include "tests/converter/converter_test_support.h"
#include "tests/support/test_libraries.h"

namespace tessaly::converter::test_support {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPngcheck = "/usr/bin/pngcheck";
constexpr const char* kConvert = "/usr/bin/convert";

// pngcheck's verdict on a PNG os2icon wrote.
void expectValidPng(const Scratch& scratch, const fs::path& png) {
  ASSERT_TRUE(fs::exists(kPngcheck)) << "pngcheck is missing (Debian: pngcheck)";
  const RunOutput check = runProgram({{kPngcheck, png.string()}, scratch.path()});
  EXPECT_EQ(check.status, 0) << png << ": " << check.out << check.err;
}

// The pixels of a picture as ImageMagick reads them.
std::vector<Rgba> pixelsByImageMagick(const Scratch& scratch, const fs::path& picture) {
  const fs::path raw = scratch / "pixels.rgba";
  const RunOutput run = runProgram(
      {{kConvert, picture.string(), "-depth", "8", "rgba:" + raw.string()}, scratch.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  const Bytes bytes = bytesOf(raw);
  std::vector<Rgba> pixels;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    pixels.push_back(Rgba{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
  }
  for (Rgba& p : pixels) {
    if (p.alpha == 0) p = Rgba{};
  }
  return pixels;
}

Rgba opaque(const PaletteColour& c) { return Rgba{c.red, c.green, c.blue, 255}; }

// A drawing with a transparent corner and random pixels: either any colour, or one of the
// 16-colour palette's.
Picture randomPicture(int side, bool paletteOnly, unsigned seed) {
  std::mt19937 random(seed);
  return pictureOf(side, side, [&](int x, int y) {
    if (x + y < side / 3) return Rgba{};
    const auto value = random();
    if (paletteOnly) return opaque(DisplayPalette[value % 16]);
    return Rgba{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), 255};
  });
}

Picture enlarged(const Picture& p, int factor) {
  return pictureOf(p.width * factor, p.height * factor,
                   [&](int x, int y) { return p.at(x / factor, y / factor); });
}

TEST(Os2IconRoundTrip, PicturesComeBackExactlyWhereTheDepthAllows) {
  const Picture trueColour = randomPicture(32, false, 1);
  const Picture palette32 = randomPicture(32, true, 2);
  const Picture palette16 = randomPicture(16, true, 3);
  struct Case {
    const char* name;
    Picture input;
    int side;                 // of the members compared
    std::vector<int> depths;  // whose pictures must equal `expected`
    Picture expected;
  };
  const Case cases[] = {
      {"true colour", trueColour, 32, {24}, trueColour},
      {"16-colour palette colours", palette32, 32, {4, 8, 24}, palette32},
      {"16 pixels, at its own size", palette16, 16, {4, 8, 24}, palette16},
      {"16 pixels doubled: pixel art stays sharp",
       palette16,
       32,
       {4, 8, 24},
       enlarged(palette16, 2)},
      {"a doubled drawing halved comes back", enlarged(palette32, 2), 32, {4, 8, 24}, palette32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    writeBytes(scratch / "in.png", pngBytes(c.input));
    const RunOutput made = runOs2Icon(scratch, {"frompng", "in.png", "-o", "out.ico"});
    ASSERT_EQ(made.status, 0) << made.err;
    const Bytes icon = bytesOf(scratch / "out.ico");
    const auto members = listOs2IconMembers(icon);
    ASSERT_TRUE(members);
    // The first member is the one every system shows exactly.
    EXPECT_EQ((*members)[0].width, 32);
    EXPECT_EQ((*members)[0].bitsPerPixel, 4);
    EXPECT_FALSE((*members)[0].wideHeaders);
    std::vector<int> seen;
    for (const Os2IconMember& m : *members) {
      if (m.width != c.side) continue;
      if (std::find(c.depths.begin(), c.depths.end(), m.bitsPerPixel) == c.depths.end()) continue;
      seen.push_back(m.bitsPerPixel);
      EXPECT_EQ(shown(memberPicture(icon, m)), shown(c.expected)) << m.bitsPerPixel << " bits";
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, c.depths);

    // And out again as PNG: the deepest member of that size.
    const RunOutput back = runOs2Icon(
        scratch, {"topng", "out.ico", "--size", std::to_string(c.side), "-o", "back.png"});
    ASSERT_EQ(back.status, 0) << back.err;
    expectValidPng(scratch, scratch / "back.png");
    EXPECT_EQ(pixelsByImageMagick(scratch, scratch / "back.png"), shown(c.expected));
  }
}

TEST(Os2IconRoundTrip, EveryRealIconComesBackThroughPng) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(TESSALY_OS2_ICONS_DIR)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".ico" && extension != ".ICO")) continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    Scratch scratch;
    fs::copy_file(entry.path(), scratch / "icon.ico");
    const RunOutput first = runOs2Icon(scratch, {"topng", "icon.ico"});
    ASSERT_EQ(first.status, 0) << first.err;
    expectValidPng(scratch, scratch / "icon.png");
    const Picture picture = readPicture(scratch / "icon.png");
    ASSERT_GT(picture.width, 0);
    // The member a desktop shows at 32 pixels, as the decoder picks it.
    const Bytes original = bytesOf(entry.path());
    const std::vector<Os2IconMember> members = listOs2IconMembers(original).value();
    EXPECT_EQ(shown(picture), shown(memberPicture(original, *shownOs2IconMember(members, 32))));

    ASSERT_EQ(runOs2Icon(scratch, {"frompng", "icon.png", "-o", "again.ico"}).status, 0);
    const RunOutput second = runOs2Icon(
        scratch,
        {"topng", "again.ico", "--size", std::to_string(picture.width), "-o", "again.png"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(shown(readPicture(scratch / "again.png")), shown(picture));
  }
  EXPECT_GT(files, 30);
}

// A CRC of the PNG chunks, so that a patched chunk is still a well-formed one.
std::uint32_t pngChunkCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void setBig32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The 16-colour member is what 16-colour screens and glyphbox's console show: a saturated colour
// keeps its family of hues there, a grey stays grey, and the palette's own colours stay exact.
TEST(Os2IconFromPng, SixteenColoursKeepTheHue) {
  struct Band {
    Rgba colour;
    std::vector<PaletteColour> allowed;
  };
  const PaletteColour blue{0, 0, 0x80}, lightBlue{0, 0, 0xFF}, green{0, 0x80, 0},
      lightGreen{0, 0xFF, 0}, red{0x80, 0, 0}, lightRed{0xFF, 0, 0}, brown{0x80, 0x80, 0},
      grey{0x80, 0x80, 0x80}, lightGrey{0xCC, 0xCC, 0xCC}, yellow{0xFF, 0xFF, 0};
  const std::vector<Band> bands{
      {{70, 110, 200, 255}, {blue, lightBlue}},    // a blue folder
      {{100, 150, 230, 255}, {blue, lightBlue}},   // sky
      {{60, 140, 60, 255}, {green, lightGreen}},   // grass
      {{100, 170, 60, 255}, {green, lightGreen}},  // a leaf
      {{150, 90, 40, 255}, {red, brown}},          // wood
      {{240, 140, 30, 255}, {lightRed, yellow, brown}},
      {{120, 120, 120, 255}, {grey}},
      {{190, 190, 190, 255}, {lightGrey}},
  };
  Scratch scratch;
  const int side = 32;
  const Picture picture = pictureOf(side, side, [&](int, int y) {
    return bands[static_cast<std::size_t>(y) * bands.size() / side].colour;
  });
  writeBytes(scratch / "bands.png", pngBytes(picture));
  ASSERT_EQ(runOs2Icon(scratch, {"frompng", "bands.png", "-o", "bands.ico"}).status, 0);
  const Bytes icon = bytesOf(scratch / "bands.ico");
  const Os2IconMember first = listOs2IconMembers(icon).value().at(0);
  ASSERT_EQ(first.bitsPerPixel, 4);
  const Picture shown16 = memberPicture(icon, first);
  for (int y = 0; y < side; ++y) {
    const Band& band = bands[static_cast<std::size_t>(y) * bands.size() / side];
    const Rgba& got = shown16.at(side / 2, y);
    const PaletteColour colour{got.red, got.green, got.blue};
    EXPECT_NE(std::find(band.allowed.begin(), band.allowed.end(), colour), band.allowed.end())
        << "row " << y << ": " << int(band.colour.red) << "," << int(band.colour.green) << ","
        << int(band.colour.blue) << " became " << int(got.red) << "," << int(got.green) << ","
        << int(got.blue);
  }

  // Drawn in the palette's colours only: every pixel exactly as drawn, with or without --dither.
  const Picture exact = randomPicture(side, true, 7);
  writeBytes(scratch / "exact.png", pngBytes(exact));
  for (const bool dither : {false, true}) {
    std::vector<std::string> args{"frompng", "exact.png", "-o", "exact.ico"};
    if (dither) args.push_back("--dither");
    ASSERT_EQ(runOs2Icon(scratch, args).status, 0);
    const Bytes made = bytesOf(scratch / "exact.ico");
    EXPECT_EQ(shown(memberPicture(made, listOs2IconMembers(made).value().at(0))), shown(exact));
  }
}

TEST(Os2IconPng, EveryFormOfPngIsReadAndDamagedOnesAreRefused) {
  ASSERT_TRUE(fs::exists(kConvert)) << "ImageMagick is missing (Debian: imagemagick)";
  Scratch scratch;
  const Picture base = pictureOf(32, 32, [](int x, int y) {
    if (x < 4) return Rgba{};
    return Rgba{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8),
                static_cast<std::uint8_t>(128 + x), 255};
  });
  writeBytes(scratch / "base.png", pngBytes(base));

  // Valid PNGs of other forms, made by ImageMagick: their 32-pixel true-colour member holds what
  // ImageMagick itself reads from them.
  const std::vector<std::pair<const char*, std::vector<std::string>>> forms = {
      {"16 bits a channel", {"-depth", "16", "PNG64:sixteen.png"}},
      {"grey", {"-colorspace", "Gray", "PNG24:grey.png"}},
      {"grey with alpha", {"-colorspace", "Gray", "PNG32:greyalpha.png"}},
      {"palette with transparency", {"-colors", "64", "PNG8:palette.png"}},
      {"interlaced", {"-interlace", "PNG", "PNG32:interlaced.png"}},
  };
  for (const auto& [name, args] : forms) {
    SCOPED_TRACE(name);
    std::vector<std::string> argv{kConvert, "base.png"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(runProgram({argv, scratch.path()}).status, 0);
    const std::string file = args.back().substr(args.back().find(':') + 1);
    const RunOutput made = runOs2Icon(scratch, {"frompng", file, "-o", "form.ico"});
    ASSERT_EQ(made.status, 0) << made.err;
    const Bytes icon = bytesOf(scratch / "form.ico");
    const std::vector<Os2IconMember> members = listOs2IconMembers(icon).value();
    const Os2IconMember* deepest = shownOs2IconMember(members, 32);
    ASSERT_EQ(deepest->bitsPerPixel, 24);
    EXPECT_EQ(shown(memberPicture(icon, *deepest)), pixelsByImageMagick(scratch, scratch / file));
  }

  const Bytes good = bytesOf(scratch / "base.png");
  Bytes huge = good;  // the header chunk says 100000 x 100000, its CRC made right
  setBig32(huge, 16, 100000);
  setBig32(huge, 20, 100000);
  setBig32(huge, 29, pngChunkCrc(huge.data() + 12, 17));
  Bytes badCrc = good;
  badCrc[good.size() - 20] ^= 0x55;  // inside the last data chunk
  struct Bad {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  const Bad bad[] = {
      {"empty", {}, "not a PNG"},
      {"garbage", Bytes(300, 0x41), "not a PNG"},
      {"cut in half", Bytes(good.begin(), good.begin() + good.size() / 2), "a damaged PNG"},
      {"a damaged data chunk", badCrc, "a damaged PNG"},
      {"100000 x 100000", huge, "a picture of 100000x100000 pixels, larger than the 4096x4096"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    writeBytes(scratch / "bad.png", b.bytes);
    const RunOutput run = runOs2Icon(scratch, {"frompng", "base.png", "bad.png", "-o", "bad.ico"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("os2icon: bad.png: ") + b.message), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("os2icon: bad.ico is not written"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(scratch / "bad.ico"));
  }
}

TEST(Os2IconPng, DamagedIconsAreReportedNotConverted) {
  Scratch scratch;
  const Bytes env = bytesOf(fs::path(TESSALY_OS2_ICONS_DIR) / "fm2/env.ico");
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  const Case cases[] = {
      {"not an icon", Bytes(100, 'x'), "not an icon (not an OS/2 icon or pointer file)"},
      {"cut after its headers", Bytes(env.begin(), env.begin() + 400),
       "not an icon (a header or bitmap lies outside the file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(scratch / "bad.ico", c.bytes);
    const RunOutput run = runOs2Icon(scratch, {"topng", "bad.ico"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("os2icon: bad.ico: ") + c.message), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(scratch / "bad.png"));
  }
  // A file cut inside a later member still gives the members before it, and says it is cut.
  writeBytes(scratch / "cut.ico", Bytes(env.begin(), env.end() - 100));
  const RunOutput run = runOs2Icon(scratch, {"topng", "cut.ico"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("os2icon: cut.ico: not sound: at byte "), std::string::npos) << run.err;
  expectValidPng(scratch, scratch / "cut.png");
}

// What a sheet's cell should show: the icon on the sheet's ground, each pixel scale x scale.
Picture expectedCell(const Bytes& icon, int side, int scale) {
  const auto cell = sheetPicture(icon, side);
  EXPECT_TRUE(cell) << cell.error();
  if (!cell) return Picture{};
  const Picture& picture = cell->picture;
  const std::vector<bool>& inverting = cell->inverting;
  return pictureOf(side * scale, side * scale, [&](int x, int y) {
    const std::size_t at = static_cast<std::size_t>(y / scale) * side + x / scale;
    const Rgba& p = picture.pixels[at];
    const Rgba& bg = kSheetBackground;
    if (!inverting.empty() && inverting[at]) {
      return Rgba{static_cast<std::uint8_t>(255 - bg.red),
                  static_cast<std::uint8_t>(255 - bg.green),
                  static_cast<std::uint8_t>(255 - bg.blue), 255};
    }
    const auto mix = [&p](std::uint8_t top, std::uint8_t below) {
      return static_cast<std::uint8_t>((top * p.alpha + below * (255 - p.alpha) + 127) / 255);
    };
    return Rgba{mix(p.red, bg.red), mix(p.green, bg.green), mix(p.blue, bg.blue), 255};
  });
}

TEST(Os2IconSheet, EachIconIsAtItsCellWithItsName) {
  Scratch scratch;
  std::vector<std::string> samples{"arrow", "disk", "folder", "globe", "star"};
  std::vector<std::string> glyphboxArgs{"lib"};
  for (const std::string& s : samples) {
    scratch.sampleIcon(s, s + ".ico");
    glyphboxArgs.push_back(s + ".ico");
  }
  ASSERT_EQ(desktop::testing::runGlyphbox(scratch, glyphboxArgs).status, 0);
  // A real icon of 40 pixels only in 24 bits joins as a file of its own.
  fs::copy_file(fs::path(TESSALY_OS2_ICONS_DIR) / "sysload/unknown.ico", scratch / "unknown.ico");

  struct Case {
    int side;
    int scale;
    int columns;
  };
  for (const Case c : {Case{32, 2, 4}, Case{40, 1, 0}, Case{64, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << c.side << " pixels, scale " << c.scale);
    std::vector<std::string> args{"sheet",
                                  "lib.qrx",
                                  "unknown.ico",
                                  "-o",
                                  "sheet.png",
                                  "--size",
                                  std::to_string(c.side),
                                  "--scale",
                                  std::to_string(c.scale)};
    if (c.columns != 0) {
      args.push_back("--columns");
      args.push_back(std::to_string(c.columns));
    }
    const RunOutput run = runOs2Icon(scratch, args);
    ASSERT_EQ(run.status, 0) << run.err;
    expectValidPng(scratch, scratch / "sheet.png");
    const Picture sheet = readPicture(scratch / "sheet.png");

    auto drawer = TextDrawer::open(kSheetFontSize * c.scale);
    ASSERT_TRUE(drawer) << drawer.error();
    TextDrawer& text = *drawer.value();
    SheetOptions options;
    options.side = c.side;
    options.scale = c.scale;
    options.columns = c.columns;
    const SheetLayout layout = layoutSheet(samples.size() + 1, options, text.lineHeight());
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);
    EXPECT_EQ(runOs2Icon(scratch, {"info", "sheet.png"}).status, 1);  // a PNG is no icon

    // The library's entries in its order, then the file.
    const Bytes library = bytesOf(scratch / "lib.qrx");
    std::vector<Bytes> icons;
    for (const RecordView& r : readLibraryContents(library).records) {
      icons.push_back(expandIcon(r.packedData, static_cast<std::size_t>(r.fields.iconSize)).bytes);
    }
    icons.push_back(bytesOf(scratch / "unknown.ico"));
    for (std::size_t i = 0; i < icons.size(); ++i) {
      SCOPED_TRACE(i);
      const Picture expected = expectedCell(icons[i], c.side, c.scale);
      Picture cell = pictureOf(expected.width, expected.height, [&](int x, int y) {
        return sheet.at(layout.iconLeft(i) + x, layout.iconTop(i) + y);
      });
      EXPECT_EQ(cell.pixels, expected.pixels);
      // The name: dark text under the icon, within its cell.
      int dark = 0;
      const int below = layout.iconTop(i) + c.side * c.scale;
      for (int y = below; y < below + text.lineHeight(); ++y) {
        for (int x = layout.iconLeft(i) - 28 * c.scale;
             x < layout.iconLeft(i) + (c.side + 28) * c.scale; ++x) {
          if (sheet.at(x, y).red < 0x80) ++dark;
        }
      }
      EXPECT_GT(dark, 10 * c.scale);
    }
  }
}

// A Hebrew name on a sheet reads from the right: it shows exactly as its letters written in
// the opposite order and forced left to right (by the invisible LRO ... PDF) show.
TEST(Os2IconSheet, RightToLeftNamesReadFromTheRight) {
  Scratch scratch;
  const Bytes disk = bytesOf(scratch.sampleIcon("disk", "disk.ico"));
  writeBytes(
      scratch / "lib.qrx",
      tests::libraryBytes("lib", {{"\xD7\xA2\xD7\x91\xD7\xA8", disk},
                                  {"\xE2\x80\xAD\xD7\xA8\xD7\x91\xD7\xA2\xE2\x80\xAC", disk}}));
  const RunOutput run = runOs2Icon(scratch, {"sheet", "lib.qrx", "-o", "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Picture sheet = readPicture(scratch / "sheet.png");
  auto drawer = TextDrawer::open(kSheetFontSize);
  ASSERT_TRUE(drawer) << drawer.error();
  const SheetLayout layout = layoutSheet(2, SheetOptions{}, drawer.value()->lineHeight());
  const int top = layout.iconTop(0) + layout.side;
  const auto band = [&](std::size_t i) {
    const int left = layout.margin + static_cast<int>(i) * layout.cellWidth;
    return pictureOf(layout.cellWidth, drawer.value()->lineHeight() + 8,
                     [&](int x, int y) { return sheet.at(left + x, top + y); });
  };
  const Picture first = band(0);
  EXPECT_EQ(first.pixels, band(1).pixels);
  EXPECT_TRUE(std::any_of(first.pixels.begin(), first.pixels.end(), [](const Rgba& p) {
    return p.red < 0x80;
  })) << "the name is drawn";
}

TEST(Os2IconSheet, DamagedEntriesGetACrossAndAMessage) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  ASSERT_EQ(desktop::testing::runGlyphbox(scratch, {"lib", "disk.ico"}).status, 0);
  Bytes library = bytesOf(scratch / "lib.qrx");
  // The first code of the packed data made one that no packer writes: a reference to entry 1.
  const std::size_t packed = LibraryHeader::kSize + EntryFields::kSize + 4;
  library[packed] = 0x80;
  library[packed + 1] = 0x80;
  writeBytes(scratch / "lib.qrx", library);
  const RunOutput run = runOs2Icon(scratch, {"sheet", "lib.qrx", "-o", "sheet.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find("os2icon: sheet.png: shows no picture for disk: the packed icon is damaged"),
      std::string::npos)
      << run.err;
  expectValidPng(scratch, scratch / "sheet.png");
  EXPECT_NE(
      runOs2Icon(scratch, {"info", "lib.qrx"}).out.find("  not sound: the packed icon is damaged"),
      std::string::npos);
}

}  // namespace
}  // namespace tessaly::converter::test_support
