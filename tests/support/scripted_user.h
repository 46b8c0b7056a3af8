// A user of the stand-in that follows a script and remembers everything it was told, for the tests
// of the platform and of the class library: it answers from an AnswerQueue (platform/pm_user.h)
// and cancels or closes what was not answered beforehand. Thread-safe.
#pragma once

#include "platform/pm_user.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::pm {

class ScriptedUser : public User {
 public:
  struct Repaint {
    HWND hwnd;
    std::optional<RECTL> rect;
    bool includeChildren;
  };
  struct Beep {
    ULONG frequency;
    ULONG duration;
  };
  struct Dismissal {
    HWND hwnd;
    ULONG id;
    ULONG result;
  };

  // Answers for the file dialogs to come, in order; nothing means Cancel. With no answer left,
  // the file dialog is cancelled.
  void answerFileDialog(std::optional<std::string> name);
  // The actions for the next modal dialog that is shown, in order.
  void answerNextDialog(std::vector<DialogAction> actions);

  std::optional<std::string> chooseFile(const FileDialogRequest& request) override;
  std::optional<DialogAction> nextDialogAction(const DialogView& dialog) override;
  void dialogShown(const DialogView& dialog) override;
  void dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) override;
  void beep(ULONG frequency, ULONG duration) override;
  void helpShown(const HelpShown& help) override;
  void repaint(HWND hwnd, const std::optional<RECTL>& rect, bool includeChildren) override;

  // What happened so far (copies, so that they can be read while other threads go on).
  std::vector<FileDialogRequest> fileDialogs() const;
  std::vector<DialogView> dialogsShown() const;  // as each looked when it was shown
  std::vector<Dismissal> dismissals() const;
  std::vector<Beep> beeps() const;
  std::vector<HelpShown> helpPanels() const;
  std::vector<Repaint> repaints() const;

 private:
  AnswerQueue answers_;
  mutable std::mutex mutex_;  // what was told, below
  std::vector<FileDialogRequest> fileDialogs_;
  std::vector<DialogView> dialogsShown_;
  std::vector<Dismissal> dismissals_;
  std::vector<Beep> beeps_;
  std::vector<HelpShown> helpPanels_;
  std::vector<Repaint> repaints_;
};

}  // namespace tessaly::pm
