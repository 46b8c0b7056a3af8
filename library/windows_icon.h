#pragma once
// Windows icon files (".ico"), written and read: bytes in, bytes out. The container and its
// bitmaps are small enough to do here; PNG entries travel as their bytes, which the caller
// encodes and decodes (libpng, in converter/). Nothing outside the given bytes is ever read, and
// every length is checked before it is used.
//
// File layout (all integers little-endian, no padding):
//
//   header (6): reserved 0 (2), type (2: 1 icon, 2 cursor), number of entries (2)
//   one directory entry (16) per image: width (1), height (1; 0 means 256), colours in the
//     table (1; 0 for none or 256), reserved (1), planes (2; cursors: hot spot x), bits per
//     pixel (2; cursors: hot spot y), bytes of the image (4), offset of the image from the start
//     of the file (4)
//   the images, each either a PNG file (starting with its 8-byte signature) or a bitmap without
//     its file header: an information header of 40 bytes or more (size, width, height twice the
//     picture's, planes, bits per pixel, compression 0, ...), the colour table (4-byte entries
//     blue, green, red, unused; 2 to the depth entries, or the count the header gives), the
//     colour bits, then the 1-bit AND mask (1: the screen shows through). Rows are stored bottom
//     row first, padded to a multiple of 4 bytes; within a byte the leftmost pixel is in the
//     highest bits.
//
// How a pixel of a bitmap shows: at 32 bits per pixel by its alpha (the mask is ignored unless
// every alpha is 0); at other depths AND 0 shows the colour, AND 1 with a black colour (whatever
// index selects it) is transparent, and AND 1 with any other colour inverts the screen (given
// as opaque black, as the OS/2 decoder gives it, with the mask saying so).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "library/display_palette.h"
#include "library/os2_icon.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly {

// The largest side an entry of a Windows icon can have.
inline constexpr int kMaxWindowsIconSide = 256;

// The most pixels the entries of one file may hold together (a PNG entry counted by the size its
// header gives): 64 entries of 256 x 256, where a full set of sizes up to 256 at three depths
// is about 220,000 pixels. Entries may share one image, so a few kilobytes of directory could
// otherwise ask for gigabytes of pictures.
inline constexpr std::size_t kMaxWindowsIconPixels = std::size_t{64} * 256 * 256;

enum class WindowsIconError : std::uint8_t {
  NotAnIcon,         // no icon header (reserved 0, type 1 or 2, at least one entry)
  Truncated,         // the directory or an image does not lie wholly inside the bytes
  BadBitmap,         // an information header of no known size, or sides of 0 or above 256
  UnsupportedDepth,  // bits per pixel other than 1, 4, 8, 24 and 32, or compressed bits
  TooLarge,          // an entry to write of a side above 256, or more than 65535 entries
  TooManyPixels,     // the entries together hold more than kMaxWindowsIconPixels
};

const char* describe(WindowsIconError error);

// One image to write, as a bitmap with its mask or as the bytes of a PNG.
struct WindowsIconImage {
  int width = 0;  // 1 to 256
  int height = 0;
  // Bitmap entries: 1, 4 or 8 bits per pixel (indexed, from `palette`), 24 or 32 (from
  // `colours`; 32 keeps the alpha, which must be 0 or 255 where the mask is used).
  int bitsPerPixel = 32;
  std::vector<PaletteColour> palette;  // indexed depths: at most 2 to the depth entries
  std::vector<std::uint8_t> indices;   // indexed depths: one per pixel, top row first
  std::vector<Rgba> colours;           // 24 and 32 bits: one per pixel, top row first
  // One per pixel, top row first (empty: all opaque). Transparent and inverting pixels set the
  // AND bit; an inverting pixel's colour must then be white, as it is in the file.
  std::vector<Os2MaskPixel> mask;
  // A PNG entry: the file's bytes, of width x height pixels (the other fields are not used).
  std::vector<std::uint8_t> png;
};

// The table entry a transparent pixel of an indexed image selects: the first black one, entries
// past the palette being black; nothing when a full table has no black. The screen shows
// through a pixel whose AND bit is set XORed with the colour its bits select, so only black
// leaves it unchanged.
std::optional<std::uint8_t> transparentIndex(std::span<const PaletteColour> palette, int depth);

// The bytes of an icon file with one entry per image, in the order given. An indexed image with
// transparent pixels needs a table entry for them (transparentIndex).
Result<std::vector<std::uint8_t>, WindowsIconError> encodeWindowsIcon(
    std::span<const WindowsIconImage> images);

// One entry of a file that was read.
struct WindowsIconEntry {
  int width = 0;  // from the directory (0 read as 256)
  int height = 0;
  int bitsPerPixel = 0;               // from the directory (PNG entries may say 0)
  std::span<const std::uint8_t> png;  // a PNG entry: its bytes, views of the file
  Picture picture;                    // a bitmap entry: its pixels
  std::vector<Os2MaskPixel> mask;     // a bitmap entry: what its mask makes of each pixel
  bool isPng() const { return !png.empty(); }
};

// True when the bytes start as a Windows icon or cursor file (the six-byte header).
bool startsAsWindowsIcon(std::span<const std::uint8_t> file);

// Every entry in directory order; the first damaged one ends the reading with its error.
Result<std::vector<WindowsIconEntry>, WindowsIconError> readWindowsIcon(
    std::span<const std::uint8_t> file);

}  // namespace tessaly
