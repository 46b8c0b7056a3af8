// The thumbnailer, which file managers run on any file that claims to be an OS/2 icon, library
// or program, never reads outside the bytes or crashes, and every thumbnail fits its size.
#include <cstddef>
#include <cstdint>
#include <span>

#include "converter/thumbnails.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the size, from the small ones a file manager's list view asks for to
  // the large ones of its icon view.
  const int side = 8 + data[0] % 4 * 40;
  const auto thumbnail = tessaly::converter::fileThumbnail({data + 1, size - 1}, side);
  if (thumbnail) {
    const tessaly::Picture& p = thumbnail.value();
    if (p.width < 1 || p.height < 1 || p.width > side || p.height > side ||
        p.pixels.size() != static_cast<std::size_t>(p.width) * p.height) {
      __builtin_trap();
    }
  }
  return 0;
}
