#include "tests/support/scripted_user.h"

namespace tessaly::pm {

void ScriptedUser::answerFileDialog(std::optional<std::string> name) {
  answers_.answerFileDialog(std::move(name));
}

void ScriptedUser::answerNextDialog(std::vector<DialogAction> actions) {
  answers_.answerNextDialog(std::move(actions));
}

std::optional<std::string> ScriptedUser::chooseFile(const FileDialogRequest& request) {
  {
    std::lock_guard<std::mutex> held(mutex_);
    fileDialogs_.push_back(request);
  }
  return answers_.takeFileAnswer().value_or(std::nullopt);
}

std::optional<DialogAction> ScriptedUser::nextDialogAction(const DialogView& dialog) {
  return answers_.takeDialogAction(dialog.hwnd);
}

void ScriptedUser::dialogShown(const DialogView& dialog) {
  std::lock_guard<std::mutex> held(mutex_);
  dialogsShown_.push_back(dialog);
}

void ScriptedUser::dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) {
  answers_.dialogDone(hwndDlg);
  std::lock_guard<std::mutex> held(mutex_);
  dismissals_.push_back({hwndDlg, idDlg, result});
}

void ScriptedUser::beep(ULONG frequency, ULONG duration) {
  std::lock_guard<std::mutex> held(mutex_);
  beeps_.push_back({frequency, duration});
}

void ScriptedUser::helpShown(const HelpShown& help) {
  std::lock_guard<std::mutex> held(mutex_);
  helpPanels_.push_back(help);
}

void ScriptedUser::repaint(HWND hwnd, const std::optional<RECTL>& rect, bool includeChildren) {
  std::lock_guard<std::mutex> held(mutex_);
  repaints_.push_back({hwnd, rect, includeChildren});
}

std::vector<FileDialogRequest> ScriptedUser::fileDialogs() const {
  std::lock_guard<std::mutex> held(mutex_);
  return fileDialogs_;
}

std::vector<DialogView> ScriptedUser::dialogsShown() const {
  std::lock_guard<std::mutex> held(mutex_);
  return dialogsShown_;
}

std::vector<ScriptedUser::Dismissal> ScriptedUser::dismissals() const {
  std::lock_guard<std::mutex> held(mutex_);
  return dismissals_;
}

std::vector<ScriptedUser::Beep> ScriptedUser::beeps() const {
  std::lock_guard<std::mutex> held(mutex_);
  return beeps_;
}

std::vector<HelpShown> ScriptedUser::helpPanels() const {
  std::lock_guard<std::mutex> held(mutex_);
  return helpPanels_;
}

std::vector<ScriptedUser::Repaint> ScriptedUser::repaints() const {
  std::lock_guard<std::mutex> held(mutex_);
  return repaints_;
}

}  // namespace tessaly::pm
