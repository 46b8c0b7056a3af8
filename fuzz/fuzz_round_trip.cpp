// Any icon of up to 25000 bytes packs within the bound and expands back to itself, with at most
// one trailing zero byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> icon(data, std::min<std::size_t>(size, MaxIconSize));
  if (!isCompressibleIcon(icon)) return 0;

  std::vector<std::uint8_t> packed(compressedBound(icon.size()));
  CodeStream packer;
  const std::size_t packedSize = compressIcon(packer, icon, packed);
  if (packedSize == 0 || packedSize > packed.size()) std::abort();
  packed.resize(packedSize);

  std::vector<std::uint8_t> output(icon.size() + 1);
  CodeStream unpacker;
  const DecompressResult result = decompressIcon(unpacker, packed, output);
  if (!result.ok()) std::abort();
  if (result.size != icon.size() && !(result.size == icon.size() + 1 && output.back() == 0)) {
    std::abort();
  }
  if (!std::equal(icon.begin(), icon.end(), output.begin())) std::abort();
  return 0;
}
