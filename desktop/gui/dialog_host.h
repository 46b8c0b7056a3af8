#pragma once
// The graphical desktop's help and modal dialogs: the help window with the panels the shell
// shows, the shell's modal dialogs as real modal windows (one for each dialog it runs, until it
// dismisses it), and the questions only the person at the screen can answer: the file dialog, the
// delete confirmation and the folder an object goes to. Each question opens over the window the
// person works in.

#include "desktop/desktop_person.h"

#include <QPointer>

#include <map>
#include <optional>
#include <string>

class QWidget;

namespace tessaly::desktop::gui {

class HelpWindow;
class ModalDialog;
class StatusLine;

class DialogHost {
 public:
  // `fallbackParent` answers the window a question opens over when nothing else is active.
  DialogHost(StatusLine& status, std::function<QWidget*()> fallbackParent);
  ~DialogHost();
  DialogHost(const DialogHost&) = delete;
  DialogHost& operator=(const DialogHost&) = delete;

  HelpWindow* helpWindow() const;
  // The modal dialog shown last that is still up.
  ModalDialog* modalDialog() const;

  void showHelp(const notices::HelpPanel& help);
  void dismissed(const notices::DialogDismissed& dismissal);

  std::optional<std::string> chooseFile(const FileRequest& request);
  std::optional<DialogStep> nextDialogStep(const ShownDialog& dialog);
  bool confirmDelete(const DeleteRequest& request);
  std::optional<std::uint32_t> chooseFolder(const FolderRequest& request);

  // Whether the desktop may end while the icon editor is open (whose work would not reach its
  // library then): true when the person says so.
  bool confirmEndWhileEditing();
  // Why the desktop could not be opened, in a window that waits until the person has read it:
  // started from a file manager or a menu, nobody reads standard error.
  void tellCannotStart(const std::string& why);

  // The program is ending: no question is asked any more, and whatever is asked is cancelled.
  void endQuestions() { ending_ = true; }
  // Every window goes, without telling the shell (it keeps nothing of them).
  void closeAll();

 private:
  QWidget* parentForQuestion() const;

  StatusLine& status_;
  std::function<QWidget*()> fallbackParent_;
  std::map<std::uintptr_t, QPointer<ModalDialog>> modals_;  // by the dialog's window
  QPointer<HelpWindow> help_;
  bool ending_ = false;
};

}  // namespace tessaly::desktop::gui
