// The installed user, and the answers a user gives beforehand.
#include "platform/pm_user.h"

#include <atomic>

namespace tessaly::pm {
namespace {
std::atomic<User*> g_user{nullptr};
}  // namespace

void setUser(User* user) { g_user.store(user); }

User* currentUser() { return g_user.load(); }

void AnswerQueue::answerFileDialog(std::optional<std::string> name) {
  std::lock_guard<std::mutex> held(mutex_);
  fileAnswers_.push_back(std::move(name));
}

void AnswerQueue::answerNextDialog(std::vector<DialogAction> actions) {
  std::lock_guard<std::mutex> held(mutex_);
  dialogAnswers_.push_back(std::move(actions));
}

std::optional<std::optional<std::string>> AnswerQueue::takeFileAnswer() {
  std::lock_guard<std::mutex> held(mutex_);
  if (fileAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

std::optional<DialogAction> AnswerQueue::takeDialogAction(HWND hwndDlg) {
  std::lock_guard<std::mutex> held(mutex_);
  auto running = running_.find(hwndDlg);
  if (running == running_.end()) {
    std::deque<DialogAction> actions;
    if (!dialogAnswers_.empty()) {
      actions.assign(dialogAnswers_.front().begin(), dialogAnswers_.front().end());
      dialogAnswers_.pop_front();
    }
    running = running_.emplace(hwndDlg, std::move(actions)).first;
  }
  if (running->second.empty()) return std::nullopt;
  DialogAction action = std::move(running->second.front());
  running->second.pop_front();
  return action;
}

void AnswerQueue::dialogDone(HWND hwndDlg) {
  std::lock_guard<std::mutex> held(mutex_);
  running_.erase(hwndDlg);
}

}  // namespace tessaly::pm
