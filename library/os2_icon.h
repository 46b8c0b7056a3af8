#pragma once
// Decoder of OS/2 icon and pointer files: bytes in, an RGBA picture out. No I/O, no printing;
// every failure comes back as a value, and nothing outside the given bytes is ever read.
//
// File layout (all integers little-endian, no padding):
//
//   A file is either a bitmap array or one bare icon. A bitmap array is a chain of array headers
//   "BA": type (2), header size (4), offset of the next array header from the start of the file
//   (4; 0 ends the chain), display width (2) and height (2; 0 means any display); each array
//   header is followed directly by one member. A bare file is a single member at offset 0.
//
//   A member starts with a bitmap file header: type (2: "CI" colour icon, "IC" mono icon,
//   "CP" colour pointer, "PT" mono pointer), size (4), hotspot x (2) and y (2), offset of the
//   bitmap bits from the start of the file (4); then an information header whose first field is
//   its own size:
//     12 bytes:        size (4), width (2), height (2), planes (2), bits per pixel (2);
//                      colour table entries are 3 bytes (blue, green, red).
//     16 to 64 bytes:  size (4), width (4), height (4), planes (2), bits per pixel (2),
//                      compression (4), image size (4), x and y resolution (4+4),
//                      colours used (4), ... ; colour table entries are 4 bytes
//                      (blue, green, red, unused). Only the fields the size covers are present.
//   The first bitmap of every member is the 1-bit AND/XOR mask, twice the picture's height: its
//   lower half (the first rows stored) is the XOR mask, its upper half the AND mask. Its colour
//   table (2 entries) is followed, in colour members only, by a second bitmap file header and
//   information header with the colour bitmap of 1, 4, 8 or 24 bits per pixel and its table.
//   Rows are stored bottom row first, each padded to a multiple of 4 bytes; within a byte the
//   leftmost pixel is in the highest bits.
//
// How a pixel shows, from its AND and XOR bits:
//   AND 0:          colour members show the colour bitmap's pixel; mono members black (XOR 0)
//                   or white (XOR 1).
//   AND 1, XOR 0:   transparent (alpha 0).
//   AND 1, XOR 1:   the screen below is inverted; an RGBA picture cannot say that, so it is
//                   given as opaque black, which keeps inverting shapes (text cursors) visible.
//                   The decoded image's mask says which pixels invert, for callers that can
//                   show it (or write it again).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "library/display_palette.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly {

enum class Os2IconKind : std::uint8_t {
  ColourIcon,     // "CI"
  MonoIcon,       // "IC"
  ColourPointer,  // "CP"
  MonoPointer,    // "PT"
};

enum class Os2IconError : std::uint8_t {
  NotAnIcon,         // neither a bitmap array nor one of the four member types
  Truncated,         // a header, colour table or bitmap does not lie wholly inside the bytes
  BadHeader,         // an information header of a size no form has, or a zero width or height
  UnsupportedDepth,  // bits per pixel other than 1, 4, 8, 24 (the mask must be 1)
  Compressed,        // compressed bitmap bits; icons are stored uncompressed
  NoMember,          // a bitmap array without a single decodable icon or pointer member
  BrokenChain,       // an array header's next offset points backwards or at no array header
};

// Short English text of an error, for tools that report it.
const char* describe(Os2IconError error);

// A value or an error, so that a caller cannot take a picture that was not decoded.
template <typename T, typename E = Os2IconError>
using Os2IconResult = Result<T, E>;

// One icon or pointer of a file, as its headers describe it. Every member that listing returns
// has its headers, colour tables and bits inside the file, so decoding it cannot fail.
struct Os2IconMember {
  Os2IconKind kind = Os2IconKind::ColourIcon;
  std::size_t offset = 0;  // of the member's first bitmap file header
  int width = 0;           // of the picture (the mask is twice as high)
  int height = 0;
  int bitsPerPixel = 1;      // of the colour bitmap; 1 for mono members
  bool wideHeaders = false;  // information headers of 16 to 64 bytes (4-byte colour entries)
  int hotspotX = 0;          // as stored: from the left edge
  int hotspotY = 0;          // as stored: from the bottom edge
  int displayWidth = 0;      // from the array header; 0 for any display and in bare files
  int displayHeight = 0;

  bool hasColourBitmap() const {
    return kind == Os2IconKind::ColourIcon || kind == Os2IconKind::ColourPointer;
  }
};

// What the AND/XOR mask makes of one pixel.
enum class Os2MaskPixel : std::uint8_t {
  Opaque,       // AND 0: the pixel's colour
  Transparent,  // AND 1, XOR 0: the screen shows through
  Inverting,    // AND 1, XOR 1: the screen below is inverted
};

// A decoded member. The decoder's alpha is only ever 0 or 255.
struct Os2IconImage : Picture {
  Os2IconMember member;                // the member the picture came from
  std::vector<Os2MaskPixel> mask;      // one per pixel, top row first, as `pixels`
  std::vector<PaletteColour> palette;  // the colour table; empty at 24 bits and in mono members
};

