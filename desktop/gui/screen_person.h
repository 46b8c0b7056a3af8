#pragma once
// The person at the screen, as the desktop model hears and asks them: what the shell shows goes to
// the windows (changed folders and icons to the window registry, messages and tones to the status
// line, help panels and dismissed dialogs to the dialog host), and what only the person can answer
// is asked in a dialog.

#include "desktop/desktop_person.h"

namespace tessaly::desktop::gui {

class DialogHost;
class StatusLine;
class WindowRegistry;

class ScreenPerson : public Person {
 public:
  ScreenPerson(WindowRegistry& windows, StatusLine& status, DialogHost& dialogs)
      : windows_(windows), status_(status), dialogs_(dialogs) {}

  void notice(const Notice& notice) override;
  std::optional<std::string> chooseFile(const FileRequest& request) override;
  std::optional<DialogStep> nextDialogStep(const ShownDialog& dialog) override;
  bool confirmDelete(const DeleteRequest& request) override;
  std::optional<std::uint32_t> chooseFolder(const FolderRequest& request) override;

 private:
  WindowRegistry& windows_;
  StatusLine& status_;
  DialogHost& dialogs_;
};

}  // namespace tessaly::desktop::gui
