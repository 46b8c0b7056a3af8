// The readers of OS/2 attribute fields, attribute lists and their icon values never read outside
// their bytes or crash, and every icon they give lies inside the value it came from.
#include <cstddef>
#include <cstdint>
#include <span>

#include "library/os2_attributes.h"

namespace {

bool within(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto field = tessaly::readOs2AttributeField(bytes);
  if (field && !within(field->packed, bytes)) __builtin_trap();

  const tessaly::Os2AttributeList list = tessaly::readOs2AttributeList(bytes);
  for (const tessaly::Os2Attribute& attribute : list.attributes) {
    if (!within(attribute.value, bytes) || attribute.name.size() > 255) __builtin_trap();
    const auto icons = tessaly::attributeIcons(attribute.value);
    if (!icons) continue;
    for (const auto& icon : *icons) {
      if (!within(icon, attribute.value)) __builtin_trap();
    }
  }
  // The whole input as one value, too: multi-valued values are where counts go wrong.
  const auto icons = tessaly::attributeIcons(bytes);
  if (icons) {
    for (const auto& icon : *icons) {
      if (!within(icon, bytes)) __builtin_trap();
    }
  }
  return 0;
}
