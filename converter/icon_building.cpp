#include "converter/icon_building.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "converter/colour_reduction.h"
#include "library/display_palette.h"
#include "library/picture_scaling.h"

namespace tessaly::converter {
namespace {

bool isColour(Os2IconKind kind) {
  return kind == Os2IconKind::ColourIcon || kind == Os2IconKind::ColourPointer;
}

// The order in which members give way to the limit: larger first, then deeper.
bool givesWayBefore(const MemberTarget& a, const MemberTarget& b) {
  return std::make_tuple(a.width * a.height, a.bitsPerPixel) >
         std::make_tuple(b.width * b.height, b.bitsPerPixel);
}

}  // namespace

Result<Os2IconDrawing, std::string> drawMember(const Picture& picture,
                                               const std::vector<Os2MaskPixel>& mask,
                                               const MemberTarget& target, bool dither) {
  Os2IconDrawing m;
  m.kind = target.kind;
  m.width = picture.width;
  m.height = picture.height;
  m.bitsPerPixel = isColour(target.kind) ? target.bitsPerPixel : 1;
  m.hotspotX = target.hotspotX;
  m.hotspotY = target.hotspotY;
  m.displayWidth = target.displayWidth;
  m.displayHeight = target.displayHeight;
  m.mask = mask;
  if (!isColour(target.kind)) {
    // Black or white, by the light of the pixel.
    for (const Rgba& p : picture.pixels) {
      const int light = (299 * p.red + 587 * p.green + 114 * p.blue) / 1000;
      m.indices.push_back(light >= 128 ? 1 : 0);
    }
    return m;
  }
  if (m.bitsPerPixel == 24) {
    m.colours = picture.pixels;
    return m;
  }
  std::vector<PaletteColour> palette = target.palette;
  if (palette.empty() && m.bitsPerPixel == 4) {
    palette.assign(DisplayPalette.begin(), DisplayPalette.end());
  } else if (palette.empty() && m.bitsPerPixel == 1) {
    palette = {PaletteColour{}, PaletteColour{0xFF, 0xFF, 0xFF}};
  }
  Reduction reduced = palette.empty() ? reduceColours(picture, mask, 1 << m.bitsPerPixel, dither)
                                      : reduceToPalette(picture, mask, palette, dither);
  if (!reduced) return reduced.error();
  IndexedPicture& indexed = reduced.value();
  m.palette = std::move(indexed.palette);
  m.indices = std::move(indexed.indices);
  return m;
}

std::vector<MemberTarget> iconTargets(const std::vector<int>& sides) {
  std::vector<int> all = sides;
  all.push_back(kFirstSide);
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  std::vector<MemberTarget> targets;
  const auto target = [](int side, int depth) {
    MemberTarget t;
    t.width = t.height = side;
    t.bitsPerPixel = depth;
    // Real icons put the hot spot in the middle.
    t.hotspotX = t.hotspotY = side / 2;
    return t;
  };
  targets.push_back(target(kFirstSide, kFirstDepth));
  for (int side : all) {
    for (int depth : kMemberDepths) {
      if (side != kFirstSide || depth != kFirstDepth) targets.push_back(target(side, depth));
    }
  }
  return targets;
}

const Picture& closestPicture(const std::vector<Picture>& pictures, int width, int height) {
  const auto rank = [width, height](const Picture& p) {
    const long distance = std::labs(static_cast<long>(p.width) - width) +
                          std::labs(static_cast<long>(p.height) - height);
    return std::make_tuple(distance, -(static_cast<long>(p.width) * p.height));
  };
  return *std::min_element(
      pictures.begin(), pictures.end(),
      [&rank](const Picture& a, const Picture& b) { return rank(a) < rank(b); });
}

Result<BuiltIcon, std::string> buildIcon(const std::vector<Picture>& pictures,
                                         const IconOptions& options) {
  if (pictures.empty()) return std::string("no picture to make an icon of");
  BuiltIcon built;
  built.members = iconTargets(options.sides);
  std::vector<Os2IconDrawing> drawings;
  // Each size is scaled once for all its depths: scaling a large picture is most of the work.
  std::map<std::pair<int, int>, Picture> fittedPictures;
  for (const MemberTarget& target : built.members) {
    auto [at, added] = fittedPictures.try_emplace({target.width, target.height});
    if (added) {
      at->second = fitPicture(closestPicture(pictures, target.width, target.height), target.width,
                              target.height);
    }
    const Picture& fitted = at->second;
    auto drawing = drawMember(fitted, maskOf(fitted), target, options.dither);
    if (!drawing) return drawing.error();
    drawings.push_back(std::move(drawing).value());
  }
  while (true) {
    auto file = encodeOs2Icon(drawings);
    if (!file) return std::string(describe(file.error()));
    if (!options.keepWithinLimit || file->size() <= kLibraryIconLimit || drawings.size() == 1) {
      built.bytes = std::move(file).value();
      return built;
    }
    std::size_t drop = 1;
    for (std::size_t k = 2; k < built.members.size(); ++k) {
      if (givesWayBefore(built.members[k], built.members[drop])) drop = k;
    }
    built.dropped.push_back(built.members[drop]);
    built.members.erase(built.members.begin() + static_cast<long>(drop));
    drawings.erase(drawings.begin() + static_cast<long>(drop));
  }
}

}  // namespace tessaly::converter
