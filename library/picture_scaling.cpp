#include "library/picture_scaling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tessaly {
namespace {

// sRGB byte values in linear light.
const std::array<float, 256>& linearOf() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

// The byte whose linear value is nearest: the exact inverse of linearOf for its own values.
std::uint8_t byteOf(float linear) {
  const std::array<float, 256>& table = linearOf();
  const auto above = std::lower_bound(table.begin(), table.end(), linear);
  if (above == table.begin()) return 0;
  if (above == table.end()) return 255;
  const auto below = above - 1;
  return static_cast<std::uint8_t>((linear - *below <= *above - linear ? below : above) -
                                   table.begin());
}

// Premultiplied linear RGBA.
struct Light {
  float r = 0, g = 0, b = 0, a = 0;
};

Light lightOf(const Rgba& p) {
  const std::array<float, 256>& lin = linearOf();
  const float a = p.alpha / 255.0f;
  return {lin[p.red] * a, lin[p.green] * a, lin[p.blue] * a, a};
}

Rgba rgbaOf(const Light& l) {
  const float a = std::clamp(l.a, 0.0f, 1.0f);
  const auto alpha = static_cast<std::uint8_t>(std::lround(a * 255.0f));
  if (alpha == 0) return Rgba{0, 0, 0, 0};
  const auto channel = [a](float v) { return byteOf(std::clamp(v / a, 0.0f, 1.0f)); };
  return Rgba{channel(l.r), channel(l.g), channel(l.b), alpha};
}

// Mitchell-Netravali with B = C = 1/3 (kB, kC): little blur, little ringing.
float mitchell(float x) {
  constexpr float kB = 1.0f / 3.0f;
  constexpr float kC = 1.0f / 3.0f;
  x = std::fabs(x);
  if (x < 1.0f) {
    return ((12 - 9 * kB - 6 * kC) * x * x * x + (-18 + 12 * kB + 6 * kC) * x * x + (6 - 2 * kB)) /
           6;
  }
  if (x < 2.0f) {
    return ((-kB - 6 * kC) * x * x * x + (6 * kB + 30 * kC) * x * x + (-12 * kB - 48 * kC) * x +
            (8 * kB + 24 * kC)) /
           6;
  }
  return 0.0f;
}

// The source pixels and weights that make each output pixel along one axis.
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

Taps tapsFor(int from, int to) {
  Taps taps;
  taps.first.resize(static_cast<std::size_t>(to));
  taps.weights.resize(static_cast<std::size_t>(to));
  const double ratio = static_cast<double>(from) / to;
  const bool wholeReduction = from % to == 0;
  const double widen = std::max(1.0, ratio);
  const double support = wholeReduction ? ratio / 2 : 2.0 * widen;
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * ratio;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
    const int hi = std::min(from - 1, static_cast<int>(std::ceil(centre + support)));
    std::vector<float> w;
    float total = 0;
    for (int s = lo; s <= hi; ++s) {
      float weight;
      if (wholeReduction) {
        weight = (s >= i * (from / to) && s < (i + 1) * (from / to)) ? 1.0f : 0.0f;
      } else {
        weight = mitchell(static_cast<float>((s + 0.5 - centre) / widen));
      }
      w.push_back(weight);
      total += weight;
    }
    if (total != 0) {
      for (float& v : w) v /= total;
    }
    taps.first[i] = lo;
    taps.weights[i] = std::move(w);
  }
  return taps;
}

Picture filtered(const Picture& source, int width, int height) {
  const Taps across = tapsFor(source.width, width);
  const Taps down = tapsFor(source.height, height);
  // Across first, one source row at a time in linear light, so that a large picture never
  // stands in memory a second time at four times its size.
  std::vector<Light> light(static_cast<std::size_t>(source.width));
  std::vector<Light> rows(static_cast<std::size_t>(width) * source.height);
  for (int y = 0; y < source.height; ++y) {
    const Rgba* row = &source.at(0, y);
    std::transform(row, row + source.width, light.begin(), lightOf);
    for (int x = 0; x < width; ++x) {
      Light sum;
      const std::vector<float>& w = across.weights[x];
      for (std::size_t k = 0; k < w.size(); ++k) {
        const Light& p = light[across.first[x] + k];
        sum.r += p.r * w[k];
        sum.g += p.g * w[k];
        sum.b += p.b * w[k];
        sum.a += p.a * w[k];
      }
      rows[static_cast<std::size_t>(y) * width + x] = sum;
    }
  }
  Picture out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::vector<float>& w = down.weights[y];
    for (int x = 0; x < width; ++x) {
      Light sum;
      for (std::size_t k = 0; k < w.size(); ++k) {
        const Light& p = rows[(down.first[y] + k) * width + x];
        sum.r += p.r * w[k];
        sum.g += p.g * w[k];
        sum.b += p.b * w[k];
        sum.a += p.a * w[k];
      }
      out.at(x, y) = rgbaOf(sum);
    }
  }
  return out;
}

Picture repeated(const Picture& source, int width, int height) {
  Picture out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  const int fx = width / source.width;
  const int fy = height / source.height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.at(x, y) = source.at(x / fx, y / fy);
  }
  return out;
}

}  // namespace

Picture scalePicture(const Picture& source, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (source.width <= 0 || source.height <= 0) {
    Picture empty;
    empty.width = width;
    empty.height = height;
    empty.pixels.resize(static_cast<std::size_t>(width) * height);
    return empty;
  }
  if (width == source.width && height == source.height) return source;
  if (width % source.width == 0 && height % source.height == 0) {
    return repeated(source, width, height);
  }
  return filtered(source, width, height);
}

Picture fitPicture(const Picture& source, int width, int height) {
  if (source.width <= 0 || source.height <= 0) return scalePicture(source, width, height);
  const double scale = std::min(static_cast<double>(width) / source.width,
                                static_cast<double>(height) / source.height);
  const int w = std::clamp(static_cast<int>(std::lround(source.width * scale)), 1, width);
  const int h = std::clamp(static_cast<int>(std::lround(source.height * scale)), 1, height);
  const Picture scaled = scalePicture(source, w, h);
  if (w == width && h == height) return scaled;
  Picture out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  const int left = (width - w) / 2;
  const int top = (height - h) / 2;
  for (int y = 0; y < h; ++y) {
    std::copy_n(&scaled.at(0, y), w, &out.at(left, top + y));
  }
  return out;
}

}  // namespace tessaly
