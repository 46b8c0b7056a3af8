#include "converter/colour_reduction.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

namespace tessaly::converter {
namespace {

constexpr std::uint8_t kOpaqueFrom = 128;

std::uint32_t keyOf(const Rgba& p) {
  return std::uint32_t{p.red} << 16 | std::uint32_t{p.green} << 8 | p.blue;
}
std::uint32_t keyOf(const PaletteColour& c) {
  return std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
}
PaletteColour colourOf(std::uint32_t key) {
  return PaletteColour{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                       static_cast<std::uint8_t>(key >> 16)};
}

bool opaque(std::span<const Os2MaskPixel> mask, std::size_t i) {
  return mask.empty() || mask[i] == Os2MaskPixel::Opaque;
}

// A colour in OKLab: lightness, and the two axes whose angle is the hue and whose length the
// chroma; distances there follow what the eye sees.
struct Lab {
  double l = 0;
  double a = 0;
  double b = 0;
};

Lab labOf(int red, int green, int blue) {
  const auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double r = linear(red), g = linear(green), b = linear(blue);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return Lab{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
             1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
             0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// How far `to` is from `from` for a picture drawn in few colours: lightness as it is; a change
// of hue four times as much; chroma lost four times as much as chroma gained, so that a
// saturated colour takes a colour of its own family rather than a grey, unless it is nearly
// grey itself (then gaining chroma costs as much as losing it).
double distance(const Lab& from, const Lab& to) {
  constexpr double kHue = 4;
  constexpr double kChromaLost = 4;
  constexpr double kChromaGained = 0.25;
  constexpr double kNeutralChroma = 0.06;
  const double fromChroma = std::hypot(from.a, from.b);
  const double chroma = fromChroma - std::hypot(to.a, to.b);
  const double da = from.a - to.a;
  const double db = from.b - to.b;
  const double hue = std::max(0.0, da * da + db * db - chroma * chroma);
  const double gained =
      kChromaGained + kChromaLost * std::max(0.0, 1 - fromChroma / kNeutralChroma);
  const double lightness = from.l - to.l;
  return lightness * lightness + (chroma > 0 ? kChromaLost : gained) * chroma * chroma + kHue * hue;
}

// The table colour closest to the given one, in the distance above.
class NearestColour {
 public:
  explicit NearestColour(std::span<const PaletteColour> palette) {
    for (const PaletteColour& c : palette) labs_.push_back(labOf(c.red, c.green, c.blue));
  }

  std::uint8_t operator()(int red, int green, int blue) {
    const std::uint32_t key = static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
    const Lab lab = labOf(red, green, blue);
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < labs_.size(); ++i) {
      const double d = distance(lab, labs_[i]);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return known_[key] = static_cast<std::uint8_t>(best);
  }

 private:
  std::vector<Lab> labs_;
  std::unordered_map<std::uint32_t, std::uint8_t> known_;
};

struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <typename T>
using LiqPtr = std::unique_ptr<T, LiqDeleter>;

// The quantiser's palette and indices for the opaque pixels. Pixels that are not opaque enter
// as black and count for nothing, so that they neither take a colour nor spread an error.
Reduction quantise(const Picture& picture, std::span<const Os2MaskPixel> mask, int colours,
                   std::span<const PaletteColour> fixed, bool dither) {
  std::vector<Rgba> pixels(picture.pixels.size());
  std::vector<unsigned char> importance(picture.pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const bool shown = opaque(mask, i);
    const Rgba& p = picture.pixels[i];
    pixels[i] = shown ? Rgba{p.red, p.green, p.blue, 255} : Rgba{0, 0, 0, 255};
    importance[i] = shown ? 255 : 0;
  }
  LiqPtr<liq_attr> attr(liq_attr_create());
  if (!attr) return std::string("the colour quantiser could not start");
  liq_set_max_colors(attr.get(), colours);
  liq_set_quality(attr.get(), 0, 100);
  LiqPtr<liq_image> image(
      liq_image_create_rgba(attr.get(), pixels.data(), picture.width, picture.height, 0));
  if (!image) return std::string("the colour quantiser refused the picture");
  liq_image_set_importance_map(image.get(), importance.data(), importance.size(), LIQ_COPY_PIXELS);
  for (const PaletteColour& c : fixed) {
    liq_image_add_fixed_color(image.get(), liq_color{c.red, c.green, c.blue, 255});
  }
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK) {
    return std::string("the colour quantiser failed");
  }
  LiqPtr<liq_result> result(raw);
  liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f);
  std::vector<std::uint8_t> remapped(pixels.size());
  if (liq_write_remapped_image(result.get(), image.get(), remapped.data(), remapped.size()) !=
      LIQ_OK) {
    return std::string("the colour quantiser failed");
  }
  const liq_palette* found = liq_get_palette(result.get());
  IndexedPicture out;
  for (unsigned i = 0; i < found->count; ++i) {
    const liq_color& c = found->entries[i];
    out.palette.push_back(PaletteColour{c.b, c.g, c.r});
  }
  out.indices = std::move(remapped);
  for (std::size_t i = 0; i < out.indices.size(); ++i) {
    if (!opaque(mask, i)) out.indices[i] = 0;
  }
  return out;
}

}  // namespace

std::vector<Os2MaskPixel> maskOf(const Picture& picture) {
  std::vector<Os2MaskPixel> mask(picture.pixels.size());
  for (std::size_t i = 0; i < mask.size(); ++i) {
    mask[i] =
        picture.pixels[i].alpha >= kOpaqueFrom ? Os2MaskPixel::Opaque : Os2MaskPixel::Transparent;
  }
  return mask;
}

Reduction reduceToPalette(const Picture& picture, std::span<const Os2MaskPixel> mask,
                          std::span<const PaletteColour> palette, bool dither) {
  if (palette.empty() || palette.size() > 256) return std::string("a colour table of no use");
  IndexedPicture out;
  out.palette.assign(palette.begin(), palette.end());
  out.indices.assign(picture.pixels.size(), 0);
  std::map<std::uint32_t, std::uint8_t> exact;
  for (std::size_t i = palette.size(); i-- > 0;) {
    exact[keyOf(palette[i])] = static_cast<std::uint8_t>(i);  // the first of equal colours wins
  }
  bool allExact = true;
  for (std::size_t i = 0; i < picture.pixels.size() && allExact; ++i) {
    if (!opaque(mask, i)) continue;
    const auto found = exact.find(keyOf(picture.pixels[i]));
    if (found == exact.end()) {
      allExact = false;
    } else {
      out.indices[i] = found->second;
    }
  }
  if (allExact) return out;

  if (!dither) {
    NearestColour nearest(palette);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      if (!opaque(mask, i)) continue;
      const auto found = exact.find(keyOf(picture.pixels[i]));
      const Rgba& p = picture.pixels[i];
      out.indices[i] = found != exact.end() ? found->second : nearest(p.red, p.green, p.blue);
    }
    return out;
  }

