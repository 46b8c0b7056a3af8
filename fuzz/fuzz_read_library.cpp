// The shell side's directory reader never crashes, never reads or writes outside its work area,
// and hands over only sound icon blocks, whatever bytes a library file holds.
#include "library/library_format.h"
#include "wps/library_access.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/fuzz_read_library_" + std::to_string(getpid()) + ".qrx";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  ULONG lastOffset = 0;
  qrx::readLibrary(path.c_str(), "Fuzz", [&](const qrx::RecordIdentity& record, PICONINFO block) {
    const ULONG offset = record.offset;
    const bool sound = record.name.size() <= static_cast<std::size_t>(tessaly::kMaxNameLength) &&
                       block->fFormat == ICON_DATA && block->cbIconData >= 1 &&
                       block->cbIconData <= tessaly::MaxIconSize &&
                       block->cb == block->cbIconData + sizeof(ICONINFO) &&
                       offset >= tessaly::LibraryHeader::kSize && offset < size &&
                       offset > lastOffset;
    if (!sound) std::abort();
    lastOffset = offset;
  });
  unlink(path.c_str());
  return 0;
}
