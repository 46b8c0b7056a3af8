#pragma once
// The user as the platform sees it (platform/pm_user.h), played by the desktop model: the answers
// a front end gave beforehand come first, then the front end's Person is asked; everything a
// person would see or hear goes to the Person as a notice in the model's own terms.

#include "desktop/desktop_person.h"
#include "platform/pm_user.h"
#include "platform/wpobject.h"

#include <atomic>
#include <set>

namespace tessaly::desktop {

class PlatformUser : public pm::User {
 public:
  explicit PlatformUser(Person* person) : person_(person) {}

  // The answer to the next file dialog (nothing: Cancel), and the steps for the next modal
  // dialog; each is used up by the dialog it answers.
  void answerFileDialog(std::optional<std::string> name);
  void answerNextDialog(const std::vector<DialogStep>& steps);

  void tell(const Notice& notice) const;
  // How many alarm tones sounded so far: a drop that sounds one was refused by its target.
  unsigned tonesSounded() const { return tones_; }

  std::optional<std::string> chooseFile(const pm::FileDialogRequest& request) override;
  std::optional<pm::DialogAction> nextDialogAction(const pm::DialogView& dialog) override;
  void dialogShown(const pm::DialogView& dialog) override;
  void dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) override;
  void beep(ULONG frequency, ULONG duration) override;
  void helpShown(const pm::HelpShown& help) override;
  void repaint(HWND hwnd, const std::optional<RECTL>& rect, bool includeChildren) override;

  // The shell's delete confirmation for one object: asked of the Person, unless the Person has
  // said yes already for the objects now being deleted together.
  bool confirmDelete(WPObject* obj) const;
  // Asks the Person once for all the objects; while `confirmed` is in force, the shell's
  // confirmations for them are answered yes.
  bool confirmBeforehand(const std::vector<WPObject*>& objects);
  void endConfirmed() { confirmed_.clear(); }
  // The shell's folder chooser (platform/shell_desktop.h, setFolderChooser), asked of the Person.
  WPObject* chooseFolder(WPObject* obj, ULONG menuId) const;

 private:
  Person* person_;
  pm::AnswerQueue answers_;
  std::atomic<unsigned> tones_{0};
  std::set<WPObject*> confirmed_;
};

// A dialog of the platform, and a step on one, in the model's terms and back.
ShownDialog dialogFrom(const pm::DialogView& view);
pm::DialogAction actionFrom(const DialogStep& step);
DialogStep stepFrom(const pm::DialogAction& action);

// The desktop's folders from `top` down, each followed by the folders it holds; `leftOut` and
// what it holds are not among them.
std::vector<FolderNode> foldersFrom(WPObject* top, WPObject* leftOut = nullptr);

}  // namespace tessaly::desktop
