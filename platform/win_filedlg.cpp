// The standard file dialog, answered by the user hook.
#include "platform/pm_user.h"
#include "platform/win_calls.h"
#include "platform/win_internal.h"

#include <cstring>

extern "C" {

HWND APIENTRY WinFileDlg(HWND, HWND hwndOwner, PFILEDLG pfild) {
  if (pfild == nullptr || pfild->cbSize != sizeof(FILEDLG)) return NULLHANDLE;
  tessaly::pm::FileDialogRequest request;
  request.hwndOwner = hwndOwner;
  request.title = pfild->pszTitle != nullptr ? pfild->pszTitle : "";
  request.proposedName =
      std::string(pfild->szFullFile, strnlen(pfild->szFullFile, sizeof pfild->szFullFile));
  request.saveAs = (pfild->fl & FDS_SAVEAS_DIALOG) != 0;
  std::optional<std::string> answer;
  if (tessaly::pm::User* user = tessaly::pm::currentUser()) answer = user->chooseFile(request);
  pfild->lSRC = 0;
  // A name the dialog's field could not hold is no answer a person can give: it counts as Cancel.
  if (answer && !answer->empty() && answer->size() < sizeof pfild->szFullFile) {
    std::memcpy(pfild->szFullFile, answer->c_str(), answer->size() + 1);
    pfild->lReturn = DID_OK;
  } else {
    pfild->lReturn = DID_CANCEL;
  }
  // The dialog's window is gone by now; its handle only tells the caller that it ran.
  return tessaly::pm::internal::newHandle();
}

}  // extern "C"
