#include "wps/qrx_module.h"

#include "platform/dos_calls.h"
#include "platform/prf_calls.h"

#include <cstring>

namespace qrx {

namespace {

struct ModuleValues {
  HMODULE module = NULLHANDLE;
  char helpLibrary[kModuleStringSize] = "";
  PFNBUILDPTR pointerBuilder = nullptr;
  PointerBuilderBinding binding{nullptr, nullptr};
  bool multiIcon = false;
  HMTX extractionSemaphore = NULLHANDLE;
  char installationDirectory[kModuleStringSize] = "";
};

ModuleValues values;

void findHelpLibrary(HMODULE module) {
  values.helpLibrary[0] = '\0';
  if (module == NULLHANDLE) return;
  char name[kModuleStringSize];
  if (DosQueryModuleName(module, sizeof name, name) != NO_ERROR) return;
  const std::size_t length = strnlen(name, sizeof name);
  if (length < 3 || length == sizeof name) return;
  std::memcpy(name + length - 3, "hlp", 3);
  std::memcpy(values.helpLibrary, name, length + 1);
}

void bindPointerBuilder() {
  values.pointerBuilder = nullptr;
  values.binding = {nullptr, nullptr};
  ULONG version[2] = {0, 0};
  DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version);
  const bool olderShell = version[0] == 20 && version[1] < 30;
  values.multiIcon = !olderShell;
  const char* moduleName = olderShell ? "PMWIN" : "PMMERGE";
  const char* entryName = olderShell ? "WINBUILDPTRHANDLE" : "WIN16BUILDPTRHANDLE";

  char failName[256] = "";
  HMODULE windowManager = NULLHANDLE;
  if (DosLoadModule(failName, sizeof failName, moduleName, &windowManager) != NO_ERROR) return;
  PFN entry = nullptr;
  if (DosQueryProcAddr(windowManager, 0, entryName, &entry) != NO_ERROR) return;
  values.pointerBuilder = reinterpret_cast<PFNBUILDPTR>(entry);
  values.binding = {moduleName, entryName};
}

void readInstallationDirectory() {
  values.installationDirectory[0] = '\0';
  // Read into a larger buffer so that a value too long to take its separator is recognised
  // instead of being cut into the name of some other directory.
  char value[kModuleStringSize + 1];
  const ULONG copied =
      PrfQueryProfileString(HINI_USERPROFILE, "Tessaly", "INSTDIR", "", value, sizeof value);
  if (copied <= 1) return;
  const std::size_t length = strnlen(value, sizeof value);
  if (length + 2 > kModuleStringSize) return;
  std::memcpy(values.installationDirectory, value, length);
  values.installationDirectory[length] = '/';
  values.installationDirectory[length + 1] = '\0';
}

}  // namespace

ULONG initTerm(HMODULE module, ULONG flag) {
  if (flag != 0) return 1;
  values.module = module;
  findHelpLibrary(module);
  bindPointerBuilder();
  HMTX semaphore = NULLHANDLE;
  values.extractionSemaphore =
      DosCreateMutexSem(nullptr, &semaphore, 0, FALSE) == NO_ERROR ? semaphore : NULLHANDLE;
  readInstallationDirectory();
  return 1;
}

HMODULE moduleHandle() { return values.module; }
const char* helpLibrary() { return values.helpLibrary; }
bool multiIconShell() { return values.multiIcon; }
HMTX extractionSemaphore() { return values.extractionSemaphore; }
const char* installationDirectory() { return values.installationDirectory; }
PointerBuilderBinding pointerBuilderBinding() { return values.binding; }

void soundAlarm() { DosBeep(220, 250); }

HPOINTER buildPointer(const ICONINFO* block) {
  if (values.pointerBuilder == nullptr || block == nullptr) return 0;
  if (block->pIconData == nullptr) return values.pointerBuilder(nullptr, 0);
  return values.pointerBuilder(block->pIconData, block->cbIconData);
}

}  // namespace qrx
