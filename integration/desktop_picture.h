#pragma once
// What the desktop's plug-ins (the gdk-pixbuf loader and the Qt image plug-ins) take from an OS/2
// icon file: the member a desktop shows at 32x32, decoded. They run inside other people's
// programs, so they read no file larger than a cap far above any real icon.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "library/os2_icon.h"
#include "library/result.h"

namespace tessaly::integration {

// The largest file the plug-ins read: real icon files are below 100 KB, and no picture decoded
// from 16 MiB can take more than a few hundred MiB of pixels.
inline constexpr std::size_t kMaxDesktopIconFile = std::size_t{16} << 20;

// The side of the member a desktop shows.
inline constexpr int kDesktopIconSide = 32;

// The shown member decoded, or why the bytes hold none (an English sentence).
Result<Os2IconImage, std::string> desktopPicture(std::span<const std::uint8_t> file);

}  // namespace tessaly::integration
