#include "library/windows_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "library/little_endian.h"
#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using tests::Bytes;

// A picture of side x side whose pixels come from a seed: indices below 2^depth, colours, and a
// mask with transparent and inverting pixels (whose colour bits are white, as in a file). The
// table has black in its middle, where transparent pixels' bits point.
WindowsIconImage randomImage(int side, int depth, unsigned seed) {
  std::mt19937 random(seed);
  WindowsIconImage image;
  image.width = image.height = side;
  image.bitsPerPixel = depth;
  const std::size_t pixels = static_cast<std::size_t>(side) * side;
  const bool indexed = depth <= 8;
  if (indexed) {
    for (int i = 0; i < (1 << depth); ++i) {
      image.palette.push_back(PaletteColour{static_cast<std::uint8_t>(random()),
                                            static_cast<std::uint8_t>(random()),
                                            static_cast<std::uint8_t>(random())});
    }
    // Transparent pixels show the screen through a black entry, inverting ones through white.
    image.palette[image.palette.size() / 2 - 1] = PaletteColour{};
    image.palette.back() = PaletteColour{255, 255, 255};
  }
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned value = random();
    Os2MaskPixel m = Os2MaskPixel::Opaque;
    if (depth != 32 && value % 7 == 0) m = Os2MaskPixel::Inverting;
    if (value % 5 == 0) m = Os2MaskPixel::Transparent;
    image.mask.push_back(m);
    if (indexed) {
      image.indices.push_back(static_cast<std::uint8_t>(
          m == Os2MaskPixel::Inverting ? image.palette.size() - 1 : value % (1u << depth)));
    } else {
      Rgba c{static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value >> 16),
             static_cast<std::uint8_t>(value >> 24), 255};
      if (m == Os2MaskPixel::Inverting) c = Rgba{255, 255, 255, 255};
      if (m == Os2MaskPixel::Transparent) c.alpha = 0;
      image.colours.push_back(c);
    }
  }
  return image;
}

// What a reader should see of an image: its colours, transparent pixels as (0,0,0,0) and
// inverting ones as opaque black.
std::vector<Rgba> expectedPixels(const WindowsIconImage& image) {
  std::vector<Rgba> out;
  for (std::size_t i = 0; i < image.mask.size(); ++i) {
    if (image.mask[i] == Os2MaskPixel::Transparent) {
      out.push_back(Rgba{});
    } else if (image.mask[i] == Os2MaskPixel::Inverting) {
      out.push_back(Rgba{0, 0, 0, 255});
    } else if (image.bitsPerPixel <= 8) {
      const PaletteColour& c = image.palette[image.indices[i]];
      out.push_back(Rgba{c.red, c.green, c.blue, 255});
    } else {
      out.push_back(image.colours[i]);
    }
  }
  return out;
}

TEST(WindowsIcon, BytesAreLaidOutAsWindowsReadsThem) {
  // 3 by 2 at 4 bits: top row opaque index 1, transparent, inverting (white, index 15); bottom
  // row index 2 three times.
  WindowsIconImage image;
  image.width = 3;
  image.height = 2;
  image.bitsPerPixel = 4;
  image.palette.assign(16, PaletteColour{});
  image.palette[1] = PaletteColour{0x10, 0x20, 0x30};
  image.palette[15] = PaletteColour{255, 255, 255};
  image.indices = {1, 0, 15, 2, 2, 2};
  image.mask = {Os2MaskPixel::Opaque, Os2MaskPixel::Transparent, Os2MaskPixel::Inverting,
                Os2MaskPixel::Opaque, Os2MaskPixel::Opaque,      Os2MaskPixel::Opaque};
  const auto file = encodeWindowsIcon({&image, 1});
  ASSERT_TRUE(file);
  const Bytes& b = file.value();
  const std::size_t bitmapSize = 40 + 16 * 4 + 2 * 4 + 2 * 4;
  ASSERT_EQ(b.size(), 6 + 16 + bitmapSize);
  EXPECT_EQ(readLe16(&b[0]), 0);  // reserved
  EXPECT_EQ(readLe16(&b[2]), 1);  // an icon
  EXPECT_EQ(readLe16(&b[4]), 1);  // one entry
  EXPECT_EQ(b[6], 3);             // width
  EXPECT_EQ(b[7], 2);             // height
  EXPECT_EQ(b[8], 16);            // colours
  EXPECT_EQ(readLe16(&b[10]), 1);
  EXPECT_EQ(readLe16(&b[12]), 4);
  EXPECT_EQ(readLe32(&b[14]), bitmapSize);
  EXPECT_EQ(readLe32(&b[18]), 22u);
  const std::uint8_t* bmp = &b[22];
  EXPECT_EQ(readLe32(bmp), 40u);
  EXPECT_EQ(readLe32(bmp + 4), 3u);
  EXPECT_EQ(readLe32(bmp + 8), 4u);  // both bitmaps
  EXPECT_EQ(readLe16(bmp + 14), 4);
  EXPECT_EQ(readLe32(bmp + 16), 0u);  // not compressed
  EXPECT_EQ(std::vector<std::uint8_t>(bmp + 44, bmp + 47), (Bytes{0x10, 0x20, 0x30}));  // entry 1
  const std::uint8_t* colour = bmp + 40 + 64;
  // Bottom row first, the leftmost pixel in the high nibble; the transparent pixel's bits are 0.
  EXPECT_EQ(Bytes(colour, colour + 8), (Bytes{0x22, 0x20, 0, 0, 0x10, 0xF0, 0, 0}));
  const std::uint8_t* mask = colour + 8;
  EXPECT_EQ(Bytes(mask, mask + 8), (Bytes{0, 0, 0, 0, 0x60, 0, 0, 0}));

  const auto read = readWindowsIcon(b);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ((*read)[0].mask, image.mask);
  EXPECT_EQ((*read)[0].picture.pixels, expectedPixels(image));
}

