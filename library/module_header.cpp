#include "library/module_header.h"

#include "library/little_endian.h"

namespace tessaly {
namespace {

constexpr std::size_t kNewHeaderField = 0x3C;

ModuleFormat formatAt(std::span<const std::uint8_t> file, std::size_t at) {
  if (!insideBytes(file, at, 2)) return ModuleFormat::None;
  if (file[at] == 'L' && file[at + 1] == 'X') return ModuleFormat::Lx;
  if (file[at] == 'N' && file[at + 1] == 'E') return ModuleFormat::Ne;
  return ModuleFormat::None;
}

}  // namespace

ModuleHeader findModuleHeader(std::span<const std::uint8_t> file) {
  std::size_t at = 0;
  if (insideBytes(file, 0, 2) && file[0] == 'M' && file[1] == 'Z') {
    if (!insideBytes(file, kNewHeaderField, 4)) return {};
    at = readLe32(file.data() + kNewHeaderField);
  }
  const ModuleFormat format = formatAt(file, at);
  if (format == ModuleFormat::None) return {};
  return ModuleHeader{format, at};
}

}  // namespace tessaly
