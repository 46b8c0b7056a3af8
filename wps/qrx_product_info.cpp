// The product information dialog: names the product and its version. It has no OK button; the
// default dialog procedure ends it on Escape or on Close from the system menu.
#include "platform/win_calls.h"
#include "platform/wpobject.h"
#include "wps/qrx_module.h"
#include "wps/qrxfold.h"
#include "wps/resources/qrx_resource_ids.h"

namespace qrx {

MRESULT EXPENTRY qrxProductInfoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2)); return nullptr;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == QRX_DID_HELP) {
        auto* folder = static_cast<WPObject*>(WinQueryWindowPtr(hwnd, QWL_USER));
        if (folder != nullptr) {
          _wpDisplayHelp(folder, QRX_HELP_PRODUCT_INFO, const_cast<PSZ>(helpLibrary()));
        }
        return nullptr;
      }
      break;
    default: break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace qrx
