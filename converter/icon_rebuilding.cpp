#include "converter/icon_rebuilding.h"

#include "converter/colour_reduction.h"
#include "converter/icon_building.h"
#include "library/os2_icon_encoder.h"
#include "library/picture_scaling.h"

namespace tessaly::converter {
namespace {

constexpr int kWideInfoSize = 64;

// The member drawn from the edited picture, in the member's own form.
Result<Os2IconDrawing, std::string> memberDrawing(std::span<const std::uint8_t> original,
                                                  const Os2IconMember& member,
                                                  const Picture& edited, bool dither) {
  auto before = decodeOs2IconMember(original, member);
  if (!before) return std::string(describe(before.error()));
  const Picture picture = fitPicture(edited, member.width, member.height);
  std::vector<Os2MaskPixel> mask = maskOf(picture);
  if (edited.width == member.width && edited.height == member.height) {
    for (std::size_t i = 0; i < mask.size(); ++i) {
      const Rgba& p = picture.pixels[i];
      if (before->mask[i] == Os2MaskPixel::Inverting && p == Rgba{0, 0, 0, 255}) {
        mask[i] = Os2MaskPixel::Inverting;
      }
    }
  }
  MemberTarget target;
  target.kind = member.kind;
  target.width = member.width;
  target.height = member.height;
  target.bitsPerPixel = member.bitsPerPixel;
  target.palette = before->palette;
  target.hotspotX = member.hotspotX;
  target.hotspotY = member.hotspotY;
  target.displayWidth = member.displayWidth;
  target.displayHeight = member.displayHeight;
  return drawMember(picture, mask, target, dither);
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> replaceMember(std::span<const std::uint8_t> original,
                                                             const Os2IconMember& member,
                                                             const Picture& edited, bool dither) {
  auto drawing = memberDrawing(original, member, edited, dither);
  if (!drawing) return drawing.error();
  // A pixel that looks as it did keeps its bits: a colour the table holds twice keeps its own
  // index, a transparent pixel its colour bits.
  std::vector<bool> keep;
  if (edited.width == member.width && edited.height == member.height) {
    const auto before = decodeOs2IconMember(original, member);
    if (!before) return std::string(describe(before.error()));
    for (std::size_t i = 0; i < edited.pixels.size(); ++i) {
      const Rgba& was = before->pixels[i];
      const Rgba& now = edited.pixels[i];
      keep.push_back(was == now || (was.alpha == 0 && now.alpha == 0));
    }
  }
  auto file = replaceOs2IconMemberBits(original, member, drawing.value(), keep);
  if (!file) return std::string(describe(file.error()));
  return std::move(file).value();
}

Result<std::vector<std::uint8_t>, std::string> rebuildIcon(std::span<const std::uint8_t> original,
                                                           const Picture& edited, bool dither) {
  const Os2IconScan scan = scanOs2Icon(original);
  if (scan.members.empty()) return std::string("the icon file holds no icon");
  std::vector<Os2IconDrawing> drawings;
  Os2IconFileForm form;
  form.bitmapArray = scan.bitmapArray;
  form.infoHeaderSize = scan.members.front().wideHeaders ? kWideInfoSize : 12;
  for (const Os2IconMember& member : scan.members) {
    auto drawing = memberDrawing(original, member, edited, dither);
    if (!drawing) return drawing.error();
    drawings.push_back(std::move(drawing).value());
  }
  auto file = encodeOs2Icon(drawings, form);
  if (!file) return std::string(describe(file.error()));
  return std::move(file).value();
}

}  // namespace tessaly::converter
