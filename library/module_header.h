#pragma once
// Where the header of an OS/2 module starts: at the file's start, or behind a DOS program
// ("MZ", whose 32-bit field at 0x3C gives the new header's offset). The two kinds read here are
// the 32-bit linear modules ("LX") and the 16-bit segmented ones ("NE").

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessaly {

enum class ModuleFormat : std::uint8_t { Lx, Ne, None };

struct ModuleHeader {
  ModuleFormat format = ModuleFormat::None;
  std::size_t offset = 0;  // of the "LX" or "NE" signature
};

ModuleHeader findModuleHeader(std::span<const std::uint8_t> file);

// True when [offset, offset + length) lies inside the bytes, without overflowing.
inline bool insideBytes(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                        std::uint64_t length) {
  return offset <= bytes.size() && length <= bytes.size() - offset;
}

}  // namespace tessaly
