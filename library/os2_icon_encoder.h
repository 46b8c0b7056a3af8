#pragma once
// Encoder of OS/2 icon and pointer files: members given as pixels in, the bytes of a file out.
// No I/O, no printing; every fault comes back as a value. What it writes, os2_icon.h decodes to
// the same pixels and mask.
//
// Layout, as icon editors write their files (the file format itself is described in
// os2_icon.h):
//   A bitmap array: for every member in turn its array header, the mask's bitmap file header,
//   information header and two-entry colour table (black, white), and for colour members the
//   colour bitmap's file header, information header and colour table; each array header points
//   at the next one, the last at 0. A bare file is the one member's headers without an array
//   header. Then the bits of every member in member order: the AND/XOR mask (XOR half first,
//   then the AND half), then the colour bitmap. Every header of a member carries its hot spot.
//   The first header form has 12-byte information headers and 3-byte colour entries; the second
//   has information headers of 16 to 64 bytes (with the image size, and the colours used where
//   the header is long enough to hold them) and 4-byte colour entries.
//
// The colour bits of a pixel that is not opaque are written as 0 and the mask's XOR bit of an
// opaque colour pixel as 0, as icon editors write them, so that a transparent pixel shows the
// screen on every system.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "library/display_palette.h"
#include "library/os2_icon.h"
#include "library/picture.h"

namespace tessaly {

// One member to write.
struct Os2IconDrawing {
  Os2IconKind kind = Os2IconKind::ColourIcon;
  int width = 0;
  int height = 0;
  // Of the colour bitmap: 1, 4 or 8 (indexed, from `palette`) or 24 (true colour, from
  // `colours`). Mono members have no colour bitmap; this is ignored for them.
  int bitsPerPixel = 4;
  // Indexed depths: the colour table, padded with black to its full length (2 to the depth, or
  // `coloursUsed` entries).
  std::vector<PaletteColour> palette;
  // Indexed depths: one table index per pixel. Mono members: the XOR bit per pixel (0 black,
  // 1 white). Top row first, left to right.
  std::vector<std::uint8_t> indices;
  // 24 bits per pixel: one colour per pixel (alpha is not used; the mask says what shows).
  std::vector<Rgba> colours;
  // One per pixel, top row first; empty when every pixel is opaque.
  std::vector<Os2MaskPixel> mask;
  int hotspotX = 0;      // from the left edge
  int hotspotY = 0;      // from the bottom edge, as the file stores it
  int displayWidth = 0;  // of the array header (a bare file has none); 0 for any display
  int displayHeight = 0;
  // Second header form with information headers of 36 bytes or more: a colour table of this
  // many entries, written in the header's colours-used field. 0: the full table.
  int coloursUsed = 0;
  // Where this member's bits start; the gap from the bits before is filled with zeros. Nothing:
  // right after them. (Some files place bits at fixed offsets; tests need such files.)
  std::optional<std::size_t> bitsOffset;
};

struct Os2IconFileForm {
  bool bitmapArray = true;  // false: one member with no array header
  int infoHeaderSize = 12;  // 12 for the first header form, 16 to 64 for the second
};

enum class Os2IconEncodeError : std::uint8_t {
  NoMembers,           // nothing to write
  BareNeedsOneMember,  // a file without array headers holds exactly one member
  BadSize,             // a width or height of 0, or too large for the headers
  BadDepth,            // a colour bitmap of other than 1, 4, 8 or 24 bits per pixel
  BadHeaderForm,       // an information header size no form has, or colours used without room
  WrongPixelCount,     // indices, colours or mask not one per pixel
  PaletteTooLong,      // more colours than the depth or coloursUsed allows
  IndexOutsideTable,   // a pixel's index beyond the colour table (or above 1 in a mono member)
  BadHotspot,          // a hot spot outside the 16 bits a header holds
  BitsOverlap,         // a member's bitsOffset lies before the end of what comes before it
  TooLarge,            // the file would not fit the 32-bit offsets of its headers
  OtherMember,         // a drawing of another kind, size or depth than the member it replaces
};

// Short English text of an error, for tools that report it.
const char* describe(Os2IconEncodeError error);

// The bytes of an icon or pointer file holding `members` in that order.
Os2IconResult<std::vector<std::uint8_t>, Os2IconEncodeError> encodeOs2Icon(
    std::span<const Os2IconDrawing> members, const Os2IconFileForm& form = {});

// The file with one member's pixels drawn anew: the drawing's mask and colour bits written over
// the member's own, and every other byte of the file (headers, colour tables, the other members)
// as it was. The drawing has the member's kind, size and depth, and indexes the member's own
// colour table. The pixels `keep` marks (one per pixel, top row first; empty for none) keep the
// mask and colour bits the file has for them, so that a pixel that looks as it did keeps its
// bytes too, even where the table holds its colour twice or a transparent pixel has colour bits.
Os2IconResult<std::vector<std::uint8_t>, Os2IconEncodeError> replaceOs2IconMemberBits(
    std::span<const std::uint8_t> file, const Os2IconMember& member, const Os2IconDrawing& drawing,
    const std::vector<bool>& keep = {});

}  // namespace tessaly
