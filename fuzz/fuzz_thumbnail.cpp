// The thumbnailer, which file managers run on any file that claims to be an OS/2 icon, library
// or program, never reads outside the bytes or crashes, and every thumbnail fits its size. The
// bytes go through a file (in memory), which the command opens by name as it opens any.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "converter/icon_sources.h"
#include "converter/thumbnails.h"

namespace {

// A file in memory that the command opens by its name, and nothing left behind.
const std::string& scratchFile() {
  static const std::string path = [] {
    const int fd = ::memfd_create("fuzz-thumbnail", 0);
    if (fd < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the size, from the small ones a file manager's list view asks for to
  // the large ones of its icon view.
  const int side = 8 + data[0] % 4 * 40;
  FILE* out = std::fopen(scratchFile().c_str(), "wb");  // truncates it
  if (out == nullptr) std::abort();
  if (size > 1 && std::fwrite(data + 1, 1, size - 1, out) != size - 1) std::abort();
  std::fclose(out);
  const auto source = tessaly::converter::openIconSource(scratchFile());
  if (!source) return 0;
  const auto thumbnail = tessaly::converter::sourceThumbnail(source.value(), side);
  if (thumbnail) {
    const tessaly::Picture& p = thumbnail.value();
    if (p.width < 1 || p.height < 1 || p.width > side || p.height > side ||
        p.pixels.size() != static_cast<std::size_t>(p.width) * p.height) {
      __builtin_trap();
    }
  }
  return 0;
}
