// What the encoder of OS/2 icon files writes, the decoder reads back: the same members with the
// same pixels, mask, colour tables and hot spots, in either header form, bare or in an array.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/os2_icon.h"
#include "library/os2_icon_encoder.h"

using namespace tessaly;

namespace {

Os2IconDrawing drawingFrom(FuzzedDataProvider& in, int infoSize) {
  Os2IconDrawing m;
  m.kind = in.PickValueInArray({Os2IconKind::ColourIcon, Os2IconKind::MonoIcon,
                                Os2IconKind::ColourPointer, Os2IconKind::MonoPointer});
  m.width = in.ConsumeIntegralInRange(1, 40);
  m.height = in.ConsumeIntegralInRange(1, 40);
  m.bitsPerPixel = in.PickValueInArray({1, 4, 8, 24});
  m.hotspotX = in.ConsumeIntegralInRange(-40, 40);
  m.hotspotY = in.ConsumeIntegralInRange(-40, 40);
  m.displayWidth = in.ConsumeIntegralInRange(0, 1024);
  m.displayHeight = in.ConsumeIntegralInRange(0, 768);
  const bool colour = m.kind == Os2IconKind::ColourIcon || m.kind == Os2IconKind::ColourPointer;
  const std::size_t full = m.bitsPerPixel <= 8 ? std::size_t{1} << m.bitsPerPixel : 0;
  if (colour && full != 0 && infoSize >= 36 && in.ConsumeBool()) {
    m.coloursUsed = in.ConsumeIntegralInRange<int>(1, static_cast<int>(full));
  }
  const std::size_t table = m.coloursUsed != 0 ? static_cast<std::size_t>(m.coloursUsed) : full;
  if (colour && full != 0) {
    m.palette.resize(in.ConsumeIntegralInRange<std::size_t>(0, table));
    for (PaletteColour& c : m.palette) {
      c = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
           in.ConsumeIntegral<std::uint8_t>()};
    }
  }
  const std::size_t pixels = static_cast<std::size_t>(m.width) * m.height;
  const std::size_t limit = colour ? table : 2;
  for (std::size_t i = 0; i < pixels; ++i) {
    m.mask.push_back(in.PickValueInArray({Os2MaskPixel::Opaque, Os2MaskPixel::Opaque,
                                          Os2MaskPixel::Transparent, Os2MaskPixel::Inverting}));
    if (colour && m.bitsPerPixel == 24) {
      m.colours.push_back(Rgba{in.ConsumeIntegral<std::uint8_t>(),
                               in.ConsumeIntegral<std::uint8_t>(),
                               in.ConsumeIntegral<std::uint8_t>(), 255});
    } else {
      m.indices.push_back(
          static_cast<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, limit - 1)));
    }
  }
  return m;
}

// The picture the decoder gives for a drawing.
Rgba expected(const Os2IconDrawing& m, std::size_t i) {
  if (m.mask[i] == Os2MaskPixel::Transparent) return Rgba{0, 0, 0, 0};
  if (m.mask[i] == Os2MaskPixel::Inverting) return Rgba{0, 0, 0, 255};
  if (m.kind == Os2IconKind::MonoIcon || m.kind == Os2IconKind::MonoPointer) {
    return m.indices[i] == 1 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
  }
  if (m.bitsPerPixel == 24) return m.colours[i];
  const std::size_t index = m.indices[i];
  if (index >= m.palette.size()) return Rgba{0, 0, 0, 255};  // the table's black padding
  const PaletteColour& c = m.palette[index];
  return Rgba{c.red, c.green, c.blue, 255};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Os2IconFileForm form;
  form.bitmapArray = in.ConsumeBool();
  form.infoHeaderSize = in.ConsumeBool() ? 12 : in.ConsumeIntegralInRange(16, 64);
  std::vector<Os2IconDrawing> members(form.bitmapArray ? in.ConsumeIntegralInRange(1, 3) : 1);
  for (Os2IconDrawing& m : members) m = drawingFrom(in, form.infoHeaderSize);

  const auto file = encodeOs2Icon(members, form);
  if (!file) std::abort();  // every drawing made here is one the encoder takes
  const Os2IconScan scan = scanOs2Icon(file.value());
  if (!scan.sound() || scan.members.size() != members.size() ||
      scan.bitmapArray != form.bitmapArray) {
    std::abort();
  }
  for (std::size_t k = 0; k < members.size(); ++k) {
    const Os2IconDrawing& m = members[k];
    const Os2IconMember& member = scan.members[k];
    const bool colour = m.kind == Os2IconKind::ColourIcon || m.kind == Os2IconKind::ColourPointer;
    if (member.kind != m.kind || member.width != m.width || member.height != m.height ||
        member.bitsPerPixel != (colour ? m.bitsPerPixel : 1) || member.hotspotX != m.hotspotX ||
        member.hotspotY != m.hotspotY ||
        member.displayWidth != (form.bitmapArray ? m.displayWidth : 0) ||
        member.wideHeaders != (form.infoHeaderSize != 12)) {
      std::abort();
    }
    const auto image = decodeOs2IconMember(file.value(), member);
    if (!image || image->mask != m.mask) std::abort();
    for (std::size_t i = 0; i < image->pixels.size(); ++i) {
      if (!(image->pixels[i] == expected(m, i))) std::abort();
    }
  }
  return 0;
}
