#include "integration/desktop_picture.h"

namespace tessaly::integration {

Result<Os2IconImage, std::string> desktopPicture(std::span<const std::uint8_t> file) {
  if (file.size() > kMaxDesktopIconFile)
    return std::string("The file is too large for an OS/2 icon");
  const auto members = listOs2IconMembers(file);
  if (!members) return std::string("Not an OS/2 icon: ") + describe(members.error());
  auto image = decodeOs2IconMember(file, *shownOs2IconMember(members.value(), kDesktopIconSide));
  if (!image) return std::string("Damaged OS/2 icon: ") + describe(image.error());
  return std::move(image).value();
}

}  // namespace tessaly::integration
