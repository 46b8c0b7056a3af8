// The decoder of OS/2 icon files never reads outside its bytes, never crashes, and whatever it
// decodes is a whole picture.
#include <cstddef>
#include <cstdint>
#include <span>

#include "library/os2_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const auto members = tessaly::listOs2IconMembers(file);
  if (!members) return 0;
  for (const tessaly::Os2IconMember& member : members.value()) {
    const auto image = tessaly::decodeOs2IconMember(file, member);
    // Listing promises that every member it returns decodes.
    if (!image) __builtin_trap();
    if (image->pixels.size() != static_cast<std::size_t>(image->width) * image->height) {
      __builtin_trap();
    }
    for (const tessaly::Rgba& pixel : image->pixels) {
      if (pixel.alpha != 0 && pixel.alpha != 255) __builtin_trap();
    }
  }
  const auto shown = tessaly::decodeOs2Icon(file, {32, 32, 4});
  if (!shown) __builtin_trap();
  const tessaly::Os2IconImage scaled = tessaly::scaleNearest(shown.value(), 32, 32);
  if (scaled.pixels.size() != 32 * 32) __builtin_trap();
  return 0;
}
