#pragma once
// OS/2 icons to Windows icons and Windows icons to pictures: the container is library/'s
// (windows_icon), the PNG entries go through libpng here.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/os2_icon.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

struct MadeWindowsIcon {
  std::vector<std::uint8_t> bytes;
  std::vector<Os2IconMember> members;   // the member each entry was made from, in entry order
  std::vector<Os2IconMember> tooLarge;  // sizes a Windows icon cannot hold, left out
};

// One entry for each size of the OS/2 icon, smallest first, from the member a desktop shows at
// that size (colour before mono, the deepest). Entries below 256 pixels are bitmaps of the
// member's own depth with its mask (inverting pixels stay inverting), true colour at 32 bits
// with alpha where no pixel inverts; 256-pixel entries are PNG, as Windows expects them.
Result<MadeWindowsIcon, std::string> windowsIconFromOs2(std::span<const std::uint8_t> os2Icon);

// Every entry of a Windows icon as a picture (bitmap entries with their transparency, PNG
// entries through libpng), or why the file cannot be read.
Result<std::vector<Picture>, std::string> windowsIconPictures(std::span<const std::uint8_t> file);

}  // namespace tessaly::converter
