// The reader of 16-bit OS/2 modules never reads outside its bytes, never crashes, and gives every
// type-1 resource either the bytes of its segment or a reason, within its share of memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "library/module_icons.h"
#include "library/ne_module.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const auto module = tessaly::readNeModule(file);
  if (module) {
    for (const tessaly::NeResource& resource : module->resources) {
      const auto bytes = tessaly::cutNeResource(file, *module, resource, 1 << 16);
      if (bytes && bytes->size() > std::min<std::size_t>(size, 1 << 16)) __builtin_trap();
    }
  }
  const auto icons = tessaly::readModuleIcons(file);
  if (!icons) return 0;
  std::size_t held = 0;
  for (const tessaly::FoundIcon& icon : *icons) {
    held += icon.bytes.size() + tessaly::kFoundIconCost;
    if (icon.kind == tessaly::FoundIconKind::Damaged && icon.fault.empty()) __builtin_trap();
    if (icon.bytes.size() > size) __builtin_trap();
  }
  if (held > tessaly::iconBytesLimit(size) + tessaly::kFoundIconCost) __builtin_trap();
  return 0;
}
