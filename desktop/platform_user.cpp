#include "desktop/platform_user.h"

#include "desktop/object_names.h"
#include "platform/pm_host.h"
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"

namespace tessaly::desktop {
namespace {

// What a person would call a control, from its window class and style.
std::string controlKind(const pm::ControlView& control) {
  if (control.windowClass == "#6") return "entry";
  if (control.windowClass == "#3") return "button";
  if (control.windowClass == "#5") {
    switch (control.style & 0x7F) {
      case SS_TEXT: return "text";
      case SS_ICON: return "icon";
      case SS_GROUPBOX: return "group";
      default: return "static";
    }
  }
  return control.windowClass;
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

// The desktop's folders from the desktop down, each followed by the folders it holds; the object
// itself and what it holds are left out, since nothing goes into itself.
void addFolders(WPObject* folder, WPObject* leftOut, int depth, std::vector<FolderChoice>& into) {
  if (folder == leftOut || !isFolder(folder)) return;
  into.push_back({shell::handleOfObject(folder), titleOf(folder), depth});
  for (WPObject* obj : shell::folderContents(folder)) addFolders(obj, leftOut, depth + 1, into);
}

}  // namespace

Dialog dialogFrom(const pm::DialogView& view) {
  Dialog dialog{view.hwnd, view.id, view.modal, view.title, view.x,
                view.y,    view.cx, view.cy,    view.font,  {}};
  for (const pm::ControlView& control : view.controls) {
    std::optional<Picture> picture;
    if (auto image = pm::queryPointerImage(control.pointer)) picture = Picture(*image);
    const bool button = control.windowClass == "#3";
    dialog.controls.push_back({control.id, controlKind(control), control.style, control.text,
                               control.x, control.y, control.cx, control.cy, control.font,
                               std::move(picture), control.textLimit, control.focused,
                               (control.style & DT_CENTER) != 0, (control.style & WS_DISABLED) == 0,
                               button && (control.style & BS_DEFAULT) != 0});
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
  }
  return pm::DialogAction::escape();
}

void PlatformUser::answerFileDialog(std::optional<std::string> name) {
  std::lock_guard<std::mutex> held(mutex_);
  fileAnswers_.push_back(std::move(name));
}

void PlatformUser::answerNextDialog(std::vector<DialogStep> steps) {
  std::lock_guard<std::mutex> held(mutex_);
  dialogAnswers_.push_back(std::move(steps));
}

void PlatformUser::tell(const Notice& notice) const {
  if (person_ != nullptr) person_->notice(notice);
}

std::optional<std::string> PlatformUser::chooseFile(const pm::FileDialogRequest& request) {
  const FileRequest asked{request.title, request.proposedName, request.saveAs};
  std::optional<std::optional<std::string>> given;
  {
    std::lock_guard<std::mutex> held(mutex_);
    if (!fileAnswers_.empty()) {
      given = std::move(fileAnswers_.front());
      fileAnswers_.pop_front();
    }
  }
  if (!given && person_ != nullptr) given = person_->chooseFile(asked);
  const std::optional<std::string> answer = given.value_or(std::nullopt);
  tell(notices::FileChosen{asked, answer});
  return answer;
}

std::optional<pm::DialogAction> PlatformUser::nextDialogAction(const pm::DialogView& dialog) {
  std::optional<DialogStep> step;
  {
    std::lock_guard<std::mutex> held(mutex_);
    auto running = running_.find(dialog.hwnd);
    if (running == running_.end()) {
      // The first question of a dialog takes the next steps given beforehand.
      std::deque<DialogStep> steps;
      if (!dialogAnswers_.empty()) {
        steps.assign(dialogAnswers_.front().begin(), dialogAnswers_.front().end());
        dialogAnswers_.pop_front();
      }
      running = running_.emplace(dialog.hwnd, std::move(steps)).first;
    }
    if (!running->second.empty()) {
      step = std::move(running->second.front());
      running->second.pop_front();
    }
  }
  if (!step && person_ != nullptr) step = person_->nextDialogStep(dialogFrom(dialog));
  if (!step) return std::nullopt;
  tell(notices::DialogStepTaken{dialog.hwnd, dialog.id, *step});
  return actionFrom(*step);
}

void PlatformUser::dialogShown(const pm::DialogView& dialog) {
  tell(notices::DialogShown{dialogFrom(dialog)});
}

void PlatformUser::dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) {
  {
    std::lock_guard<std::mutex> held(mutex_);
    running_.erase(hwndDlg);
  }
  tell(notices::DialogDismissed{hwndDlg, idDlg, result});
}

void PlatformUser::beep(ULONG frequency, ULONG duration) {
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
  addFolders(shell::objectFromId("<WP_DESKTOP>"), obj, 0, request.folders);
  std::optional<std::uint32_t> chosen;
  if (person_ != nullptr) chosen = person_->chooseFolder(request);
  WPObject* folder = chosen ? shell::objectFromHandle(*chosen) : nullptr;
  if (!isFolder(folder)) folder = nullptr;
  tell(notices::FolderChosen{request.action, request.objectTitle,
                             folder ? std::optional<std::string>(titleOf(folder)) : std::nullopt});
  return folder;
}

bool PlatformUser::confirmDelete(const std::string& title, std::uint32_t object) const {
  return person_ == nullptr || person_->confirmDelete(title, object);
}

}  // namespace tessaly::desktop
