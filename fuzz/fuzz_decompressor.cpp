// The decompressor ends on any bytes, never writes outside its output area, and reports what it
// wrote. The first two input bytes choose the output area's size, the rest is the packed data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "library/icon_decompressor.h"
#include "library/library_format.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t capacity =
      (static_cast<std::size_t>(data[0] | (data[1] << 8))) % (MaxIconSize + 2);
  const std::span<const std::uint8_t> packed(data + 2, size - 2);

  // Exactly the requested size, so that AddressSanitizer sees any write past the area.
  std::vector<std::uint8_t> output(capacity);
  CodeStream stream;
  const DecompressResult result = decompressIcon(stream, packed, output);
  if (result.size > capacity) std::abort();
  if (result.status == DecompressStatus::ShortOutput) std::abort();

  const ExpandedIcon icon = expandIcon(packed, capacity);
  if (icon.bytes.size() != capacity) std::abort();
  return 0;
}
