// The reader of 32-bit OS/2 modules never reads outside its bytes, never crashes or hangs, keeps
// within its share of memory, and gives every type-1 resource either bytes or a reason.
#include <cstddef>
#include <cstdint>
#include <span>

#include "library/lx_module.h"
#include "library/module_icons.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const auto module = tessaly::readLxModule(file);
  if (module) {
    // Every resource, whatever its type, cut within a small limit.
    tessaly::LxUnpacking unpacking(tessaly::iconBytesLimit(size));
    for (const tessaly::LxResource& resource : module->resources) {
      const auto bytes = tessaly::cutLxResource(file, *module, resource, 1 << 16, unpacking);
      if (bytes && bytes->size() != resource.size) __builtin_trap();
      if (!bytes && bytes.error().empty()) __builtin_trap();
    }
  }
  const auto icons = tessaly::readModuleIcons(file);
  if (!icons) return 0;
  // Every icon, damaged ones too, counts its place besides its bytes; one more stands for those
  // not read.
  std::size_t held = 0;
  for (const tessaly::FoundIcon& icon : *icons) {
    held += icon.bytes.size() + tessaly::kFoundIconCost;
    if (icon.kind == tessaly::FoundIconKind::Damaged && icon.fault.empty()) __builtin_trap();
    if (icon.place.resourceType != tessaly::kPointerResourceType) __builtin_trap();
  }
  if (held > tessaly::iconBytesLimit(size) + tessaly::kFoundIconCost) __builtin_trap();
  return 0;
}
