#include "converter/thumbnails.h"

#include <algorithm>
#include <vector>

#include "library/module_icons.h"
#include "library/os2_icon.h"
#include "library/picture_scaling.h"

namespace tessaly::converter {
namespace {

// Places `picture` centred in the cell of side `cell` whose top left corner is (left, top).
void place(const Picture& picture, Picture& canvas, int left, int top, int cell) {
  const int x0 = left + (cell - picture.width) / 2;
  const int y0 = top + (cell - picture.height) / 2;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) canvas.at(x0 + x, y0 + y) = picture.at(x, y);
  }
}

// A library's or archive's first icons that show, two by two.
Result<Picture, std::string> iconsThumbnail(const IconSource& source, int size) {
  std::vector<std::vector<std::uint8_t>> icons;
  for (const IconInput& input : source.icons) {
    if (icons.size() == kLibraryThumbnailIcons) break;
    auto bytes = iconBytes(input);
    if (bytes && listOs2IconMembers(bytes.value())) icons.push_back(std::move(bytes).value());
  }
  if (icons.empty()) return std::string("holds no icon that shows");
  if (icons.size() == 1) return iconThumbnail(icons.front(), size);
  const int cell = std::max(1, size / 2);
  Picture canvas;
  canvas.width = canvas.height = 2 * cell;
  canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * canvas.height, Rgba{});
  for (std::size_t i = 0; i < icons.size(); ++i) {
    auto picture = iconThumbnail(icons[i], cell);
    if (!picture) continue;
    place(picture.value(), canvas, static_cast<int>(i % 2) * cell, static_cast<int>(i / 2) * cell,
          cell);
  }
  return canvas;
}

}  // namespace

Result<Picture, std::string> iconThumbnail(std::span<const std::uint8_t> icon, int size) {
  const auto members = listOs2IconMembers(icon);
  if (!members) return std::string("not an icon (") + describe(members.error()) + ")";
  auto image = decodeOs2IconMember(icon, *shownOs2IconMember(members.value(), size));
  if (!image) return std::string(describe(image.error()));
  const Picture& picture = image.value();
  const int larger = std::max(picture.width, picture.height);
  if (larger <= size) {
    const int factor = size / larger;
    if (factor == 1) return picture;
    return scalePicture(picture, picture.width * factor, picture.height * factor);
  }
  return scalePicture(picture, std::max(1, picture.width * size / larger),
                      std::max(1, picture.height * size / larger));
}

Result<Picture, std::string> sourceThumbnail(const IconSource& source, int size) {
  switch (source.kind) {
    case SourceKind::Program: {
      const FoundIcon* first = firstProgramIcon(source.found);
      if (first == nullptr) return std::string("a program without an OS/2 icon");
      return iconThumbnail(first->bytes, size);
    }
    case SourceKind::Library:
    case SourceKind::Archive: return iconsThumbnail(source, size);
    case SourceKind::IconFile: break;
  }
  auto bytes = iconBytes(source.icons.at(0));
  if (!bytes) return bytes.error();
  return iconThumbnail(bytes.value(), size);
}

}  // namespace tessaly::converter
