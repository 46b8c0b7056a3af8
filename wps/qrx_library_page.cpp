// The "~Library" page of an Icon Folder's settings notebook: the path of the folder's library.
//
// A path is taken when the entry field loses the focus. The page never closes on a command:
// it lives in the notebook as long as the notebook does, so Enter and Escape do nothing here.
#include "platform/win_calls.h"
#include "platform/wpfolder.h"
#include "platform/wpobject.h"
#include "wps/library_access.h"
#include "wps/qrx_module.h"
#include "wps/qrxfold.h"
#include "wps/resources/qrx_resource_ids.h"

#include <cstring>

namespace qrx {

namespace {

constexpr ULONG kPathFieldLimit = kLibraryPathSize - 1;

QRXFolder* pageFolder(HWND hwnd) {
  return static_cast<QRXFolder*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

void showFolderPath(HWND hwnd, QRXFolder* folder) {
  WinSetDlgItemText(hwnd, QRX_DID_LIBRARY_PATH, folderData(folder)->szLibraryPath);
}

// Rebinds the folder to the path in the field, when that path names a library or a place where
// one can be made. A refused path stays in the field for the user to correct or undo.
void takePath(HWND hwnd, QRXFolder* folder) {
  CHAR path[kLibraryPathSize] = {};
  WinQueryDlgItemText(hwnd, QRX_DID_LIBRARY_PATH, sizeof path, path);
  if (!checkLibraryFile(path)) return;

  QRXFolderData* data = folderData(folder);
  if (std::strcmp(path, data->szLibraryPath) == 0) return;

  // The old library's objects go without marking anything deleted: the old library keeps
  // every record.
  const bool emptied = data->fPopulated != FALSE;
  if (emptied) emptyFolder(folder);

  std::memcpy(data->szLibraryPath, path, sizeof path);
  if (emptied) _wpRefresh(folder, OPEN_CONTENTS, nullptr);
  // The path is part of the folder's saved state; save it now, so that a restart of the shell
  // keeps it.
  _wpSaveImmediate(folder);
}

}  // namespace

MRESULT EXPENTRY qrxLibraryPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* folder = static_cast<QRXFolder*>(PVOIDFROMMP(mp2));
      WinSetWindowPtr(hwnd, QWL_USER, folder);
      WinSendDlgItemMsg(hwnd, QRX_DID_LIBRARY_PATH, EM_SETTEXTLIMIT, MPFROMSHORT(kPathFieldLimit),
                        MPVOID);
      if (folder != nullptr) showFolderPath(hwnd, folder);
      return nullptr;
    }
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == QRX_DID_LIBRARY_PATH && SHORT2FROMMP(mp1) == EN_KILLFOCUS) {
        if (QRXFolder* folder = pageFolder(hwnd)) takePath(hwnd, folder);
      }
      break;
    case WM_COMMAND: {
      QRXFolder* folder = pageFolder(hwnd);
      if (folder == nullptr) return nullptr;
      switch (SHORT1FROMMP(mp1)) {
        case QRX_DID_UNDO: showFolderPath(hwnd, folder); break;
        case QRX_DID_HELP:
          _wpDisplayHelp(folder, QRX_HELP_LIBRARY_PAGE, const_cast<PSZ>(helpLibrary()));
          break;
        default: break;
      }
      return nullptr;
    }
    default: break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace qrx
