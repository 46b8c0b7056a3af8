#pragma once
// The person at the desktop, in the desktop model's own terms: the notices of everything the
// shell shows or sounds (dialogs, help panels, alarm tones, repaints, changed icons), in the order
// it happened, and the questions only a person can answer (file dialogs, modal dialogs, delete
// confirmations, the folder an object is copied or moved to). A front end gives the model one
// Person; the script reader prints the notices and answers nothing itself, a graphical front end
// shows them and asks the person at the screen.

#include "library/picture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaly::desktop {

// What a control of a dialog is, as a person tells them apart.
enum class ControlKind {
  Text,    // a label
  Entry,   // an entry field
  Button,  // a push button
  Group,   // a group box framing other controls
  Icon,    // a static icon
  Static,  // another static control
  Other,   // a control of another window class (ShownControl::windowClass names it)
};

// A control of a dialog or settings page. Positions and sizes are dialog units from the lower
// left corner of the dialog, as its template gives them.
struct ShownControl {
  std::uint32_t id = 0;  // 0xFFFF for a control without one (labels)
  ControlKind kind = ControlKind::Other;
  std::string windowClass;  // the platform's name of the control's window class
  std::uint32_t style = 0;  // the template's style bits
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string font;                // "" for the dialog's font
  std::optional<Picture> picture;  // what an icon control shows
  std::uint32_t textLimit = 0;     // entry fields: the most characters the field takes
  bool focused = false;
  bool centred = false;        // text stands in the middle across the control (else on the left)
  bool enabled = true;         // takes clicks and the focus
  bool defaultButton = false;  // push buttons: the one the Enter key presses
  bool filePath = false;       // entry fields: the text is a file's path (a library's)
};

// A dialog or settings page as the person sees it.
struct ShownDialog {
  std::uintptr_t window = 0;  // the same in every notice about one dialog
  std::uint32_t id = 0;       // the template's identifier
  bool modal = false;
  std::string title;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string font;
  std::vector<ShownControl> controls;
};

// One thing the person does to a dialog.
struct DialogStep {
  enum class Kind {
    Escape,  // the Escape key
    Enter,   // the Enter key
    Close,   // "Close" of the dialog's system menu
    Press,   // click on push button `control`
    Type,    // put the focus into entry field `control` and make `text` its contents
    Focus,   // move the focus to `control`
    Tab,     // the Tab key: the focus moves on to the next control that takes it
  };
  Kind kind = Kind::Escape;
  std::uint32_t control = 0;
  std::string text;

  static DialogStep escape() { return {Kind::Escape, 0, {}}; }
  static DialogStep enter() { return {Kind::Enter, 0, {}}; }
  static DialogStep close() { return {Kind::Close, 0, {}}; }
  static DialogStep press(std::uint32_t button) { return {Kind::Press, button, {}}; }
  static DialogStep type(std::uint32_t field, std::string text) {
    return {Kind::Type, field, std::move(text)};
  }
  static DialogStep focus(std::uint32_t control) { return {Kind::Focus, control, {}}; }
  static DialogStep tab() { return {Kind::Tab, 0, {}}; }
};

struct FileRequest {
  std::string title;
  std::string proposedName;  // the full file name the dialog starts with
  bool saveAs = false;
};

// The shell's delete confirmation: the objects about to be deleted, asked once for all of them.
struct DeleteRequest {
  std::vector<std::uint32_t> objects;  // by handle
  std::vector<std::string> titles;     // in the same order
};

// A folder of a tree of folders, in the order the desktop holds them: each folder is followed by
// the folders it holds, one level deeper (the tree's top has depth 0).
struct FolderNode {
  std::uint32_t handle = 0;
  std::string title;
  int depth = 0;
};

// The shell asks where an object is to go: Copy..., Move..., Create shadow... or Create
// another... of its menu.
struct FolderRequest {
  std::uint32_t object = 0;
  std::string objectTitle;
  std::string action;               // "Copy", "Move", "Create shadow" or "Create another"
  std::vector<FolderNode> folders;  // every folder it can go to, from the desktop down
};

