// The reader of icons in ZIP archives made on OS/2 never crashes or reads outside its bytes,
// keeps within its share of memory, and gives every damaged icon, list or entry a reason.
#include <cstddef>
#include <cstdint>
#include <span>

#include "converter/os2_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto icons =
      tessaly::converter::readArchiveIcons(std::span<const std::uint8_t>(data, size));
  if (!icons) return 0;
  // Every icon, damaged ones too, counts its place besides its bytes; one more stands for those
  // not read.
  std::size_t held = 0;
  for (const tessaly::FoundIcon& icon : *icons) {
    held += icon.bytes.size() + tessaly::kFoundIconCost;
    if (icon.kind == tessaly::FoundIconKind::Damaged && icon.fault.empty()) __builtin_trap();
  }
  if (held > tessaly::iconBytesLimit(size) + tessaly::kFoundIconCost) __builtin_trap();
  return 0;
}
