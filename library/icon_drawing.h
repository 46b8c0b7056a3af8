#pragma once
// Icon files drawn as text: the one form in which the project draws its own icons (the sample
// icons, QRX's pointers, the icons tests build), read here into members for the icon encoder.
//
// A drawing is a list of directives, one per line; empty lines and lines starting with "#" are
// skipped, and a line may end in CR LF:
//   form 1|2             header form of the whole file: 1 = 12-byte information headers and
//                        3-byte colours, 2 = 64-byte information headers and 4-byte colours
//   bare                 one member with no array header (otherwise: a bitmap array)
//   icon W H             starts a colour icon member of W x H pixels (1 to 64 each)
//   hotspot X Y          its hot spot, from the left and from the bottom edge (default 0 0)
//   palette vga          the sixteen colours of the 16-colour screen (the default), or
//   palette #RRGGBB x16  sixteen colours of its own
//   bits-at N            its mask and colour bits start at file offset N (zeros fill the gap)
//   pixels               followed by H rows of W pixel characters, top row first
// Every member is 4 bits per pixel.
//
// A pixel character: "." transparent, "~" inverts the screen, a hex digit ("0"-"9", "A"-"F",
// either case) an opaque pixel of that palette index.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/os2_icon.h"
#include "library/os2_icon_encoder.h"
#include "library/result.h"

namespace tessaly {

// One pixel character: how the mask shows the pixel, and its palette index (0 unless opaque).
struct DrawnPixel {
  Os2MaskPixel mask = Os2MaskPixel::Opaque;
  std::uint8_t index = 0;
};

// Nothing for a character that is not a pixel.
std::optional<DrawnPixel> readDrawnPixel(char c);

// A drawing read: what the encoder takes.
struct IconDrawing {
  std::vector<Os2IconDrawing> members;
  Os2IconFileForm form;
};

struct IconDrawingError {
  int line = 0;  // 1-based; 0 when the fault is the drawing as a whole
  std::string message;
};

Result<IconDrawing, IconDrawingError> readIconDrawing(std::string_view text);

// The bytes of the icon file a drawing stands for; a drawing the encoder refuses gives its reason.
Result<std::vector<std::uint8_t>, IconDrawingError> encodeIconDrawing(std::string_view text);

}  // namespace tessaly