  // Dithered: the quantiser spreads the error. It keeps the table's colours as they are but may
  // order them its own way.
  std::vector<PaletteColour> distinct;
  for (const auto& [key, index] : exact) distinct.push_back(colourOf(key));
  Reduction reduced = quantise(picture, mask, static_cast<int>(distinct.size()), distinct, dither);
  if (!reduced) return reduced.error();
  const IndexedPicture& q = reduced.value();
  NearestColour nearest(palette);
  std::vector<std::uint8_t> toOurs(q.palette.size());
  for (std::size_t k = 0; k < q.palette.size(); ++k) {
    const auto found = exact.find(keyOf(q.palette[k]));
    toOurs[k] = found != exact.end()
                    ? found->second
                    : nearest(q.palette[k].red, q.palette[k].green, q.palette[k].blue);
  }
  for (std::size_t i = 0; i < out.indices.size(); ++i) {
    out.indices[i] = opaque(mask, i) ? toOurs[q.indices[i]] : 0;
  }
  return out;
}

Reduction reduceColours(const Picture& picture, std::span<const Os2MaskPixel> mask, int colours,
                        bool dither) {
  colours = std::clamp(colours, 2, 256);
  bool anyHidden = false;
  std::map<std::uint32_t, std::uint8_t> seen;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    if (!opaque(mask, i)) {
      anyHidden = true;
      continue;
    }
    if (seen.size() <= static_cast<std::size_t>(colours)) seen.emplace(keyOf(picture.pixels[i]), 0);
  }
  // Pixels that show no colour take the table's first black: keep a place for one.
  const bool hasBlack = seen.count(0) != 0;
  const auto withBlack = [anyHidden](IndexedPicture& indexed) {
    const bool black = std::any_of(indexed.palette.begin(), indexed.palette.end(),
                                   [](const PaletteColour& c) { return c == PaletteColour{}; });
    if (anyHidden && !black) indexed.palette.push_back(PaletteColour{});
  };
  const auto reduce = [&]() -> Reduction {
    if (seen.size() <= static_cast<std::size_t>(colours - (anyHidden && !hasBlack ? 1 : 0))) {
      std::vector<PaletteColour> palette;
      for (const auto& entry : seen) palette.push_back(colourOf(entry.first));
      if (palette.empty()) palette.push_back(PaletteColour{});
      return reduceToPalette(picture, mask, palette, false);
    }
    return quantise(picture, mask, anyHidden ? colours - 1 : colours, {}, dither);
  };
  Reduction reduced = reduce();
  if (reduced) withBlack(reduced.value());
  return reduced;
}

}  // namespace tessaly::converter
