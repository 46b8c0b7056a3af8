#pragma once
// Reducing a picture's colours to the colour table of an indexed icon member: to a given table by
// a distance in OKLab that keeps a saturated colour in its family of hues (a blue folder stays
// blue in 16 colours, not grey), with libimagequant for dithering and for tables made for the
// picture. Only opaque pixels count: what is transparent or inverting shows no colour of
// its own. A picture whose colours already fit is taken exactly as it is.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/display_palette.h"
#include "library/os2_icon.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

struct IndexedPicture {
  std::vector<PaletteColour> palette;
  std::vector<std::uint8_t> indices;  // one per pixel; 0 where the pixel is not opaque
};

// An indexed picture, or why it could not be made.
using Reduction = Result<IndexedPicture, std::string>;

// Every opaque pixel as the nearest colour of `palette` (at most 256 colours; the result keeps
// that table as it is), dithered on request.
Reduction reduceToPalette(const Picture& picture, std::span<const Os2MaskPixel> mask,
                          std::span<const PaletteColour> palette, bool dither);

// A table of at most `colours` colours (2 to 256) made for the picture, dithered on request.
// When some pixel is not opaque the table keeps a place for black, which such pixels take.
Reduction reduceColours(const Picture& picture, std::span<const Os2MaskPixel> mask, int colours,
                        bool dither);

// The mask a picture gives: opaque from alpha 128 on, transparent below.
std::vector<Os2MaskPixel> maskOf(const Picture& picture);

}  // namespace tessaly::converter
