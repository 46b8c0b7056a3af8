#include "converter/icon_pictures.h"

#include "converter/icon_report.h"
#include "library/picture_scaling.h"

namespace tessaly::converter {

std::string memberPictureName(const std::string& name, const Os2IconMember& member) {
  return name + "-" + std::to_string(member.width) + "x" + std::to_string(member.height) + "-" +
         std::to_string(member.bitsPerPixel) + "bpp.png";
}

std::string uniqueFileName(const std::string& fileName, std::set<std::string>& taken) {
  std::string candidate = fileName;
  const auto dot = fileName.rfind('.');
  const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  const std::string ending = dot == std::string::npos ? "" : fileName.substr(dot);
  for (int n = 2; taken.count(candidate) != 0; ++n) {
    candidate = stem + "-" + std::to_string(n) + ending;
  }
  taken.insert(candidate);
  return candidate;
}

Result<SheetPicture, std::string> sheetPicture(std::span<const std::uint8_t> icon, int side) {
  const auto members = listOs2IconMembers(icon);
  if (!members) return whyNoIcon(icon, members.error());
  // A damaged member may be the one a desktop would show: a cross, not another member.
  if (const auto problems = unsoundness(icon); !problems.empty()) {
    std::string why = problems.front();
    for (std::size_t i = 1; i < problems.size(); ++i) why += "; " + problems[i];
    return why;
  }
  const Os2IconMember* member = shownOs2IconMember(members.value(), side);
  auto image = decodeOs2IconMember(icon, *member);
  if (!image) return std::string(describe(image.error()));
  SheetPicture shown;
  if (image->width == side && image->height == side) {
    for (Os2MaskPixel m : image->mask) shown.inverting.push_back(m == Os2MaskPixel::Inverting);
    shown.picture = static_cast<Picture&&>(std::move(image).value());
  } else {
    shown.picture = fitPicture(image.value(), side, side);
  }
  return shown;
}

}  // namespace tessaly::converter
