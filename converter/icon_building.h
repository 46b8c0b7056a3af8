#pragma once
// Making OS/2 icon files from pictures: the members real OS/2 icons carry, each drawn from the
// picture closest to its size, alpha to the mask, colours reduced to the member's depth.

#include <cstdint>
#include <string>
#include <vector>

#include "library/library_format.h"
#include "library/os2_icon.h"
#include "library/os2_icon_encoder.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

// The sides of the members a new icon gets by default, and their depths.
inline constexpr int kDefaultSides[] = {16, 20, 32, 40};
inline constexpr int kMemberDepths[] = {4, 8, 24};
// The first member of every new icon: what a 16-colour screen and glyphbox's console display
// show exactly.
inline constexpr int kFirstSide = 32;
inline constexpr int kFirstDepth = 4;
// The largest icon file a library takes.
inline constexpr std::size_t kLibraryIconLimit = MaxIconSize;

// What one member should be.
struct MemberTarget {
  Os2IconKind kind = Os2IconKind::ColourIcon;
  int width = 32;
  int height = 32;
  int bitsPerPixel = 4;
  // Indexed depths: the colour table to draw with. Empty: the 16-colour palette at 4 bits, a
  // table made for the picture at 8 bits, black and white at 1 bit.
  std::vector<PaletteColour> palette;
  int hotspotX = 16;
  int hotspotY = 16;
  int displayWidth = 0;
  int displayHeight = 0;
};

// One member from a picture of the member's size and its mask (one per pixel).
Result<Os2IconDrawing, std::string> drawMember(const Picture& picture,
                                               const std::vector<Os2MaskPixel>& mask,
                                               const MemberTarget& target, bool dither);

struct IconOptions {
  std::vector<int> sides{std::begin(kDefaultSides), std::end(kDefaultSides)};
  bool dither = false;
  bool keepWithinLimit = true;  // drop members until the file fits kLibraryIconLimit
};

struct BuiltIcon {
  std::vector<std::uint8_t> bytes;
  std::vector<MemberTarget> members;  // as written, in order
  std::vector<MemberTarget> dropped;  // left out for the limit, in the order they were dropped
};

// An icon with the first member and every side in every depth (the first member's side
// always included), each member from the picture closest in size (the larger on a tie), fitted
// with its proportions. Over the limit, members are dropped largest first, and among the same
// size the deepest first; the first member is never dropped.
Result<BuiltIcon, std::string> buildIcon(const std::vector<Picture>& pictures,
                                         const IconOptions& options);

// The targets an icon gets, in order, before any is dropped.
std::vector<MemberTarget> iconTargets(const std::vector<int>& sides);

// The picture among `pictures` that a member of width x height is drawn from.
const Picture& closestPicture(const std::vector<Picture>& pictures, int width, int height);

}  // namespace tessaly::converter