// Something wrong in a file: what, and the byte offset of the header, field, table or bits
// where it was found.
struct Os2IconProblem {
  std::size_t offset = 0;
  Os2IconError error = Os2IconError::NotAnIcon;
  friend bool operator==(const Os2IconProblem&, const Os2IconProblem&) = default;
};

// Everything a reader finds in a file: the members it can decode, and every fault on the way.
// A file is sound when it has members and no problems.
struct Os2IconScan {
  bool bitmapArray = false;  // a chain of array headers, rather than one bare member
  std::vector<Os2IconMember> members;
  std::vector<Os2IconProblem> problems;

  bool sound() const { return !members.empty() && problems.empty(); }
};

// Reads every array header and member, never stopping at a damaged member; the chain is followed
// only forwards, so a looping chain ends (with a BrokenChain problem).
Os2IconScan scanOs2Icon(std::span<const std::uint8_t> file);

// The bytes a reader must see before it can tell an OS/2 icon by its start.
inline constexpr std::size_t kOs2IconSignatureBytes = 32;

// True when the bytes (the first kOs2IconSignatureBytes of a file, or more) start as an OS/2 icon,
// pointer or bitmap array of icons: a member type at 0, or "BA" and a member type at 14, whose
// information header has the size of one of the two header forms. Two letters alone are not
// enough: text can start with them. Callers that sniff a file before reading it whole use this;
// what the file holds only decoding says.
bool startsAsOs2Icon(std::span<const std::uint8_t> start);

// What a caller wants when a file holds several members.
struct Os2IconRequest {
  int width = 32;
  int height = 32;
  // Among members of the same size, the depth closest to this one wins (the deeper on a tie).
  // A 16-colour screen asks for 4, where the members drawn for it need no colour matching.
  int bitsPerPixel = 24;
};

// Every member of a bitmap array in chain order, or the one member of a bare file. Members whose
// headers or bits lie outside the bytes are left out; a file with none gives its first problem.
Os2IconResult<std::vector<Os2IconMember>> listOs2IconMembers(std::span<const std::uint8_t> file);

// The member a caller should show: colour members before mono ones, then the size closest to the
// request (sum of the width and height differences), then the depth as the request says, then
// members for any display before device-specific ones, then chain order. nullptr for no members.
const Os2IconMember* chooseOs2IconMember(std::span<const Os2IconMember> members,
                                         const Os2IconRequest& request);

// The side of the icons a desktop shows on a standard screen: the system icon size.
inline constexpr int kDesktopIconSide = 32;

// The member a desktop shows for an icon at side x side pixels: the choice above for a
// true-colour screen (colour before mono, the closest size, the deepest, one for any display).
// os2icon's pictures and sheets, the thumbnails, the image viewers' plug-ins, the platform's
// pointers and the desktop's icon views all show this one. nullptr for no members.
const Os2IconMember* shownOs2IconMember(std::span<const Os2IconMember> members,
                                        int side = kDesktopIconSide);

// Where a member's bits lie in the file: its mask (the XOR half, then the AND half) and, for a
// colour member, its colour bitmap; and the size of its information headers, which says the
// header form. Nothing else of the file belongs to the pixels alone.
struct Os2IconByteRange {
  std::size_t offset = 0;
  std::size_t size = 0;
};
struct Os2IconMemberBits {
  std::size_t infoHeaderSize = 12;
  Os2IconByteRange mask;
  Os2IconByteRange colour;  // size 0 for mono members
};
Os2IconResult<Os2IconMemberBits> locateOs2IconMemberBits(std::span<const std::uint8_t> file,
                                                         const Os2IconMember& member);

// Decodes one member returned by listOs2IconMembers for the same bytes.
Os2IconResult<Os2IconImage> decodeOs2IconMember(std::span<const std::uint8_t> file,
                                                const Os2IconMember& member);

// The colour table indices of an icon drawn for a screen of few colours, so that it can show each
// pixel in its own table colour: the first member of a bitmap array, when it is a colour member of
// exactly the requested size and depth (1, 4 or 8 bits per pixel). Only its headers need to lie
// inside the bytes; a damaged icon gives the entries and pixels that do. NotAnIcon when the file
// has no such first member.
struct Os2IconIndices {
  static constexpr int kNoIndex = -1;
  Os2IconMember member;
  std::vector<std::optional<PaletteColour>> table;  // nothing for an entry outside the bytes
  std::vector<int> indices;  // one per pixel, top row first; kNoIndex where the bits are outside
};
Os2IconResult<Os2IconIndices> readOs2IconIndices(std::span<const std::uint8_t> file,
                                                 const Os2IconRequest& request);

// Lists, chooses and decodes: the picture a caller shows for an icon file. Not scaled.
Os2IconResult<Os2IconImage> decodeOs2Icon(std::span<const std::uint8_t> file,
                                          const Os2IconRequest& request = {});

// Nearest-neighbour scaling to width x height (both at least 1); the member is kept, and the
// mask is scaled with the pixels.
Os2IconImage scaleNearest(const Os2IconImage& image, int width, int height);

}  // namespace tessaly
