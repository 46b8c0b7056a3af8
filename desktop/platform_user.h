#pragma once
// The user as the host plays it: answers the dialogs with what the script said beforehand (the
// platform's scripted user), and turns everything a person would see or hear into notice lines.

#include "platform/pm_user.h"

#include <functional>
#include <string>

namespace tessaly::desktop {

class DesktopUser : public pm::ScriptedUser {
 public:
  using Sink = std::function<void(const std::string&)>;
  explicit DesktopUser(Sink notices) : notices_(std::move(notices)) {}

  std::optional<std::string> chooseFile(const pm::FileDialogRequest& request) override;
  std::optional<pm::DialogAction> nextDialogAction(const pm::DialogView& dialog) override;
  void dialogShown(const pm::DialogView& dialog) override;
  void dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) override;
  void beep(ULONG frequency, ULONG duration) override;
  void helpShown(const pm::HelpShown& help) override;
  void repaint(HWND hwnd, const std::optional<RECTL>& rect, bool includeChildren) override;

 private:
  Sink notices_;
};

}  // namespace tessaly::desktop
