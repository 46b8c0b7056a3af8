// The desktop model's functions on objects: making them, opening and closing their views,
// deleting, renaming and setting them up, and what a folder lists and shows of them.
#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "desktop/library_path.h"
#include "desktop/sha256.h"
#include "library/library_format.h"
#include "platform/pm_host.h"
#include "platform/win_calls.h"
#include "platform/wpfolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace tessaly::desktop {
namespace {

FolderItem itemOf(WPObject* obj) {
  const ULONG style = _wpQueryStyle(obj);
  return {shell::handleOfObject(obj),
          titleOf(obj),
          _somGetClassName(obj),
          isFolder(obj),
          (style & OBJSTYLE_TEMPLATE) != 0,
          (style & OBJSTYLE_NORENAME) == 0};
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

bool hasFolderViewOpen(WPObject* obj) {
  for (const shell::OpenView& view : shell::openViews(obj)) {
    if (view.view == OPEN_CONTENTS || view.view == OPEN_TREE || view.view == OPEN_DETAILS)
      return true;
  }
  return false;
}

ObjectIcon iconOf(WPObject* obj, IconKind kind) {
  const std::uint32_t handle = shell::handleOfObject(obj);
  if (kind == IconKind::Shown) kind = hasFolderViewOpen(obj) ? IconKind::Open : IconKind::Normal;
  if (kind == IconKind::Open) {
    if (const HPOINTER open = shell::openIconPointerOf(obj); open != NULLHANDLE) {
      ObjectIcon icon = iconOf(handle, pm::queryPointerImage(open));
      WinDestroyPointer(open);
      return icon;
    }
  }
  return iconOf(handle, pm::queryPointerImage(shell::iconPointerOf(obj)));
}

// Why an object kept its title, as far as the model can tell: an object in an Icon Folder is one of
// its library's icons, whose title is its entry's name, which the library must take first.
std::string whyTitleKept(WPObject* obj, const std::string& title) {
  if ((_wpQueryStyle(obj) & OBJSTYLE_NORENAME) != 0) return "it takes no other title";
  WPObject* folder = shell::folderOf(obj);
  const std::optional<std::string> library =
      folder != nullptr ? libraryPathOf(folder) : std::nullopt;
  if (!library || library->empty()) return "it did not take the title";
  if (title.size() > static_cast<std::size_t>(kMaxNameLength))
    return "a library keeps names of at most " + std::to_string(kMaxNameLength) + " characters";
  if (std::optional<std::string> why = whyNotALibrary(*library)) return *why;
  if (::access(library->c_str(), W_OK) != 0)
    return *library + " cannot be written: " + std::strerror(errno);
  return "its entry is no longer in " + *library +
         " as the folder read it (Refresh now reads it "
         "again)";
}

}  // namespace

Status DesktopModel::create(const std::string& className, const std::string& title,
                            const ObjectName& folder, const std::optional<std::string>& setup) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> where = p.names.resolveFolder(folder);
    if (!where) return failure(where.error());
    SOMClass* cls = shell::classFromName(className);
    if (cls == nullptr) {
      std::string known;
      for (const std::string& name : shell::registeredClasses()) known += " " + name;
      return failure("unknown class " + className + " (registered:" + known + ")");
    }
    std::string titleText = title, setupText = setup.value_or("");
    WPObject* made = _wpclsNew(cls, titleText.data(), setupText.data(), where.value(), FALSE);
    if (made == nullptr) return failure("the class " + className + " made no object");
    return Done{};
  });
}

Status DesktopModel::createFromTemplate(const ObjectName& templateObject,
                                        const std::optional<std::string>& title,
                                        const ObjectName& folder) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> source = p.names.resolve(templateObject);
    if (!source) return failure(source.error());
    Result<WPObject*> where = p.names.resolveFolder(folder);
    if (!where) return failure(where.error());
    WPObject* made =
        shell::createFromTemplate(source.value(), where.value(), title ? title->c_str() : nullptr);
    if (made == nullptr) return failure(p.names.spell(templateObject) + " is not a template");
    return Done{};
  });
}

Result<OpenedView> DesktopModel::open(const ObjectName& object, std::uint32_t view) {
  Parts& p = *parts_;
  return p.command<Result<OpenedView>>([&]() -> Result<OpenedView> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    std::set<HWND> before;
    for (const shell::OpenView& open : shell::openViews(obj.value())) before.insert(open.handle);
    const HWND handle = shell::openView(obj.value(), view);
    OpenedView opened;
    opened.handle = handle;
    for (const shell::OpenView& open : shell::openViews(obj.value())) {
      if (open.handle == handle || (handle == NULLHANDLE && !before.contains(open.handle))) {
        opened.description = viewName(open.view) + " open";
        break;
      }
    }
    if (opened.description.empty())
      opened.description = handle != NULLHANDLE ? "opened" : "no view opened";
    if (before.contains(handle))
      p.user.tell(notices::ViewSurfaced{shell::handleOfObject(obj.value()), handle});
    return opened;
  });
}

Status DesktopModel::close(const ObjectName& object) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    shell::closeObject(obj.value());
    return Done{};
  });
}

