// The desktop model's popup menus: an object's menu as its class builds it, less what cannot be
// done, and choosing an item. The menu a front end shows and the items select() carries out are
// the same list, so that no front end offers what the model would refuse.
#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "desktop/quoted_words.h"
#include "platform/pm_resource.h"

#include <algorithm>
#include <set>

namespace tessaly::desktop {
namespace {

// The items that put the object (or a new one like it) into another folder. Where no folder can
// take it (the desktop holds every folder there is), the chooser would offer nothing.
bool placesTheObject(ULONG id) {
  return id == WPMENUID_COPY || id == WPMENUID_MOVE || id == WPMENUID_CREATESHADOW ||
         id == WPMENUID_CREATEANOTHER;
}

// The shell's own views, which its Open cascade offers: choosing one opens it or brings it to the
// front, unless the object has no such view.
bool isShellView(ULONG id) {
  return id == OPEN_CONTENTS || id == OPEN_TREE || id == OPEN_DETAILS || id == OPEN_SETTINGS;
}

std::set<HWND> openViewsOf(WPObject* obj) {
  std::set<HWND> views;
  for (const shell::OpenView& view : shell::openViews(obj)) views.insert(view.handle);
  return views;
}

// The window of the object's open view `id`, or none.
HWND openViewOf(WPObject* obj, ULONG id) {
  for (const shell::OpenView& view : shell::openViews(obj))
    if (view.view == id) return view.handle;
  return NULLHANDLE;
}

// "Create new": a folder's cascade of the desktop's templates. Choosing one makes a new object
// from it in the folder, as dragging the template there does.
constexpr ULONG kCreateNew = 0x7100;  // the cascade; its items follow it, one per template

std::vector<WPObject*> desktopTemplates() {
  std::vector<WPObject*> found;
  for (const FolderNode& node : foldersFrom(shell::objectFromId("<WP_DESKTOP>"))) {
    for (WPObject* obj : shell::folderContents(shell::objectFromHandle(node.handle)))
      if ((_wpQueryStyle(obj) & OBJSTYLE_TEMPLATE) != 0) found.push_back(obj);
  }
  return found;
}

WPObject* templateOf(ULONG id) {
  if (id <= kCreateNew) return nullptr;
  const std::vector<WPObject*> templates = desktopTemplates();
  const ULONG index = id - kCreateNew - 1;
  return index < templates.size() ? templates[index] : nullptr;
}

void addCreateNew(WPObject* folder, std::vector<shell::MenuEntry>& entries) {
  if (!isFolder(folder) || (_wpQueryStyle(folder) & OBJSTYLE_TEMPLATE) != 0) return;
  const std::vector<WPObject*> templates = desktopTemplates();
  if (templates.empty()) return;
  // After the Open cascade.
  auto at = std::find_if(entries.begin(), entries.end(),
                         [](const shell::MenuEntry& e) { return e.id == WPMENUID_OPEN; });
  if (at != entries.end()) ++at;
  while (at != entries.end() && at->depth > 0) ++at;
  std::vector<shell::MenuEntry> added;
  shell::MenuEntry cascade;
  cascade.text = "Create ~new";
  cascade.id = kCreateNew;
  cascade.cascade = true;
  cascade.style = MIS_SUBMENU | MIS_TEXT;
  added.push_back(cascade);
  for (std::size_t i = 0; i < templates.size(); ++i) {
    shell::MenuEntry item;
    item.text = titleOf(templates[i]);
    item.id = kCreateNew + 1 + static_cast<ULONG>(i);
    item.depth = 1;
    item.style = MIS_TEXT;
    added.push_back(item);
  }
  entries.insert(at, added.begin(), added.end());
}

std::vector<shell::MenuEntry> offeredItems(WPObject* obj) {
  std::vector<shell::MenuEntry> entries = shell::popupMenu(obj);
  if (foldersFrom(shell::objectFromId("<WP_DESKTOP>"), obj).empty())
    std::erase_if(entries, [](const shell::MenuEntry& e) { return placesTheObject(e.id); });
  addCreateNew(obj, entries);
  return entries;
}

}  // namespace

std::string PopupChoice::spelling() const { return id ? std::to_string(*id) : quoted(text); }

Result<std::vector<PopupItem>> DesktopModel::menu(const ObjectName& object) {
  Parts& p = *parts_;
  return p.read<Result<std::vector<PopupItem>>>([&]() -> Result<std::vector<PopupItem>> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    std::vector<PopupItem> items;
    for (const shell::MenuEntry& entry : offeredItems(obj.value())) {
      items.push_back({entry.text, entry.id, entry.depth, entry.separator, entry.cascade,
                       (entry.attribute & MIA_DISABLED) == 0, (entry.attribute & MIA_CHECKED) != 0,
                       entry.inert});
    }
    return items;
  });
}

Status DesktopModel::select(const ObjectName& object, const PopupChoice& item) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    for (const shell::MenuEntry& entry : offeredItems(obj.value())) {
      if (entry.separator || entry.cascade) continue;
      if (item.id ? entry.id != *item.id : !sameItemText(entry.text, item.text)) continue;
      if (entry.inert)
        return failure(quoted(entry.text) + " of " + p.names.spell(object) + " does nothing here");
      if ((entry.attribute & MIA_DISABLED) != 0)
        return failure(quoted(entry.text) + " of " + p.names.spell(object) + " is not available");
      if (WPObject* templateObject = templateOf(entry.id)) {
        WPObject* made = shell::createFromTemplate(templateObject, obj.value());
        if (made == nullptr)
          return failure(quoted(entry.text) + " made no object in " + p.names.spell(object));
        p.user.tell(
            notices::ObjectMade{shell::handleOfObject(obj.value()), shell::handleOfObject(made)});
        return Done{};
      }
      // What the object answers tells only whether it handled the item itself; a chosen item
      // that it passed on (or that does its work quietly) is no error of the user's. One of the
      // shell's views that opened nothing is said, with what the object lacks.
      const std::uint32_t handle = shell::handleOfObject(obj.value());
      const bool view = isShellView(entry.id);
      const HWND open = view ? openViewOf(obj.value(), entry.id) : NULLHANDLE;
      const std::set<HWND> before = openViewsOf(obj.value());
      const std::string title = titleOf(obj.value());
      shell::selectMenuItem(obj.value(), entry.id);
      WPObject* after = shell::objectFromHandle(handle);
      if (after == nullptr || !view) return Done{};
      if (open != NULLHANDLE && openViewsOf(after).contains(open)) {
        p.user.tell(notices::ViewSurfaced{handle, open});
      } else if (openViewsOf(after) == before) {
        return failure(quoted(title) + " has no " + viewName(entry.id) + " to open");
      }
      return Done{};
    }
    return failure("the menu of " + p.names.spell(object) + " has no item " + item.spelling());
  });
}

}  // namespace tessaly::desktop
