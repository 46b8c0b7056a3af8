#pragma once
// Scaling pictures to the sizes of icon members, of sheet cells and of the icons a desktop shows.
//
// Whole-factor enlargements repeat each pixel (pixel art stays sharp); whole-factor reductions
// average each block of pixels (a picture enlarged so comes back exactly); every other size
// goes through a Mitchell-Netravali filter, widened when reducing so that every source pixel
// counts. Averaging happens in linear light with the colours weighted by their alpha, so that
// thin light lines and transparent edges do not darken.

#include "library/picture.h"

namespace tessaly {

// The picture at exactly width x height (both at least 1).
Picture scalePicture(const Picture& source, int width, int height);

// The picture scaled to the largest size that fits width x height with its proportions, centred
// on a transparent ground of width x height.
Picture fitPicture(const Picture& source, int width, int height);

}  // namespace tessaly
