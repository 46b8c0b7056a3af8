#include "desktop/desktop_user.h"

#include "desktop/host_settings.h"

namespace tessaly::desktop {
namespace {

std::string describeAction(const pm::DialogAction& action) {
  switch (action.kind) {
    case pm::DialogAction::Kind::Escape: return "Escape";
    case pm::DialogAction::Kind::Enter: return "Enter";
    case pm::DialogAction::Kind::Close: return "Close";
    case pm::DialogAction::Kind::Press: return "press " + std::to_string(action.id);
    case pm::DialogAction::Kind::Type:
      return "type " + quoted(action.text) + " into " + std::to_string(action.id);
    case pm::DialogAction::Kind::Focus: return "focus on " + std::to_string(action.id);
  }
  return "?";
}

}  // namespace

std::optional<std::string> DesktopUser::chooseFile(const pm::FileDialogRequest& request) {
  std::optional<std::string> answer = ScriptedUser::chooseFile(request);
  notices_("file dialog " + quoted(request.title) + " proposes " + quoted(request.proposedName) +
           ": " + (answer ? "answered " + quoted(*answer) : std::string("cancelled")));
  return answer;
}

std::optional<pm::DialogAction> DesktopUser::nextDialogAction(const pm::DialogView& dialog) {
  std::optional<pm::DialogAction> action = ScriptedUser::nextDialogAction(dialog);
  if (action) notices_("dialog " + std::to_string(dialog.id) + ": " + describeAction(*action));
  return action;
}

void DesktopUser::dialogShown(const pm::DialogView& dialog) {
  ScriptedUser::dialogShown(dialog);
  std::string line = "dialog " + std::to_string(dialog.id) + " shown";
  if (!dialog.title.empty()) line += ": " + quoted(dialog.title);
  notices_(line);
}

void DesktopUser::dialogDismissed(HWND hwndDlg, ULONG idDlg, ULONG result) {
  ScriptedUser::dialogDismissed(hwndDlg, idDlg, result);
  notices_("dialog " + std::to_string(idDlg) + " dismissed with " + std::to_string(result));
}

void DesktopUser::beep(ULONG frequency, ULONG duration) {
  ScriptedUser::beep(frequency, duration);
  notices_("beep: " + std::to_string(frequency) + " Hz for " + std::to_string(duration) + " ms");
}

void DesktopUser::helpShown(const pm::HelpShown& help) {
  ScriptedUser::helpShown(help);
  std::string line = "help: panel " + std::to_string(help.panel);
  line += help.found ? " " : " not found in ";
  line += quoted(help.found ? help.title : help.library);
  notices_(line);
}

void DesktopUser::repaint(HWND hwnd, const std::optional<RECTL>& rect, bool includeChildren) {
  ScriptedUser::repaint(hwnd, rect, includeChildren);
  notices_(std::string("repaint: ") + (rect ? "part of a window" : "whole window"));
}

}  // namespace tessaly::desktop
