// Painting any bytes as an icon, along either path of the console display, stays inside the
// bytes and inside the 16 by 32 cells of the icon.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "librarian/console_display.h"
#include "library/icon_compressor.h"
#include "library/library_format.h"
#include "platform/console/memory_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > static_cast<std::size_t>(tessaly::MaxIconSize)) return 0;
  tessaly::IconEntry entry;
  entry.iconSize = static_cast<std::int16_t>(size);
  entry.packedData = tessaly::compressIcon(std::vector<std::uint8_t>(data, data + size));
  tessaly::console::MemoryConsole screen;
  tessaly::drawIcon(entry, screen, 2, 3);
  if (screen.cellWrites() > 512) __builtin_trap();
  for (int row = 0; row < tessaly::console::kScreenRows; ++row) {
    for (int column = 0; column < tessaly::console::kScreenColumns; ++column) {
      const bool inIcon = row >= 2 && row < 18 && column >= 3 && column < 35;
      if (!inIcon && !(screen.cell(row, column) == tessaly::console::Cell{})) __builtin_trap();
    }
  }
  return 0;
}
