// The desktop model's settings notebooks: an object's pages, a page as a dialog, and what the
// person does to the controls of a page.
#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "desktop/library_path.h"
#include "desktop/quoted_words.h"
#include "platform/pm_host.h"

#include <algorithm>

namespace tessaly::desktop {

Result<std::vector<SettingsTab>> DesktopModel::pages(const ObjectName& object) {
  Parts& p = *parts_;
  return p.read<Result<std::vector<SettingsTab>>>([&]() -> Result<std::vector<SettingsTab>> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    std::vector<SettingsTab> tabs;
    for (const shell::SettingsPage& page : shell::settingsPages(obj.value())) {
      tabs.push_back(
          {page.tab, page.hwndPage != NULLHANDLE || (page.info.pfnwp && page.info.dlgid != 0)});
    }
    return tabs;
  });
}

Result<ShownDialog> DesktopModel::page(const ObjectName& object, const std::string& pageTab) {
  Parts& p = *parts_;
  return p.read<Result<ShownDialog>>([&]() -> Result<ShownDialog> {
    Result<HWND> hwnd = p.pageWindow(object, pageTab);
    if (!hwnd) return failure(hwnd.error());
    const std::optional<pm::DialogView> view = pm::describeDialog(hwnd.value());
    if (!view)
      return failure("the page " + quoted(pageTab) + " of " + p.names.spell(object) +
                     " is not shown");
    ShownDialog dialog = dialogFrom(*view);
    // An object that keeps a library path edits it in its pages' entry fields.
    if (Result<WPObject*> obj = p.names.resolve(object); obj && libraryPathOf(obj.value())) {
      for (ShownControl& control : dialog.controls)
        control.filePath = control.kind == ControlKind::Entry;
    }
    return dialog;
  });
}

Status DesktopModel::type(const ObjectName& object, const std::string& pageTab,
                          std::uint32_t control, const std::string& text) {
  Parts& p = *parts_;
  return p.command<Status>(
      [&]() -> Status { return p.act(object, pageTab, pm::DialogAction::type(control, text)); });
}

Status DesktopModel::leave(const ObjectName& object, const std::string& pageTab,
                           std::uint32_t control) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<HWND> hwnd = p.pageWindow(object, pageTab);
    if (!hwnd) return failure(hwnd.error());
    const std::optional<pm::DialogView> view = pm::describeDialog(hwnd.value());
    const std::vector<pm::ControlView> controls = view ? view->controls : decltype(controls){};
    const auto left = std::find_if(controls.begin(), controls.end(),
                                   [&](const pm::ControlView& c) { return c.id == control; });
    if (left == controls.end())
      return failure("the page " + quoted(pageTab) + " of " + p.names.spell(object) +
                     " has no control " + std::to_string(control));
    if (std::none_of(controls.begin(), controls.end(),
                     [&](const pm::ControlView& c) { return c.takesFocus && c.id != control; })) {
      return failure("the page " + quoted(pageTab) + " has no other control to take the focus");
    }
    // The control first gets the focus if it does not have it, so that it has something to lose.
    if (!left->focused && !pm::actOnDialog(hwnd.value(), pm::DialogAction::focus(control))) {
      return failure("control " + std::to_string(control) + " cannot take the focus");
    }
    const auto losing = p.libraryFieldWithFocus(object, hwnd.value());
    if (!pm::actOnDialog(hwnd.value(), pm::DialogAction::tab()))
      return failure("the focus cannot leave control " + std::to_string(control));
    p.tellRefusedPath(losing);
    return Done{};
  });
}

Status DesktopModel::press(const ObjectName& object, const std::string& pageTab,
                           std::uint32_t control) {
  Parts& p = *parts_;
  return p.command<Status>(
      [&]() -> Status { return p.act(object, pageTab, pm::DialogAction::press(control)); });
}

Status DesktopModel::focus(const ObjectName& object, const std::string& pageTab,
                           std::uint32_t control) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<HWND> hwnd = p.pageWindow(object, pageTab);
    if (!hwnd) return failure(hwnd.error());
    const auto losing = p.libraryFieldWithFocus(object, hwnd.value());
    Status moved = p.act(object, pageTab, pm::DialogAction::focus(control));
    if (moved) p.tellRefusedPath(losing);
    return moved;
  });
}

}  // namespace tessaly::desktop
