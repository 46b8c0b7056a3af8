// The desktop model's functions for a front end that keeps windows open: what a folder window
// shows and when to show it again, icons by handle, the open views, menu items by identifier and
// the focus on a page's controls. The model's other functions are in desktop_model.cpp.
#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "platform/pm_host.h"
#include "platform/win_calls.h"

namespace tessaly::desktop {
namespace {

FolderItem itemOf(WPObject* obj) {
  return {shell::handleOfObject(obj), titleOf(obj), _somGetClassName(obj), isFolder(obj),
          (_wpQueryStyle(obj) & OBJSTYLE_TEMPLATE) != 0};
}

ObjectIcon iconOf(std::uint32_t handle, const std::optional<pm::PointerImage>& image) {
  ObjectIcon icon{handle, std::nullopt, 0, 0};
  if (!image) return icon;
  icon.picture = Picture(*image);
  // The pointer counts its hot spot from the bottom row up.
  icon.hotspotX = image->hotspotX;
  icon.hotspotY = image->height - 1 - image->hotspotY;
  return icon;
}

}  // namespace

Result<std::vector<FolderItem>> DesktopModel::items(const ObjectName& folder) {
  Parts& p = *parts_;
  return p.query<Result<std::vector<FolderItem>>>([&]() -> Result<std::vector<FolderItem>> {
    Result<WPObject*> where = p.names.resolveFolder(folder);
    if (!where) return failure(where.error());
    std::vector<FolderItem> listed;
    const std::vector<WPObject*> contents = shell::folderContents(where.value());
    listed.reserve(contents.size());
    for (WPObject* obj : contents) listed.push_back(itemOf(obj));
    return listed;
  });
}

Result<FolderItem> DesktopModel::item(const ObjectName& object) {
  Parts& p = *parts_;
  return p.query<Result<FolderItem>>([&]() -> Result<FolderItem> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    return itemOf(obj.value());
  });
}

Result<std::vector<ObjectIcon>> DesktopModel::icons(const std::vector<std::uint32_t>& handles,
                                                    IconKind kind) {
  Parts& p = *parts_;
  return p.query<Result<std::vector<ObjectIcon>>>([&]() -> Result<std::vector<ObjectIcon>> {
    std::vector<ObjectIcon> found;
    found.reserve(handles.size());
    for (std::uint32_t handle : handles) {
      WPObject* obj = shell::objectFromHandle(handle);
      if (obj == nullptr) {
        found.push_back({handle, std::nullopt, 0, 0});
        continue;
      }
      if (kind == IconKind::Open) {
        if (const HPOINTER open = shell::openIconPointerOf(obj); open != NULLHANDLE) {
          found.push_back(iconOf(handle, pm::queryPointerImage(open)));
          WinDestroyPointer(open);
          continue;
        }
      }
      found.push_back(iconOf(handle, pm::queryPointerImage(shell::iconPointerOf(obj))));
    }
    return found;
  });
}

Result<std::vector<OpenViewOf>> DesktopModel::openViews() {
  Parts& p = *parts_;
  return p.query<Result<std::vector<OpenViewOf>>>([&]() -> Result<std::vector<OpenViewOf>> {
    std::vector<OpenViewOf> views;
    for (WPObject* obj : shell::allObjects()) {
      for (const shell::OpenView& view : shell::openViews(obj))
        views.push_back({shell::handleOfObject(obj), view.view, view.handle});
    }
    return views;
  });
}

Status DesktopModel::closeView(const ObjectName& object, std::uintptr_t window) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    if (!shell::closeView(obj.value(), static_cast<HWND>(window)))
      return failure(object.spelling() + " has no such view open");
    return Done{};
  });
}

Status DesktopModel::choose(const ObjectName& object, std::uint32_t itemId) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    for (const shell::MenuEntry& entry : shell::popupMenu(obj.value())) {
      if (entry.separator || entry.cascade || entry.id != itemId) continue;
      // As select(): the object's answer tells only whether it handled the item itself.
      shell::selectMenuItem(obj.value(), entry.id);
      return Done{};
    }
    return failure("the menu of " + object.spelling() + " has no item " + std::to_string(itemId));
  });
}

Result<std::vector<NotebookPage>> DesktopModel::notebook(const ObjectName& object) {
  Parts& p = *parts_;
  return p.query<Result<std::vector<NotebookPage>>>([&]() -> Result<std::vector<NotebookPage>> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    std::vector<NotebookPage> pages;
    for (const shell::SettingsPage& page : shell::settingsPages(obj.value())) {
      pages.push_back(
          {page.tab, page.hwndPage != NULLHANDLE || (page.info.pfnwp && page.info.dlgid != 0)});
    }
    return pages;
  });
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

void DesktopModel::setMessageWaker(std::function<void()> wake) {
  parts_->shell.setWaker(std::move(wake));
}

}  // namespace tessaly::desktop
