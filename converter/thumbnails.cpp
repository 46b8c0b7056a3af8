#include "converter/thumbnails.h"

#include <algorithm>
#include <vector>

#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "library/module_icons.h"
#include "library/os2_icon.h"
#include "library/picture_scaling.h"
#include "library/record_cursor.h"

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

Result<Picture, std::string> libraryThumbnail(std::span<const std::uint8_t> file, int size) {
  // The first icons that show; a damaged record ends the walk, the icons before it still show.
  const LibraryContents contents = readLibraryContents(file);
  std::vector<std::vector<std::uint8_t>> icons;
  for (const RecordView& record : contents.records) {
    if (icons.size() == kLibraryThumbnailIcons) break;
    if (!record.isLive() || record.fields.iconSize <= 0) continue;
    ExpandedIcon icon =
        expandIcon(record.packedData, static_cast<std::size_t>(record.fields.iconSize),
                   record.fields.coding >> 1);
    if (listOs2IconMembers(icon.bytes)) icons.push_back(std::move(icon.bytes));
  }
  if (icons.empty()) return std::string("a library without an icon that shows");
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

Result<Picture, std::string> fileThumbnail(std::span<const std::uint8_t> file, int size) {
  if (startsWithLibrarySignature(file)) return libraryThumbnail(file, size);
  if (isOs2Module(file)) {
    auto icons = readModuleIcons(file);
    if (!icons) return icons.error();
    const FoundIcon* first = firstProgramIcon(icons.value());
    if (first == nullptr) return std::string("a program without an icon");
    return iconThumbnail(first->bytes, size);
  }
  return iconThumbnail(file, size);
}

}  // namespace tessaly::converter
