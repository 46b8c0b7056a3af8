// The module's initialisation and termination entry, which the loader calls by name when it
// loads and unloads the module.
#include "platform/dos_calls.h"
#include "wps/qrx_export.h"
#include "wps/qrx_module.h"

extern "C" QRX_EXPORT ULONG _DLL_InitTerm(HMODULE hmod, ULONG flag) {
  return qrx::initTerm(hmod, flag);
}
