// The context menu as the user gets it: the shell's standard items, filtered by the object
// (wpFilterPopupMenu), with what its class adds (wpModifyPopupMenu, wpInsertPopupMenuItems), and
// choosing one of them.
#include "platform/pm_resource.h"
#include "platform/shell_object.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace tessaly::shell {

namespace {

struct MenuModel {
  std::vector<MenuEntry> lists[3];  // main menu, Open cascade, Help cascade
};

// The menus being built, by window; a class adds its items while its menu is in here.
struct Menus {
  std::mutex mutex;
  std::map<HWND, MenuModel> byWindow;
};

Menus& menus() {
  static Menus m;
  return m;
}

using Lock = std::lock_guard<std::mutex>;

MenuEntry entry(const char* text, ULONG id, bool cascade = false) {
  MenuEntry e;
  e.text = text;
  e.id = id;
  e.cascade = cascade;
  e.style = cascade ? MIS_SUBMENU | MIS_TEXT : MIS_TEXT;
  return e;
}

MenuEntry inertEntry(const char* text, ULONG id) {
  MenuEntry e = entry(text, id);
  e.inert = true;
  return e;
}

constexpr ULONG kStandardItems = CTXT_CRANOTHER | CTXT_OPEN | CTXT_HELP | CTXT_PRINT | CTXT_DELETE |
                                 CTXT_COPY | CTXT_MOVE | CTXT_SHADOW | CTXT_PICKUP;

}  // namespace

void appendMenuItems(HWND hwndMenu, ULONG submenu, ULONG position,
                     const std::vector<MenuEntry>& items, std::vector<ULONG>* openIds) {
  Lock lock(menus().mutex);
  auto it = menus().byWindow.find(hwndMenu);
  if (it == menus().byWindow.end() || submenu > SUBMENU_HELP) return;
  std::vector<MenuEntry>& list = it->second.lists[submenu];
  // The position counts the list's own items, not those of their submenus.
  std::size_t at = 0;
  for (ULONG seen = 0; at < list.size(); ++at) {
    if (list[at].depth == 0 && seen++ == position) break;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), items.begin(), items.end());
  if (submenu == SUBMENU_OPEN && openIds)
    for (const MenuEntry& e : items)
      if (!e.separator && !e.cascade) openIds->push_back(e.id);
}

std::vector<MenuEntry> menuEntries(HWND hwndMenu) {
  Lock lock(menus().mutex);
  std::vector<MenuEntry> out;
  auto it = menus().byWindow.find(hwndMenu);
  if (it == menus().byWindow.end()) return out;
  for (const MenuEntry& e : it->second.lists[SUBMENU_MAIN]) {
    out.push_back(e);
    int cascade = e.id == WPMENUID_OPEN ? SUBMENU_OPEN : e.id == WPMENUID_HELP ? SUBMENU_HELP : -1;
    if (!e.cascade || cascade < 0) continue;
    for (MenuEntry inner : it->second.lists[cascade]) {
      inner.depth += e.depth + 1;
      out.push_back(inner);
    }
  }
  return out;
}

std::vector<MenuEntry> popupMenu(WPObject* obj) {
  WPObjectData* data = objectData(obj);
  if (!data) return {};
  HWND hwndMenu = createShellWindow("menu", obj);
  if (!hwndMenu) return {};
  ULONG flags = _wpFilterPopupMenu(obj, kStandardItems, NULLHANDLE, FALSE);
  MenuModel model;
  std::vector<MenuEntry>& main = model.lists[SUBMENU_MAIN];
  std::vector<MenuEntry>& open = model.lists[SUBMENU_OPEN];
  if (flags & CTXT_OPEN) {
    main.push_back(entry("~Open", WPMENUID_OPEN, true));
    open.push_back(entry("~Settings", OPEN_SETTINGS));
    if (isFolder(obj)) {
      open.push_back(entry("~Icon view", OPEN_CONTENTS));
      open.push_back(entry("~Tree view", OPEN_TREE));
      open.push_back(entry("~Details view", OPEN_DETAILS));
    }
  }
  if (flags & CTXT_REFRESH) main.push_back(entry("~Refresh now", WPMENUID_REFRESH));
  if (flags & CTXT_HELP) {
    main.push_back(entry("~Help", WPMENUID_HELP, true));
    model.lists[SUBMENU_HELP].push_back(entry("~General help", WPMENUID_EXTENDEDHELP));
  }
  const std::pair<ULONG, MenuEntry> rest[] = {
      {CTXT_CRANOTHER, canCreateAnother(obj)
                           ? entry("Create a~nother...", WPMENUID_CREATEANOTHER)
                           : inertEntry("Create a~nother...", WPMENUID_CREATEANOTHER)},
      {CTXT_COPY, entry("~Copy...", WPMENUID_COPY)},
      {CTXT_MOVE, entry("~Move...", WPMENUID_MOVE)},
      {CTXT_SHADOW, entry("Create s~hadow...", WPMENUID_CREATESHADOW)},
      {CTXT_DELETE, entry("~Delete...", WPMENUID_DELETE)},
      {CTXT_PICKUP, inertEntry("~Pickup", WPMENUID_PICKUP)},
      {CTXT_PRINT, inertEntry("~Print", WPMENUID_PRINT)},
      {CTXT_SORT, entry("~Sort", WPMENUID_SORT)},
      {CTXT_ARRANGE, entry("~Arrange", WPMENUID_ARRANGE)},
  };
  for (const auto& [bit, e] : rest)
    if (flags & bit) main.push_back(e);
  data->openCascade.clear();
  for (const MenuEntry& e : open) data->openCascade.push_back(e.id);
  {
    Lock lock(menus().mutex);
    menus().byWindow[hwndMenu] = std::move(model);
  }
  _wpModifyPopupMenu(obj, hwndMenu, NULLHANDLE, 0);
  std::vector<MenuEntry> entries = menuEntries(hwndMenu);
  {
    Lock lock(menus().mutex);
    menus().byWindow.erase(hwndMenu);
  }
  destroyShellWindow(hwndMenu);
  return entries;
}

bool selectMenuItem(WPObject* obj, ULONG id) {
  std::vector<MenuEntry> entries = popupMenu(obj);
  bool present = std::any_of(entries.begin(), entries.end(), [id](const MenuEntry& e) {
    return e.id == id && !e.separator && !e.cascade;
  });
  if (!present) return false;
  return _wpMenuItemSelected(obj, NULLHANDLE, id) != FALSE;
}

}  // namespace tessaly::shell