Status DesktopModel::remove(const std::vector<ObjectName>& objects) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<std::vector<WPObject*>> found = p.names.resolveAll(objects);
    if (!found) return failure(found.error());
    for (std::size_t i = 0; i < objects.size(); ++i) {
      WPObject* obj = found.value()[i];
      if (obj == shell::objectFromId("<WP_DESKTOP>") || obj == shell::objectFromId("<WP_NOWHERE>"))
        return failure(p.names.spell(objects[i]) + " belongs to the shell and cannot be deleted");
      if ((_wpQueryStyle(obj) & OBJSTYLE_NODELETE) != 0)
        return failure(p.names.spell(objects[i]) + " cannot be deleted");
    }
    if (!p.user.confirmBeforehand(found.value())) {
      return failure(objects.size() == 1 ? p.names.spell(objects.front()) + " was not deleted"
                                         : "nothing was deleted");
    }
    std::vector<std::uint32_t> handles;
    for (WPObject* obj : found.value()) handles.push_back(shell::handleOfObject(obj));
    std::string kept;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      // An object deleted with a folder deleted before it is gone already.
      WPObject* obj = shell::objectFromHandle(handles[i]);
      if (obj != nullptr && shell::deleteObject(obj) != OK_DELETE)
        kept += (kept.empty() ? "" : ", ") + p.names.spell(objects[i]);
    }
    p.user.endConfirmed();
    if (!kept.empty())
      return failure(kept + (handles.size() == 1 ? " was" : " were") + " not deleted");
    return Done{};
  });
}

Status DesktopModel::rename(const ObjectName& object, const std::string& title) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    if (title.empty()) return failure("a title cannot be empty");
    if (!shell::renameObject(obj.value(), title))
      return failure(p.names.spell(object) +
                     " kept its title: " + whyTitleKept(obj.value(), title));
    return Done{};
  });
}

Status DesktopModel::setup(const ObjectName& object, const std::string& setupString) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    if (!shell::applySetup(obj.value(), setupString)) {
      return failure(p.names.spell(object) + " did not take the setup string");
    }
    return Done{};
  });
}

Result<std::vector<FolderItem>> DesktopModel::list(const ObjectName& folder) {
  Parts& p = *parts_;
  return p.read<Result<std::vector<FolderItem>>>([&]() -> Result<std::vector<FolderItem>> {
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

Result<std::vector<FolderNode>> DesktopModel::tree(const ObjectName& folder) {
  Parts& p = *parts_;
  return p.read<Result<std::vector<FolderNode>>>([&]() -> Result<std::vector<FolderNode>> {
    Result<WPObject*> top = p.names.resolveFolder(folder);
    if (!top) return failure(top.error());
    return foldersFrom(top.value());
  });
}

Result<std::vector<ObjectIcon>> DesktopModel::icons(const std::vector<ObjectName>& objects,
                                                    IconKind kind) {
  Parts& p = *parts_;
  return p.query<Result<std::vector<ObjectIcon>>>([&]() -> Result<std::vector<ObjectIcon>> {
    std::vector<ObjectIcon> found;
    found.reserve(objects.size());
    for (const ObjectName& name : objects) {
      if (name.kind == ObjectName::Kind::Handle &&
          shell::objectFromHandle(name.handle) == nullptr) {
        found.push_back({name.handle, std::nullopt, 0, 0});
        continue;
      }
      Result<WPObject*> obj = p.names.resolve(name);
      if (!obj) return failure(obj.error());
      found.push_back(iconOf(obj.value(), kind));
    }
    return found;
  });
}

Result<std::vector<std::string>> DesktopModel::digests(const std::vector<ObjectName>& objects) {
  Parts& p = *parts_;
  return p.read<Result<std::vector<std::string>>>([&]() -> Result<std::vector<std::string>> {
    Result<std::vector<WPObject*>> found = p.names.resolveAll(objects);
    if (!found) return failure(found.error());
    std::vector<std::string> digests;
    for (WPObject* obj : found.value()) {
      const std::vector<BYTE> icon = shell::iconBytesOf(obj);
      digests.push_back(icon.empty() ? "-" : sha256Hex(icon, 12));
    }
    return digests;
  });
}

Result<std::optional<std::string>> DesktopModel::shownFile(const ObjectName& folder) {
  Parts& p = *parts_;
  return p.read<Result<std::optional<std::string>>>([&]() -> Result<std::optional<std::string>> {
    Result<WPObject*> obj = p.names.resolveFolder(folder);
    if (!obj) return failure(obj.error());
    const std::uint32_t handle = shell::handleOfObject(obj.value());
    const std::optional<std::string> library = libraryPathOf(obj.value());
    if (!library || library->empty()) {
      p.shownFiles.erase(handle);
      return std::optional<std::string>();
    }
    auto known = p.shownFiles.find(handle);
    if (known == p.shownFiles.end() || known->second.path != *library)
      p.shownFiles[handle] = {*library, stampOf(*library)};
    return library;
  });
}

Status DesktopModel::fileChanged(const ObjectName& folder) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolveFolder(folder);
    if (!obj) return failure(obj.error());
    const auto known = p.shownFiles.find(shell::handleOfObject(obj.value()));
    if (known == p.shownFiles.end()) return Done{};
    const FileStamp now = stampOf(known->second.path);
    if (now == known->second.seen) return Done{};
    _wpRefresh(obj.value(), OPEN_CONTENTS, nullptr);
    known->second.seen = now;
    return Done{};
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
      return failure(p.names.spell(object) + " has no such view open");
    return Done{};
  });
}

}  // namespace tessaly::desktop