namespace notices {

struct DialogShown {
  ShownDialog dialog;  // as it looked when it came up
};
// A step taken on a modal dialog, answered beforehand or by the person.
struct DialogStepTaken {
  std::uintptr_t window = 0;
  std::uint32_t dialogId = 0;
  DialogStep step;
};
struct DialogDismissed {
  std::uintptr_t window = 0;
  std::uint32_t dialogId = 0;
  std::uint32_t result = 0;
};
struct FileChosen {
  FileRequest request;
  std::optional<std::string> answer;  // nothing: cancelled
};
struct FolderChosen {
  std::string action;  // as FolderRequest has it
  std::string objectTitle;
  std::optional<std::string> answer;  // the chosen folder's title; nothing: cancelled
};
struct Tone {
  std::uint32_t frequency = 0;  // Hz
  std::uint32_t duration = 0;   // ms
};
struct HelpPanel {
  std::string library;  // the help library as the caller named it
  std::uint32_t panel = 0;
  bool found = false;  // the library could be read and holds the panel
  std::string title;
  std::string text;
};
// A window asked to be painted again; `object` is the object whose open view it is, when it is
// one (0 otherwise).
struct Repaint {
  std::uintptr_t window = 0;
  std::uint32_t object = 0;
  bool whole = true;  // the whole window, or a part of it
};
// A view that was open already was asked for again: the shell brings it to the front.
struct ViewSurfaced {
  std::uint32_t object = 0;
  std::uintptr_t window = 0;  // the view's window, as DesktopModel::openViews answers it
};
// The person made an object in a folder from a menu (from one of the desktop's templates): a
// front end shows it, as it shows the objects a drop brings (DropResult).
struct ObjectMade {
  std::uint32_t folder = 0;
  std::uint32_t object = 0;
};
// An object shows another icon now (the icon editor saved it, a drop gave it one).
struct IconChanged {
  std::uint32_t object = 0;
};
// What a folder holds changed: objects came or went, or took other titles. Told once per folder
// at the end of the model call (or message pump) that changed it; the folder may be gone by then.
struct FolderChanged {
  std::uint32_t folder = 0;
};
// Something the model itself has to tell the person ("drop refused by ...").
struct Message {
  std::string text;
};

}  // namespace notices

using Notice =
    std::variant<notices::DialogShown, notices::DialogStepTaken, notices::DialogDismissed,
                 notices::FileChosen, notices::FolderChosen, notices::Tone, notices::HelpPanel,
                 notices::Repaint, notices::ViewSurfaced, notices::ObjectMade, notices::IconChanged,
                 notices::FolderChanged, notices::Message>;

// The questions come only when the front end gave no answer beforehand (DesktopModel::answerFile
// and the like); they are asked on the thread that drives the model, in the middle of the model
// call that made the shell ask, and must be answered before that call can go on.
class Person {
 public:
  virtual ~Person() = default;

  virtual void notice(const Notice& notice) = 0;

  // The file dialog: the chosen full file name, or nothing for Cancel.
  virtual std::optional<std::string> chooseFile(const FileRequest& request) {
    (void)request;
    return std::nullopt;
  }
  // The next step on a modal dialog; nothing when the person is done with it, and the dialog is
  // then closed as from its system menu.
  virtual std::optional<DialogStep> nextDialogStep(const ShownDialog& dialog) {
    (void)dialog;
    return std::nullopt;
  }
  // The delete confirmation, once for every object deleted together; true deletes them.
  virtual bool confirmDelete(const DeleteRequest& request) {
    (void)request;
    return true;
  }
  // Where an object is to go: the handle of one of the request's folders, or nothing to cancel.
  virtual std::optional<std::uint32_t> chooseFolder(const FolderRequest& request) {
    (void)request;
    return std::nullopt;
  }
};

}  // namespace tessaly::desktop