TEST(WindowsIcon, EveryDepthAndSizeComesBackWithItsMaskAndPngEntriesUnchanged) {
  std::vector<WindowsIconImage> images;
  unsigned seed = 1;
  for (int depth : {1, 4, 8, 24, 32}) {
    for (int side : {16, 20, 33}) images.push_back(randomImage(side, depth, seed++));
  }
  WindowsIconImage png;
  png.width = png.height = 256;
  png.png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
  images.push_back(png);
  const auto file = encodeWindowsIcon(images);
  ASSERT_TRUE(file);
  const auto read = readWindowsIcon(file.value());
  ASSERT_TRUE(read) << describe(read.error());
  ASSERT_EQ(read->size(), images.size());
  for (std::size_t i = 0; i + 1 < images.size(); ++i) {
    SCOPED_TRACE(testing::Message() << images[i].width << " at " << images[i].bitsPerPixel);
    const WindowsIconEntry& entry = (*read)[i];
    EXPECT_FALSE(entry.isPng());
    EXPECT_EQ(entry.bitsPerPixel, images[i].bitsPerPixel);
    EXPECT_EQ(entry.picture.width, images[i].width);
    EXPECT_EQ(entry.picture.pixels, expectedPixels(images[i]));
  }
  const WindowsIconEntry& last = read->back();
  EXPECT_EQ(last.width, 256);  // stored as 0
  EXPECT_EQ(Bytes(last.png.begin(), last.png.end()), png.png);
}

TEST(WindowsIcon, DamagedFilesAreErrorsAndNothingOutsideTheBytesIsRead) {
  WindowsIconImage images[] = {randomImage(16, 8, 7), randomImage(32, 32, 8)};
  const Bytes file = encodeWindowsIcon(images).value();
  // Every cut: read or refused, never beyond the bytes (the sanitizer build sees to that).
  for (std::size_t length = 0; length < file.size(); ++length) {
    const Bytes cut(file.begin(), file.begin() + static_cast<long>(length));
    EXPECT_FALSE(readWindowsIcon(cut)) << length;
  }
  struct Case {
    std::size_t at;
    std::uint32_t value;
    int bytes;
    WindowsIconError expected;
  };
  const std::size_t bmp = readLe32(&file[18]);
  const Case cases[] = {
      {0, 1, 2, WindowsIconError::NotAnIcon},             // reserved
      {2, 3, 2, WindowsIconError::NotAnIcon},             // type
      {4, 3, 2, WindowsIconError::Truncated},             // more entries than the directory
      {14, 0xFFFFFF00u, 4, WindowsIconError::Truncated},  // image size
      {18, 0xFFFFFFF0u, 4, WindowsIconError::Truncated},  // image offset
      {bmp, 12, 4, WindowsIconError::BadBitmap},          // a core header
      {bmp + 4, 0, 4, WindowsIconError::BadBitmap},       // width 0
      {bmp + 4, 300, 4, WindowsIconError::BadBitmap},     // wider than an icon can be
      {bmp + 14, 16, 2, WindowsIconError::UnsupportedDepth},
      {bmp + 16, 1, 4, WindowsIconError::UnsupportedDepth},  // run-length compressed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at << " = " << c.value);
    Bytes damaged = file;
    if (c.bytes == 2) {
      writeLe16(&damaged[c.at], static_cast<std::uint16_t>(c.value));
    } else {
      writeLe32(&damaged[c.at], c.value);
    }
    const auto read = readWindowsIcon(damaged);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.expected);
  }
  EXPECT_FALSE(startsAsWindowsIcon(Bytes{0, 0, 1, 0, 0, 0}));  // no entries
  WindowsIconImage tooLarge = randomImage(16, 24, 9);
  tooLarge.width = 257;
  EXPECT_EQ(encodeWindowsIcon({&tooLarge, 1}).error(), WindowsIconError::TooLarge);
}

