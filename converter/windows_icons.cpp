#include "converter/windows_icons.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "converter/png_file.h"
#include "library/windows_icon.h"

namespace tessaly::converter {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};

std::uint32_t key(const Rgba& c) {
  return static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
         c.blue;
}

// The member's pixels as table indices of its own palette, inverting pixels as white (which is
// what an inverting pixel's colour bits are in a Windows icon); nothing when a colour the
// picture shows is not in the table (pixels beyond a short table show black).
std::optional<std::vector<std::uint8_t>> indicesOf(const Os2IconImage& image,
                                                   const std::vector<PaletteColour>& palette) {
  std::map<std::uint32_t, std::uint8_t> index;
  for (std::size_t i = palette.size(); i-- > 0;) {
    index[key(Rgba{palette[i].red, palette[i].green, palette[i].blue, 255})] =
        static_cast<std::uint8_t>(i);
  }
  std::vector<std::uint8_t> indices(image.pixels.size(), 0);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.mask[i] == Os2MaskPixel::Transparent) continue;
    const Rgba& colour = image.mask[i] == Os2MaskPixel::Inverting ? kWhite : image.pixels[i];
    const auto found = index.find(key(colour));
    if (found == index.end()) return std::nullopt;
    indices[i] = found->second;
  }
  return indices;
}

WindowsIconImage bitmapEntry(const Os2IconImage& image) {
  WindowsIconImage entry;
  entry.width = image.width;
  entry.height = image.height;
  entry.mask = image.mask;
  const bool mono = !image.member.hasColourBitmap();
  const std::vector<PaletteColour> palette =
      mono ? std::vector<PaletteColour>{PaletteColour{0, 0, 0}, PaletteColour{255, 255, 255}}
           : image.palette;
  const int depth = mono ? 1 : image.member.bitsPerPixel;
  // Transparent pixels show the screen through a black table entry; a full table without one
  // takes the member to 24 bits.
  const bool transparent =
      std::ranges::find(image.mask, Os2MaskPixel::Transparent) != image.mask.end();
  if (depth <= 8 && (!transparent || transparentIndex(palette, depth))) {
    if (auto indices = indicesOf(image, palette)) {
      entry.bitsPerPixel = depth;
      entry.palette = palette;
      entry.indices = std::move(*indices);
      return entry;
    }
  }
  // True colour at 32 bits, the alpha beside the mask: Qt's reader of Windows icons takes the
  // mask of no 24-bit entry, and shows its transparent pixels black. A pixel that inverts the
  // screen can only be said by the mask of an entry without alpha: such a member stays at 24.
  const bool inverts = std::ranges::find(image.mask, Os2MaskPixel::Inverting) != image.mask.end();
  entry.bitsPerPixel = inverts ? 24 : 32;
  entry.colours = image.pixels;
  for (std::size_t i = 0; i < entry.colours.size(); ++i) {
    if (image.mask[i] == Os2MaskPixel::Inverting) entry.colours[i] = kWhite;
    if (image.mask[i] == Os2MaskPixel::Opaque) entry.colours[i].alpha = 255;
  }
  return entry;
}

}  // namespace

Result<MadeWindowsIcon, std::string> windowsIconFromOs2(std::span<const std::uint8_t> os2Icon) {
  const auto members = listOs2IconMembers(os2Icon);
  if (!members) return std::string("not an icon (") + describe(members.error()) + ")";
  std::map<std::pair<int, int>, std::vector<Os2IconMember>> bySize;
  for (const Os2IconMember& m : members.value()) bySize[{m.width, m.height}].push_back(m);
  MadeWindowsIcon made;
  std::vector<WindowsIconImage> entries;
  for (const auto& [size, ofSize] : bySize) {
    const Os2IconMember& best = *shownOs2IconMember(ofSize, size.first);
    if (size.first > kMaxWindowsIconSide || size.second > kMaxWindowsIconSide) {
      made.tooLarge.push_back(best);
      continue;
    }
    auto image = decodeOs2IconMember(os2Icon, best);
    if (!image) return std::string(describe(image.error()));
    if (size.first == kMaxWindowsIconSide || size.second == kMaxWindowsIconSide) {
      WindowsIconImage entry;
      entry.width = image->width;
      entry.height = image->height;
      entry.png = pngBytes(image.value());
      entries.push_back(std::move(entry));
    } else {
      entries.push_back(bitmapEntry(image.value()));
    }
    made.members.push_back(best);
  }
  if (entries.empty()) return std::string("has no member a Windows icon can hold");
  auto bytes = encodeWindowsIcon(entries);
  if (!bytes) return std::string(describe(bytes.error()));
  made.bytes = std::move(bytes).value();
  return made;
}

Result<std::vector<Picture>, std::string> windowsIconPictures(std::span<const std::uint8_t> file) {
  auto entries = readWindowsIcon(file);
  if (!entries) return std::string("damaged Windows icon: ") + describe(entries.error());
  std::vector<Picture> pictures;
  for (WindowsIconEntry& entry : entries.value()) {
    if (!entry.isPng()) {
      pictures.push_back(std::move(entry.picture));
      continue;
    }
    PngRead picture = readPng(entry.png);
    if (!picture) return "a PNG entry of the Windows icon: " + picture.error();
    pictures.push_back(std::move(picture).value());
  }
  return pictures;
}

}  // namespace tessaly::converter
