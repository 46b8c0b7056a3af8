#include "desktop/platform_user.h"

#include "desktop/object_names.h"
#include "platform/pm_host.h"
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"

namespace tessaly::desktop {
namespace {

// What a person would call a control, from its window class and style.
ControlKind controlKind(const pm::ControlView& control) {
  switch (control.controlClass) {
    case pm::ControlClass::Entry: return ControlKind::Entry;
    case pm::ControlClass::Button: return ControlKind::Button;
    case pm::ControlClass::Static:
      switch (control.style & 0x7F) {
        case SS_TEXT: return ControlKind::Text;
        case SS_ICON: return ControlKind::Icon;
        case SS_GROUPBOX: return ControlKind::Group;
        default: return ControlKind::Static;
      }
    case pm::ControlClass::Other: break;
  }
  return ControlKind::Other;
}

// The object whose open view the window is, if any.
std::uint32_t objectViewing(HWND hwnd) {
  if (hwnd == NULLHANDLE) return 0;
  for (WPObject* obj : shell::allObjects()) {
    for (const shell::OpenView& view : shell::openViews(obj)) {
      if (view.handle == hwnd) return shell::handleOfObject(obj);
    }
  }
  return 0;
}

std::string actionOf(ULONG menuId) {
  switch (menuId) {
    case WPMENUID_COPY: return "Copy";
    case WPMENUID_MOVE: return "Move";
    case WPMENUID_CREATESHADOW: return "Create shadow";
    case WPMENUID_CREATEANOTHER: return "Create another";
    default: return "Place";
  }
}

void addFolders(WPObject* folder, WPObject* leftOut, int depth, std::vector<FolderNode>& into) {
  if (folder == leftOut || !isFolder(folder)) return;
  into.push_back({shell::handleOfObject(folder), titleOf(folder), depth});
  for (WPObject* obj : shell::folderContents(folder)) addFolders(obj, leftOut, depth + 1, into);
}

}  // namespace

std::vector<FolderNode> foldersFrom(WPObject* top, WPObject* leftOut) {
  std::vector<FolderNode> folders;
  addFolders(top, leftOut, 0, folders);
  return folders;
}

ShownDialog dialogFrom(const pm::DialogView& view) {
  ShownDialog dialog{view.hwnd, view.id, view.modal, view.title, view.x,
                     view.y,    view.cx, view.cy,    view.font,  {}};
  for (const pm::ControlView& control : view.controls) {
    std::optional<Picture> picture;
    if (auto image = pm::queryPointerImage(control.pointer)) picture = Picture(*image);
    const ControlKind kind = controlKind(control);
    dialog.controls.push_back({control.id, kind, control.windowClass, control.style, control.text,
                               control.x, control.y, control.cx, control.cy, control.font,
                               std::move(picture), control.textLimit, control.focused,
                               (control.style & DT_CENTER) != 0, (control.style & WS_DISABLED) == 0,
                               kind == ControlKind::Button && (control.style & BS_DEFAULT) != 0});
  }
  return dialog;
}

pm::DialogAction actionFrom(const DialogStep& step) {
  using From = DialogStep::Kind;
  switch (step.kind) {
    case From::Escape: return pm::DialogAction::escape();
    case From::Enter: return pm::DialogAction::enter();
    case From::Close: return pm::DialogAction::close();
    case From::Press: return pm::DialogAction::press(step.control);
    case From::Type: return pm::DialogAction::type(step.control, step.text);
    case From::Focus: return pm::DialogAction::focus(step.control);
    case From::Tab: return pm::DialogAction::tab();
  }
  return pm::DialogAction::escape();
}

DialogStep stepFrom(const pm::DialogAction& action) {
  using From = pm::DialogAction::Kind;
  switch (action.kind) {
    case From::Escape: return DialogStep::escape();
    case From::Enter: return DialogStep::enter();
    case From::Close: return DialogStep::close();
    case From::Press: return DialogStep::press(action.id);
    case From::Type: return DialogStep::type(action.id, action.text);
    case From::Focus: return DialogStep::focus(action.id);
    case From::Tab: return DialogStep::tab();
  }
  return DialogStep::escape();
}

void PlatformUser::answerFileDialog(std::optional<std::string> name) {
  answers_.answerFileDialog(std::move(name));
}

void PlatformUser::answerNextDialog(const std::vector<DialogStep>& steps) {
  std::vector<pm::DialogAction> actions;
  for (const DialogStep& step : steps) actions.push_back(actionFrom(step));
  answers_.answerNextDialog(std::move(actions));
}

void PlatformUser::tell(const Notice& notice) const {
  if (person_ != nullptr) person_->notice(notice);
}

std::optional<std::string> PlatformUser::chooseFile(const pm::FileDialogRequest& request) {
  const FileRequest asked{request.title, request.proposedName, request.saveAs};
  std::optional<std::optional<std::string>> given = answers_.takeFileAnswer();
  if (!given && person_ != nullptr) given = person_->chooseFile(asked);
  const std::optional<std::string> answer = given.value_or(std::nullopt);
  tell(notices::FileChosen{asked, answer});
  return answer;
}

std::optional<pm::DialogAction> PlatformUser::nextDialogAction(const pm::DialogView& dialog) {
  std::optional<pm::DialogAction> action = answers_.takeDialogAction(dialog.hwnd);
  if (!action && person_ != nullptr) {
    if (std::optional<DialogStep> step = person_->nextDialogStep(dialogFrom(dialog)))
      action = actionFrom(*step);
  }
  if (!action) return std::nullopt;
  tell(notices::DialogStepTaken{dialog.hwnd, dialog.id, stepFrom(*action)});
  return action;
}

void PlatformUser::dialogShown(const pm::DialogView& dialog) {
  tell(notices::DialogShown{dialogFrom(dialog)});
}

void PlatformUser::dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) {
  answers_.dialogDone(hwndDlg);
  tell(notices::DialogDismissed{hwndDlg, idDlg, result});
}