// What the screen shows through a pixel whose AND bit is set is decided by the colour its bits
// select, not by the bits: ImageMagick, for one, writes transparent pixels with an index whose
// table entry is black. A transparent pixel written needs a black entry too.
TEST(WindowsIcon, AnAndBitOverBlackIsTransparentWhateverTheIndex) {
  // 2 by 1 at 4 bits, both AND bits set: index 8 (black) and index 0 (red).
  Bytes file(6 + 16 + 40 + 64 + 4 + 4, 0);
  writeLe16(&file[2], 1);
  writeLe16(&file[4], 1);
  file[6] = 2;
  file[7] = 1;
  writeLe32(&file[14], 40 + 64 + 8);
  writeLe32(&file[18], 22);
  std::uint8_t* bmp = &file[22];
  writeLe32(bmp, 40);
  writeLe32(bmp + 4, 2);
  writeLe32(bmp + 8, 2);
  writeLe16(bmp + 12, 1);
  writeLe16(bmp + 14, 4);
  bmp[40 + 2] = 255;  // entry 0: red; entry 8 stays black
  bmp[40 + 64] = 0x80;
  bmp[40 + 64 + 4] = 0xC0;
  const auto read = readWindowsIcon(file);
  ASSERT_TRUE(read) << describe(read.error());
  EXPECT_EQ((*read)[0].mask, (std::vector{Os2MaskPixel::Transparent, Os2MaskPixel::Inverting}));
  EXPECT_EQ((*read)[0].picture.pixels, (std::vector{Rgba{}, Rgba{0, 0, 0, 255}}));

  // Written: the transparent pixel's bits select the table's black entry, here 3.
  WindowsIconImage image;
  image.width = 2;
  image.height = 1;
  image.bitsPerPixel = 4;
  image.palette.assign(16, PaletteColour{0, 0, 255});
  image.palette[3] = PaletteColour{};
  image.indices = {5, 7};
  image.mask = {Os2MaskPixel::Transparent, Os2MaskPixel::Opaque};
  const auto written = encodeWindowsIcon({&image, 1});
  ASSERT_TRUE(written);
  EXPECT_EQ(written.value()[22 + 40 + 64], 0x37);
  const auto again = readWindowsIcon(written.value());
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)[0].mask, image.mask);
  // A table with room beyond its colours has black there; a full one without black cannot show
  // a transparent pixel.
  EXPECT_EQ(transparentIndex(image.palette, 4), 3);
  EXPECT_EQ(transparentIndex(std::vector<PaletteColour>(15, PaletteColour{0, 0, 255}), 4), 15);
  image.palette[3] = PaletteColour{1, 1, 1};
  EXPECT_EQ(transparentIndex(image.palette, 4), std::nullopt);
  EXPECT_EQ(encodeWindowsIcon({&image, 1}).error(), WindowsIconError::BadBitmap);
}

// A few bytes must not make a reader decode gigabytes: entries may share one image, so the
// pixels of all entries together are capped (a PNG entry counts as its header's size).
TEST(WindowsIcon, EntriesTogetherHoldAtMostTheCapOfPixels) {
  WindowsIconImage image = randomImage(256, 1, 3);
  const Bytes one = encodeWindowsIcon({&image, 1}).value();
  const std::size_t fit = kMaxWindowsIconPixels / (256 * 256);
  for (const std::size_t count : {fit, fit + 1}) {
    SCOPED_TRACE(count);
    Bytes file(6 + 16 * count, 0);
    writeLe16(&file[2], 1);
    writeLe16(&file[4], static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
      std::copy(one.begin() + 6, one.begin() + 22, file.begin() + 6 + 16 * i);
      writeLe32(&file[6 + 16 * i + 12], static_cast<std::uint32_t>(file.size()));
    }
    file.insert(file.end(), one.begin() + 22, one.end());
    const auto read = readWindowsIcon(file);
    if (count == fit) {
      ASSERT_TRUE(read) << describe(read.error());
      EXPECT_EQ(read->size(), fit);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), WindowsIconError::TooManyPixels);
    }
  }
  // A PNG entry of a 2048-pixel picture (as many pixels as the cap), shared by two entries.
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int side = 0; side < 2; ++side) {
    for (const std::uint8_t b : {0, 0, 0x08, 0}) png.push_back(b);
  }
  png.resize(33, 0);
  std::vector<WindowsIconImage> entries(2);
  for (WindowsIconImage& entry : entries) {
    entry.width = entry.height = 256;
    entry.png = png;
  }
  EXPECT_EQ(readWindowsIcon(encodeWindowsIcon(entries).value()).error(),
            WindowsIconError::TooManyPixels);
  entries.pop_back();
  EXPECT_TRUE(readWindowsIcon(encodeWindowsIcon(entries).value()));
}

}  // namespace
}  // namespace tessaly
