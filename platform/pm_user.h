// The user of the stand-in: whoever plays the person in front of the screen. A test or the
// desktop host installs one User; the window manager asks it to answer file dialogs and modal
// dialogs, and tells it of everything a person would see or hear: dialogs shown and dismissed,
// help panels, repaints, alarm tones.
//
// The calls come from whichever thread runs the dialog or makes the tone; a User that several
// threads can reach guards its own state (AnswerQueue does).
#pragma once

#include "platform/os2def.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::pm {

// One thing the person does to a dialog.
struct DialogAction {
  enum class Kind {
    Escape,  // the Escape key
    Enter,   // the Enter key
    Close,   // "Close" of the dialog's system menu
    Press,   // click on push button `id` (it takes the focus first)
    Type,    // put the focus into entry field `id` and make `text` its contents
    Focus,   // move the focus to control `id` (with the mouse)
    Tab,     // the Tab key: the focus moves on to the next control that can take it
  };
  Kind kind = Kind::Escape;
  ULONG id = 0;
  std::string text;

  static DialogAction escape() { return {Kind::Escape, 0, {}}; }
  static DialogAction enter() { return {Kind::Enter, 0, {}}; }
  static DialogAction close() { return {Kind::Close, 0, {}}; }
  static DialogAction press(ULONG id) { return {Kind::Press, id, {}}; }
  static DialogAction type(ULONG id, std::string text) { return {Kind::Type, id, std::move(text)}; }
  static DialogAction focus(ULONG id) { return {Kind::Focus, id, {}}; }
  static DialogAction tab() { return {Kind::Tab, 0, {}}; }
};

// The window classes of a dialog's controls, as the template names them.
enum class ControlClass {
  Button,  // WC_BUTTON, "#3"
  Static,  // WC_STATIC, "#5"
  Entry,   // WC_ENTRYFIELD, "#6"
  Other,   // any other class (ControlView::windowClass names it)
};

// A control of a dialog as a person would see it. Positions are dialog units from the lower left
// corner of the dialog, as the template gives them.
struct ControlView {
  HWND hwnd = NULLHANDLE;
  ControlClass controlClass = ControlClass::Other;
  std::string windowClass;  // as the template names it ("#3", "#5", "#6" ...)
  ULONG id = 0;             // 0xFFFF for the template's "none" (-1)
  ULONG style = 0;
  std::string text;  // for a static icon, the template's "#<pointer id>"
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::string font;               // "" for the dialog's font
  HPOINTER pointer = NULLHANDLE;  // static icons: the pointer shown (platform/pm_host.h paints it)
  ULONG textLimit = 0;            // entry fields: most characters the field takes
  bool focused = false;
  // It takes the focus from the Tab key, a click or an action: an entry field or a button that
  // is not WS_DISABLED.
  bool takesFocus = false;
};

struct DialogView {
  HWND hwnd = NULLHANDLE;
  HMODULE hmod = NULLHANDLE;
  ULONG id = 0;        // the template's identifier
  bool modal = false;  // run by WinProcessDlg / WinDlgBox
  std::string title;
  ULONG style = 0;
  ULONG frameFlags = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::string font;
  std::vector<ControlView> controls;
};

struct FileDialogRequest {
  HWND hwndOwner = NULLHANDLE;
  std::string title;
  std::string proposedName;  // the caller's szFullFile
  bool saveAs = false;
};

struct HelpShown {
  std::string library;  // the help library's path as the caller named it
  ULONG panel = 0;
  bool found = false;  // the library could be read and holds the panel
  std::string title;
  std::string text;
};

class User {
 public:
  virtual ~User() = default;

  // The file dialog: the chosen full file name, or nothing for Cancel.
  virtual std::optional<std::string> chooseFile(const FileDialogRequest& request) = 0;
  // The next action on a modal dialog; nothing when the person has nothing more to do, and the
  // modal loop then closes the dialog (see WinProcessDlg in platform/README.md).
  virtual std::optional<DialogAction> nextDialogAction(const DialogView& dialog) = 0;

  virtual void dialogShown(const DialogView& dialog) { (void)dialog; }
  virtual void dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) {
    (void)hwndDlg, (void)idDlg, (void)result;
  }
  virtual void beep(ULONG frequency, ULONG duration) { (void)frequency, (void)duration; }
  virtual void helpShown(const HelpShown& help) { (void)help; }
  // fIncludeChildren as WinInvalidateRect got it; no rectangle means the whole window.
  virtual void repaint(HWND hwnd, const std::optional<RECTL>& rect, bool includeChildren) {
    (void)hwnd, (void)rect, (void)includeChildren;
  }
};

// Installs the user (nullptr: nobody; file dialogs are then cancelled and modal dialogs closed).
// The user must outlive its installation.
void setUser(User* user);
User* currentUser();

// Answers given before the questions come, as a user that follows a script gives them: for the
// file dialogs to come and for the modal dialogs to come, each used up in order by the question
// it answers. Thread-safe.
class AnswerQueue {
 public:
  // The answer to the next file dialog; nothing means Cancel.
  void answerFileDialog(std::optional<std::string> name);
  // The actions for the next modal dialog that is shown, in order.
  void answerNextDialog(std::vector<DialogAction> actions);

  // The next file dialog's answer, when one was given (which may be Cancel).
  std::optional<std::optional<std::string>> takeFileAnswer();
  // The next action on the dialog. Its first question takes the actions given for the next
  // dialog; nothing when none is left for it.
  std::optional<DialogAction> takeDialogAction(HWND hwndDlg);
  // The dialog was dismissed: what was left for it is dropped.
  void dialogDone(HWND hwndDlg);

 private:
  std::mutex mutex_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::deque<std::vector<DialogAction>> dialogAnswers_;
  std::map<HWND, std::deque<DialogAction>> running_;  // the actions left for each dialog shown
};

// A user acting on any dialog, modal or not (a settings page in a notebook, for one): performs
// the action and handles the messages it causes before returning. FALSE when the dialog does not
// exist, the calling thread does not own it, or the action names a control it does not have.
bool actOnDialog(HWND hwndDlg, const DialogAction& action);

// The dialog as a person would see it now; nothing when hwndDlg is no dialog.
std::optional<DialogView> describeDialog(HWND hwndDlg);

}  // namespace tessaly::pm
