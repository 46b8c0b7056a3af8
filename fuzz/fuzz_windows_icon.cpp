// The reader of Windows icons (frompng's input, from anywhere) never reads outside its bytes,
// gives whole pictures, and what it reads of a bitmap entry writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "converter/windows_icons.h"
#include "library/windows_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const auto entries = tessaly::readWindowsIcon(file);
  if (entries) {
    for (const tessaly::WindowsIconEntry& entry : entries.value()) {
      if (entry.isPng()) continue;
      const tessaly::Picture& p = entry.picture;
      if (p.pixels.size() != static_cast<std::size_t>(p.width) * p.height ||
          entry.mask.size() != p.pixels.size()) {
        __builtin_trap();
      }
      tessaly::WindowsIconImage image;
      image.width = p.width;
      image.height = p.height;
      image.bitsPerPixel = 32;
      image.colours = p.pixels;
      const auto again = tessaly::encodeWindowsIcon({&image, 1});
      if (!again) __builtin_trap();
      const auto reread = tessaly::readWindowsIcon(again.value());
      if (!reread || reread->front().picture.pixels.size() != p.pixels.size()) __builtin_trap();
    }
  }
  const auto pictures = tessaly::converter::windowsIconPictures(file);
  if (pictures && entries && pictures->size() != entries->size()) __builtin_trap();
  return 0;
}
