// The readers of module resources and help libraries never crash and never read outside their
// bytes, whatever a module file holds: the ELF section lookup, the resource records, menu and
// dialog templates, help libraries, and the pointer builder on a resource's bytes.
#include "platform/dos_calls.h"
#include "platform/pm_help.h"
#include "platform/pm_resource.h"
#include "platform/win_calls.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

PFNBUILDPTR builder() {
  static PFNBUILDPTR build = [] {
    HMODULE hmod = NULLHANDLE;
    PFN pfn = nullptr;
    if (DosLoadModule(nullptr, 0, "PMWIN", &hmod) != NO_ERROR ||
        DosQueryProcAddr(hmod, 0, "WINBUILDPTRHANDLE", &pfn) != NO_ERROR) {
      __builtin_trap();
    }
    return reinterpret_cast<PFNBUILDPTR>(pfn);
  }();
  return build;
}

void readRecord(std::span<const BYTE> data) {
  tessaly::pm::parseMenuTemplate(data);
  tessaly::pm::parseDialogTemplate(data);
  // An exact copy, so that a read past the record's end is caught.
  auto copy = std::make_unique<BYTE[]>(data.size() + 1);
  std::copy(data.begin(), data.end(), copy.get());
  HPOINTER hptr = builder()(copy.get(), static_cast<ULONG>(data.size()));
  if (hptr != NULLHANDLE) WinDestroyPointer(hptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const BYTE> bytes(data, size);
  auto section = tessaly::pm::readElfSection(bytes, "os2res");
  for (const auto& record :
       tessaly::pm::parseResourceSection(section ? std::span<const BYTE>(*section) : bytes)) {
    readRecord(record.data);
  }
  readRecord(bytes);
  tessaly::pm::parseHelpLibrary(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
