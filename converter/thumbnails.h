#pragma once
// The thumbnails a file manager shows for OS/2 icons, libraries and programs (os2icon
// thumbnail, the freedesktop thumbnailer convention): a picture of at most `size` pixels a side.

#include <cstdint>
#include <span>
#include <string>

#include "converter/icon_sources.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

// How many of a library's icons its thumbnail shows, two by two.
inline constexpr int kLibraryThumbnailIcons = 4;

// An icon at most size x size: the member a desktop shows at that size, enlarged by the largest
// whole factor that fits (each pixel repeated, so that it stays crisp), or reduced with its
// proportions when it is larger.
Result<Picture, std::string> iconThumbnail(std::span<const std::uint8_t> icon, int size);

// The thumbnail of what a command reads from a file: an icon file's icon; a program's or DLL's
// first icon (the one a desktop shows for it); a library's or archive's first icons that show,
// two by two on a transparent ground, each in its half of the side (one alone fills it).
Result<Picture, std::string> sourceThumbnail(const IconSource& source, int size);

}  // namespace tessaly::converter