void PlatformUser::beep(ULONG frequency, ULONG duration) {
  ++tones_;
  tell(notices::Tone{frequency, duration});
}

void PlatformUser::helpShown(const pm::HelpShown& help) {
  tell(notices::HelpPanel{help.library, help.panel, help.found, help.title, help.text});
}

void PlatformUser::repaint(HWND hwnd, const std::optional<RECTL>& rect, bool) {
  tell(notices::Repaint{hwnd, objectViewing(hwnd), !rect.has_value()});
}

WPObject* PlatformUser::chooseFolder(WPObject* obj, ULONG menuId) const {
  FolderRequest request{shell::handleOfObject(obj), titleOf(obj), actionOf(menuId), {}};
  request.folders = foldersFrom(shell::objectFromId("<WP_DESKTOP>"), obj);
  std::optional<std::uint32_t> chosen;
  if (person_ != nullptr) chosen = person_->chooseFolder(request);
  WPObject* folder = chosen ? shell::objectFromHandle(*chosen) : nullptr;
  if (!isFolder(folder)) folder = nullptr;
  tell(notices::FolderChosen{request.action, request.objectTitle,
                             folder ? std::optional<std::string>(titleOf(folder)) : std::nullopt});
  return folder;
}

bool PlatformUser::confirmDelete(WPObject* obj) const {
  if (confirmed_.contains(obj)) return true;
  return person_ == nullptr ||
         person_->confirmDelete(DeleteRequest{{shell::handleOfObject(obj)}, {titleOf(obj)}});
}

bool PlatformUser::confirmBeforehand(const std::vector<WPObject*>& objects) {
  DeleteRequest request;
  for (WPObject* obj : objects) {
    request.objects.push_back(shell::handleOfObject(obj));
    request.titles.push_back(titleOf(obj));
  }
  if (person_ != nullptr && !person_->confirmDelete(request)) return false;
  confirmed_.insert(objects.begin(), objects.end());
  return true;
}

}  // namespace tessaly::desktop
