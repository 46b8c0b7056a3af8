// The installed user and the scripted user of tests and host scripts.
#include "platform/pm_user.h"

#include <atomic>

namespace tessaly::pm {
namespace {
std::atomic<User*> g_user{nullptr};
}  // namespace

void setUser(User* user) { g_user.store(user); }

User* currentUser() { return g_user.load(); }

void ScriptedUser::answerFileDialog(std::optional<std::string> name) {
  std::lock_guard<std::mutex> held(mutex_);
  fileAnswers_.push_back(std::move(name));
}

void ScriptedUser::answerNextDialog(std::vector<DialogAction> actions) {
  std::lock_guard<std::mutex> held(mutex_);
  dialogScripts_.push_back(std::move(actions));
}

std::optional<std::string> ScriptedUser::chooseFile(const FileDialogRequest& request) {
  std::lock_guard<std::mutex> held(mutex_);
  fileDialogs_.push_back(request);
  if (fileAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

std::optional<DialogAction> ScriptedUser::nextDialogAction(const DialogView& dialog) {
  std::lock_guard<std::mutex> held(mutex_);
  auto running = running_.find(dialog.hwnd);
  if (running == running_.end()) {
    // The first question of a dialog takes the next script.
    std::deque<DialogAction> script;
    if (!dialogScripts_.empty()) {
      script.assign(dialogScripts_.front().begin(), dialogScripts_.front().end());
      dialogScripts_.pop_front();
    }
    running = running_.emplace(dialog.hwnd, std::move(script)).first;
  }
  if (running->second.empty()) return std::nullopt;
  DialogAction action = std::move(running->second.front());
  running->second.pop_front();
  return action;
}

void ScriptedUser::dialogShown(const DialogView& dialog) {
  std::lock_guard<std::mutex> held(mutex_);
  dialogsShown_.push_back(dialog);
}

void ScriptedUser::dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) {
  std::lock_guard<std::mutex> held(mutex_);
  dismissals_.push_back({hwndDlg, idDlg, result});
  running_.erase(hwndDlg);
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
