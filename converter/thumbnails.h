#pragma once
// The thumbnails a file manager shows for OS/2 icons, libraries and programs (os2icon
// thumbnail, the freedesktop thumbnailer convention): a picture of at most `size` pixels a side.

#include <cstdint>
#include <span>
#include <string>

#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

// How many of a library's icons its thumbnail shows, two by two.
inline constexpr int kLibraryThumbnailIcons = 4;

// An icon at most size x size: the member a desktop shows at that size, enlarged by the largest
// whole factor that fits (each pixel repeated, so that it stays crisp), or reduced with its
// proportions when it is larger.
Result<Picture, std::string> iconThumbnail(std::span<const std::uint8_t> icon, int size);

// The thumbnail of a file: an OS/2 icon, a library (its first icons that show, two by two on a
// transparent ground, each in its half of the side), or an OS/2 program or DLL (its first icon).
Result<Picture, std::string> fileThumbnail(std::span<const std::uint8_t> file, int size);

}  // namespace tessaly::converter
