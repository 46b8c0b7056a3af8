// The PNG input path of os2icon never crashes and never reads outside its bytes: whatever PNG
// it reads is a whole picture, and an icon made of it is a sound icon of the members asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "converter/icon_building.h"
#include "converter/png_file.h"
#include "library/os2_icon.h"

using namespace tessaly;
using namespace tessaly::converter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PngRead read = readPng(std::span<const std::uint8_t>(data, size));
  if (!read) return 0;
  const Picture* picture = &read.value();
  if (picture->width < 1 || picture->height < 1 || picture->width > kMaxPngSide ||
      picture->height > kMaxPngSide ||
      picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height) {
    std::abort();
  }
  // Large pictures only make the run slow; their reading is what is under test.
  if (picture->pixels.size() > 256 * 256) return 0;
  IconOptions options;
  options.sides = {16, 20};
  auto built = buildIcon({*picture}, options);
  if (!built) std::abort();
  const Os2IconScan scan = scanOs2Icon(built->bytes);
  if (!scan.sound() || scan.members.size() != 9) std::abort();
  return 0;
}
