// The desktop: the registry of live objects (handles, object ids, container records, folders),
// the classes registered from modules, and the user's actions on objects.
#include "platform/shell_desktop.h"

#include "files/file_replace.h"
#include "platform/dos_calls.h"
#include "platform/pm_resource.h"
#include "platform/shell_object.h"
#include "platform/shell_saved.h"
#include "platform/win_calls.h"
#include "platform/wpfolder.h"
#include "platform/wpshadow.h"
#include "platform/wptransient.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

namespace tessaly::shell {

namespace {

struct Registry {
  std::recursive_mutex mutex;
  std::map<HOBJECT, WPObject*> byHandle;
  std::map<std::string, WPObject*> byId;
  std::set<std::uintptr_t> liveRecords;
  std::set<HOBJECT> shadows;     // so that freeing an object need not look at every other one
  std::vector<WPObject*> roots;  // objects in no folder, in the order they were made
  HOBJECT nextHandle = 1;
  std::vector<std::pair<std::string, std::string>> classes;  // registered: class name, module name
  std::set<SOMClass*> initialised;
  std::function<bool(WPObject*)> confirm;
  std::function<void(WPObject*)> iconWatcher;
  std::function<void(WPObject*)> contentsWatcher;
  std::function<WPObject*(WPObject*, ULONG)> folderChooser;
  std::string directory;
};

Registry& reg() {
  static Registry r;
  return r;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// Handle a restored object takes instead of a new one.
HOBJECT gRestoringHandle = 0;

}  // namespace

// ---- Registry ------------------------------------------------------------------------------

void registerObject(WPObject* obj) {
  Lock lock(reg().mutex);
  ObjectState* st = stateOf(obj);
  st->handle = gRestoringHandle ? gRestoringHandle : reg().nextHandle;
  reg().nextHandle = std::max(reg().nextHandle, st->handle + 1);
  reg().byHandle[st->handle] = obj;
  st->record = new ContainerRecord{obj, {0, 0, 0, 0}};
  reg().liveRecords.insert(reinterpret_cast<std::uintptr_t>(st->record->record));
  reg().roots.push_back(obj);
  if (_somIsA(obj, WPShadowClassData.classObject)) reg().shadows.insert(st->handle);
}

void unregisterObject(WPObject* obj) {
  Lock lock(reg().mutex);
  ObjectState* st = stateOf(obj);
  reg().byHandle.erase(st->handle);
  reg().shadows.erase(st->handle);
  if (!st->objectId.empty()) reg().byId.erase(st->objectId);
  if (st->record) {
    reg().liveRecords.erase(reinterpret_cast<std::uintptr_t>(st->record->record));
    delete st->record;
    st->record = nullptr;
  }
  std::erase(reg().roots, obj);
}

bool setObjectId(WPObject* obj, const std::string& id) {
  Lock lock(reg().mutex);
  auto it = reg().byId.find(id);
  if (it != reg().byId.end() && it->second != obj) return false;
  ObjectState* st = stateOf(obj);
  if (!st->objectId.empty()) reg().byId.erase(st->objectId);
  st->objectId = id;
  reg().byId[id] = obj;
  return true;
}

void placeInFolder(WPObject* obj, WPObject* folder) {
  WPObject* left = nullptr;
  {
    Lock lock(reg().mutex);
    ObjectState* st = stateOf(obj);
    left = st->folder;
    if (st->folder) {
      if (std::vector<WPObject*>* contents = contentsOf(st->folder)) std::erase(*contents, obj);
    } else {
      std::erase(reg().roots, obj);
    }
    std::vector<WPObject*>* contents = contentsOf(folder);
    st->folder = contents ? folder : nullptr;
    if (contents)
      contents->push_back(obj);
    else
      reg().roots.push_back(obj);
  }
  if (left) contentsChanged(left);
  if (folder && folder != left) contentsChanged(folder);
}

void contentsChanged(WPObject* folder) {
  std::function<void(WPObject*)> watcher;
  {
    Lock lock(reg().mutex);
    watcher = reg().contentsWatcher;
  }
  if (watcher) watcher(folder);
}

WPObject* chooseFolder(WPObject* obj, ULONG menuId) {
  std::function<WPObject*(WPObject*, ULONG)> choose;
  {
    Lock lock(reg().mutex);
    choose = reg().folderChooser;
  }
  WPObject* folder = choose ? choose(obj, menuId) : nullptr;
  return isFolder(folder) ? folder : nullptr;
}

bool confirmDelete(WPObject* obj) {
  std::function<bool(WPObject*)> confirm;
  {
    Lock lock(reg().mutex);
    confirm = reg().confirm;
  }
  return confirm ? confirm(obj) : true;
}

void iconChanged(WPObject* obj) {
  std::function<void(WPObject*)> watcher;
  {
    Lock lock(reg().mutex);
    watcher = reg().iconWatcher;
  }
  if (watcher) watcher(obj);
}

void ensureClassInitialised(SOMClass* cls) {
  {
    Lock lock(reg().mutex);
    if (!reg().initialised.insert(cls).second) return;
  }
  _wpclsInitData(cls);
}

void setDeleteConfirmation(std::function<bool(WPObject* obj)> confirm) {
  Lock lock(reg().mutex);
  reg().confirm = std::move(confirm);
}

void setIconWatcher(std::function<void(WPObject* obj)> watcher) {
  Lock lock(reg().mutex);
  reg().iconWatcher = std::move(watcher);
}

void setContentsWatcher(std::function<void(WPObject* folder)> watcher) {
  Lock lock(reg().mutex);
  reg().contentsWatcher = std::move(watcher);
}

void setFolderChooser(std::function<WPObject*(WPObject* obj, ULONG menuId)> choose) {
  Lock lock(reg().mutex);
  reg().folderChooser = std::move(choose);
}

WPObject* objectFromHandle(HOBJECT handle) {
  Lock lock(reg().mutex);
  auto it = reg().byHandle.find(handle);
  return it == reg().byHandle.end() ? nullptr : it->second;
}

std::vector<HOBJECT> handlesOf(const std::vector<WPObject*>& objects) {
  std::vector<HOBJECT> handles;
  for (WPObject* obj : objects) handles.push_back(handleOfObject(obj));
  return handles;
}

HOBJECT handleOfObject(WPObject* obj) {
  ObjectState* st = stateOf(obj);
  return st ? st->handle : 0;
}

WPObject* objectFromId(const std::string& objectId) {
  Lock lock(reg().mutex);
  auto it = reg().byId.find(objectId);
  return it == reg().byId.end() ? nullptr : it->second;
}

std::string objectIdOf(WPObject* obj) {
  ObjectState* st = stateOf(obj);
  return st ? st->objectId : std::string();
}

WPObject* folderOf(WPObject* obj) {
  ObjectState* st = stateOf(obj);
  return st ? st->folder : nullptr;
}

std::vector<WPObject*> folderContents(WPObject* folder) {
  Lock lock(reg().mutex);
  std::vector<WPObject*>* contents = contentsOf(folder);
  return contents ? *contents : std::vector<WPObject*>{};
}

WPObject* folderContent(WPObject* folder, WPObject* from, ULONG option) {
  Lock lock(reg().mutex);
  const std::vector<WPObject*>* held = contentsOf(folder);
  if (!held || held->empty()) return nullptr;
  const std::vector<WPObject*>& contents = *held;
  switch (option) {
    case QC_FIRST: return contents.front();
    case QC_LAST: return contents.back();
    case QC_NEXT: {
      auto at = std::find(contents.begin(), contents.end(), from);
      return at == contents.end() || at + 1 == contents.end() ? nullptr : *(at + 1);
    }
    default: return nullptr;
  }
}

std::vector<HOBJECT> shadowsOf(HOBJECT handle) {
  Lock lock(reg().mutex);
  std::vector<HOBJECT> found;
  for (HOBJECT shadow : reg().shadows) {
    auto it = reg().byHandle.find(shadow);
    if (it == reg().byHandle.end()) continue;
    const HOBJECT* link = shadowLinkOf(it->second);
    if (link && *link == handle) found.push_back(shadow);
  }
  return found;
}

std::vector<WPObject*> allObjects() {
  Lock lock(reg().mutex);
  std::vector<WPObject*> all;
  for (const auto& [handle, obj] : reg().byHandle) all.push_back(obj);
  return all;
}

int lockCountOf(WPObject* obj) {
  ObjectState* st = stateOf(obj);
  return st ? st->locks : 0;
}

// ---- Windows -------------------------------------------------------------------------------

namespace {
constexpr const char* kShellWindowClass = "WPShellWindow";
}

HWND createShellWindow(const char* what, WPObject*) {
  static std::once_flag registered;
  std::call_once(registered,
                 [] { WinRegisterClass(NULLHANDLE, kShellWindowClass, WinDefWindowProc, 0, 0); });
  return WinCreateWindow(HWND_OBJECT, kShellWindowClass, what, 0, 0, 0, 0, 0, NULLHANDLE,
                         HWND_BOTTOM, 0, nullptr, nullptr);
}

void destroyShellWindow(HWND hwnd) { WinDestroyWindow(hwnd); }

// ---- Icons ---------------------------------------------------------------------------------

namespace {
// Icon files larger than this are not taken as an object's icon.
constexpr std::size_t kLargestIconFile = 4u << 20;
}  // namespace

std::vector<BYTE> readIconSource(const ICONINFO& info) {
  switch (info.fFormat) {
    case ICON_DATA: {
      if (!info.pIconData || info.cbIconData == 0) return {};
      const BYTE* p = static_cast<const BYTE*>(info.pIconData);
      return std::vector<BYTE>(p, p + info.cbIconData);
    }
    case ICON_FILE: {
      if (!info.pszFileName) return {};
      std::ifstream in(info.pszFileName, std::ios::binary);
      if (!in) return {};
      std::vector<BYTE> bytes(kLargestIconFile + 1);
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::size_t n = static_cast<std::size_t>(in.gcount());
      if (n == 0 || n > kLargestIconFile) return {};
      bytes.resize(n);
      return bytes;
    }
    case ICON_RESOURCE: {
      ULONG size = 0;
      PVOID data = nullptr;
      if (DosQueryResourceSize(info.hmod, RT_POINTER, info.resid, &size) != NO_ERROR || size == 0)
        return {};
      if (DosGetResource(info.hmod, RT_POINTER, info.resid, &data) != NO_ERROR) return {};
      std::vector<BYTE> bytes(static_cast<const BYTE*>(data),
                              static_cast<const BYTE*>(data) + size);
      DosFreeResource(data);
      return bytes;
    }
    default: return {};
  }
}

HPOINTER buildPointer(const std::vector<BYTE>& bytes) {
  static PFNBUILDPTR builder = [] {
    HMODULE hmod = NULLHANDLE;
    char failed[256] = "";
    PFN fn = nullptr;
    if (DosLoadModule(failed, sizeof failed, "PMMERGE", &hmod) != NO_ERROR) return PFNBUILDPTR{};
    if (DosQueryProcAddr(hmod, 0, "WIN16BUILDPTRHANDLE", &fn) != NO_ERROR) return PFNBUILDPTR{};
    return reinterpret_cast<PFNBUILDPTR>(fn);
  }();
  if (!builder || bytes.empty()) return NULLHANDLE;
  return builder(bytes.data(), static_cast<ULONG>(bytes.size()));
}

void dropBuiltPointer(ObjectState* st) {
  if (st->built) WinDestroyPointer(st->built);
  st->built = NULLHANDLE;
}

std::vector<BYTE> iconBytesOf(WPObject* obj) {
  if (!stateOf(obj)) return {};
  // Asked the way a caller of wpQueryIconData asks: a buffer, its size in cb. The answer's bytes
  // are taken only from inside that buffer.
  std::size_t size =
      std::max<std::size_t>(_wpQueryIconData(obj, nullptr), sizeof(ICONINFO) + 65536);
  std::vector<std::uint64_t> buffer((size + 7) / 8, 0);
  auto* info = reinterpret_cast<PICONINFO>(buffer.data());
  info->cb = static_cast<ULONG>(size);
  if (_wpQueryIconData(obj, info) == 0) return {};
  if (info->fFormat == ICON_DATA) {
    auto* begin = reinterpret_cast<BYTE*>(buffer.data());
    auto* data = static_cast<BYTE*>(info->pIconData);
    if (!data || data < begin + sizeof(ICONINFO) || data > begin + size ||
        info->cbIconData > begin + size - data)
      return {};
  }
  return readIconSource(*info);
}

HPOINTER iconPointerOf(WPObject* obj) { return stateOf(obj) ? _wpQueryIcon(obj) : NULLHANDLE; }

HPOINTER openIconPointerOf(WPObject* obj) {
  ObjectState* st = stateOf(obj);
  return st && !st->icon1.empty() ? buildPointer(st->icon1) : NULLHANDLE;
}

// ---- Menus ---------------------------------------------------------------------------------

namespace {

struct MenuModel {
  std::vector<MenuEntry> lists[3];  // main menu, Open cascade, Help cascade
};

std::map<HWND, MenuModel>& menus() {
  static std::map<HWND, MenuModel> m;
  return m;
}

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
  Lock lock(reg().mutex);
  auto it = menus().find(hwndMenu);
  if (it == menus().end() || submenu > SUBMENU_HELP) return;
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
  Lock lock(reg().mutex);
  std::vector<MenuEntry> out;
  auto it = menus().find(hwndMenu);
  if (it == menus().end()) return out;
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
  ObjectState* st = stateOf(obj);
  if (!st) return {};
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
      {CTXT_SORT, inertEntry("~Sort", WPMENUID_SORT)},
      {CTXT_ARRANGE, inertEntry("~Arrange", WPMENUID_ARRANGE)},
  };
  for (const auto& [bit, e] : rest)
    if (flags & bit) main.push_back(e);
  st->openCascade.clear();
  for (const MenuEntry& e : open) st->openCascade.push_back(e.id);
  {
    Lock lock(reg().mutex);
    menus()[hwndMenu] = std::move(model);
  }
  _wpModifyPopupMenu(obj, hwndMenu, NULLHANDLE, 0);
  std::vector<MenuEntry> entries = menuEntries(hwndMenu);
  {
    Lock lock(reg().mutex);
    menus().erase(hwndMenu);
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

// ---- Views, notebooks, drag and drop, other actions ------------------------------------------

HWND openView(WPObject* obj, ULONG view) {
  return stateOf(obj) ? _wpViewObject(obj, NULLHANDLE, view, 0) : NULLHANDLE;
}

std::vector<OpenView> openViews(WPObject* obj) {
  std::vector<OpenView> out;
  ObjectState* st = stateOf(obj);
  if (!st) return out;
  for (USEITEM* u = st->useList; u; u = u->pNext) {
    if (u->type != USAGE_OPENVIEW) continue;
    auto* rec = reinterpret_cast<ViewRecord*>(u);
    out.push_back({rec->view.view, rec->view.handle});
  }
  return out;
}

bool closeView(WPObject* obj, HWND hwndView) {
  ObjectState* st = stateOf(obj);
  if (!st || !hwndView) return false;
  ViewRecord* found = nullptr;
  for (USEITEM* u = st->useList; u; u = u->pNext) {
    auto* rec = reinterpret_cast<ViewRecord*>(u);
    if (u->type == USAGE_OPENVIEW && rec->view.handle == hwndView) found = rec;
  }
  if (!found) return false;
  ULONG view = found->view.view;
  _wpDeleteFromObjUseList(obj, &found->use);
  // The object may have closed the view itself meanwhile (a folder that empties when its contents
  // view goes); what is left is destroyed here.
  if (found->view.handle) {
    if (view == OPEN_SETTINGS) {
      for (NotebookPage& page : st->pages)
        if (page.hwndPage) destroyShellWindow(page.hwndPage);
      st->pages.clear();
      st->notebook = NULLHANDLE;
    }
    destroyShellWindow(found->view.handle);
    found->view.handle = NULLHANDLE;
  }
  return true;
}

bool closeObject(WPObject* obj) { return stateOf(obj) && _wpClose(obj); }

std::vector<SettingsPage> settingsPages(WPObject* obj) {
  ObjectState* st = stateOf(obj);
  if (!st) return {};
  if (!st->notebook) _wpViewObject(obj, NULLHANDLE, OPEN_SETTINGS, 0);
  std::vector<SettingsPage> out;
  for (const NotebookPage& page : st->pages)
    out.push_back({page.pageId, page.tab, page.hwndPage, page.info});
  return out;
}

HWND turnToPage(WPObject* obj, ULONG pageId) {
  ObjectState* st = stateOf(obj);
  if (!st || !st->notebook) return NULLHANDLE;
  for (NotebookPage& page : st->pages) {
    if (page.pageId != pageId) continue;
    if (!page.hwndPage && page.info.pfnwp && page.info.dlgid)
      page.hwndPage = WinLoadDlg(st->notebook, st->notebook, page.info.pfnwp, page.info.resid,
                                 page.info.dlgid, page.info.pCreateParams);
    return page.hwndPage;
  }
  return NULLHANDLE;
}

namespace {

// The container a drop arrives in: the open contents view of the target's folder, if any.
HWND containerOf(WPObject* target) {
  WPObject* folder = folderOf(target);
  if (!folder) return NULLHANDLE;
  for (const OpenView& v : openViews(folder))
    if (v.view == OPEN_CONTENTS || v.view == OPEN_TREE || v.view == OPEN_DETAILS) return v.handle;
  return NULLHANDLE;
}

PDRAGINFO dragRecordFor(const std::vector<WPObject*>& objects, USHORT operation) {
  PDRAGINFO pdi = DrgAllocDraginfo(static_cast<ULONG>(objects.size()));
  if (!pdi) return nullptr;
  pdi->usOperation = operation;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    PDRAGITEM item = DrgQueryDragitemPtr(pdi, static_cast<ULONG>(i));
    item->hwndItem = containerOf(objects[i]);
    item->ulItemID = wpRecordOfObject(objects[i]);
    item->fsSupportedOps = 0x0007;  // copy, move and link
  }
  return pdi;
}

}  // namespace

MRESULT dragOverRecord(PDRAGINFO pdinfo, WPObject* target) {
  if (!stateOf(target) || !pdinfo) return MRFROM2SHORT(DOR_NEVERDROP, 0);
  return _wpDragOver(target, containerOf(target), pdinfo);
}

bool dropRecord(PDRAGINFO pdinfo, WPObject* target) {
  if (!stateOf(target) || !pdinfo) return false;
  HWND cnr = containerOf(target);
  MRESULT reply = _wpDragOver(target, cnr, pdinfo);
  if ((LONGFROMMR(reply) & 0xFFFF) != DOR_DROP) return false;
  HOBJECT targetHandle = handleOfObject(target);
  for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i) {
    // A drop may delete objects; the target is looked up again for every item.
    WPObject* live = objectFromHandle(targetHandle);
    if (!live) break;
    _wpDrop(live, cnr, pdinfo, DrgQueryDragitemPtr(pdinfo, i));
  }
  return true;
}

MRESULT dragOver(const std::vector<WPObject*>& objects, WPObject* target, USHORT operation) {
  PDRAGINFO pdi = dragRecordFor(objects, operation);
  MRESULT reply = dragOverRecord(pdi, target);
  DrgFreeDraginfo(pdi);
  return reply;
}

bool drop(const std::vector<WPObject*>& objects, WPObject* target, USHORT operation) {
  PDRAGINFO pdi = dragRecordFor(objects, operation);
  bool dropped = dropRecord(pdi, target);
  DrgFreeDraginfo(pdi);
  return dropped;
}

ULONG deleteObject(WPObject* obj) {
  if (!stateOf(obj)) return NO_DELETE;
  return _wpDelete(obj, CONFIRM_DELETE | (isFolder(obj) ? CONFIRM_DELETEFOLDER : 0));
}

bool renameObject(WPObject* obj, const std::string& title) {
  ObjectState* st = stateOf(obj);
  if (!st || (st->style & OBJSTYLE_NORENAME)) return false;
  std::string copy = title;
  return _wpSetTitle(obj, copy.data()) != FALSE;
}

bool applySetup(WPObject* obj, const std::string& setup) {
  if (!stateOf(obj)) return false;
  std::string copy = setup;
  return _wpSetup(obj, copy.data()) != FALSE;
}

WPObject* createFileObject(const std::string& path, WPObject* folder) {
  startShell();
  std::ifstream probe(path, std::ios::binary);
  if (!probe || (folder && !isFolder(folder))) return nullptr;
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  bool icon = ext == ".ico";
  SOMClass* cls = icon ? WPIconClassData.classObject : WPDataFileClassData.classObject;
  ensureClassInitialised(cls);
  auto* obj = static_cast<WPObject*>(_somNew(cls));
  if (!obj) return nullptr;
  registerObject(obj);
  setFilePath(obj, path);
  stateOf(obj)->title = name;
  if (folder) placeInFolder(obj, folder);
  return obj;
}

WPObject* createFromTemplate(WPObject* templateObject, WPObject* folder, const char* title) {
  ObjectState* st = stateOf(templateObject);
  if (!st || !(st->style & OBJSTYLE_TEMPLATE) || !isFolder(folder)) return nullptr;
  // The template's NOCOPY does not stop making objects from it.
  ULONG style = st->style;
  st->style &= ~OBJSTYLE_NOCOPY;
  WPObject* copy = _wpCopyObject(templateObject, folder, FALSE);
  st->style = style;
  if (!copy) return nullptr;
  ObjectState* cst = stateOf(copy);
  cst->style &= ~OBJSTYLE_TEMPLATE;
  if (title) {
    std::string t = title;
    _wpSetTitle(copy, t.data());
  }
  _wpCopiedFromTemplate(copy);
  return copy;
}

SOMClass* classFromName(const std::string& className) {
  startShell();
  SOMClass* cls = _somFindClass(SOMClassMgrObject, somIdFromString(className.c_str()), 0, 0);
  return cls && _somDescendedFrom(cls, WPObjectClassData.classObject) ? cls : nullptr;
}

std::vector<std::string> registeredClasses() {
  std::vector<std::string> names = {"WPObject", "WPFileSystem", "WPDataFile", "WPIcon",
                                    "WPFolder", "WPTransient",  "WPShadow",   "WPProgram"};
  Lock lock(reg().mutex);
  for (const auto& [name, module] : reg().classes) names.push_back(name);
  return names;
}

// ---- The desktop as a whole ----------------------------------------------------------------

namespace {

void makeShellFolders() {
  const std::pair<const char*, const char*> folders[] = {{"<WP_DESKTOP>", "Desktop"},
                                                         {"<WP_NOWHERE>", "Nowhere"}};
  for (const auto& [id, title] : folders) {
    if (objectFromId(id)) continue;
    std::string t = title;
    WPObject* obj = _wpclsNew(WPFolderClassData.classObject, t.data(), nullptr, nullptr, FALSE);
    if (obj) setObjectId(obj, id);
  }
}

// Loads a class from its module by the module's "<Class>NewClass" entry and takes it into use.
SOMClass* loadClass(const std::string& className, const std::string& moduleName) {
  HMODULE hmod = NULLHANDLE;
  char failed[256] = "";
  if (DosLoadModule(failed, sizeof failed, moduleName.c_str(), &hmod) != NO_ERROR) return nullptr;
  PFN entry = nullptr;
  std::string entryName = className + "NewClass";
  if (DosQueryProcAddr(hmod, 0, entryName.c_str(), &entry) != NO_ERROR) return nullptr;
  using NewClassFn = SOMClass* (*)(integer4, integer4);
  SOMClass* cls = reinterpret_cast<NewClassFn>(entry)(0, 0);
  if (!cls || !_somDescendedFrom(cls, WPObjectClassData.classObject)) return nullptr;
  ensureClassInitialised(cls);
  return cls;
}

void createTemplates(SOMClass* cls) {
  _wpclsCreateDefaultTemplates(cls, objectFromId("<WP_TEMPS>"));
}

constexpr const char* kDesktopFile = "desktop.txt";

// Nothing saved yet gives an empty desktop; a file that cannot be understood gives nothing.
std::optional<SavedDesktop> readSaved(const std::string& path, std::string* whyNot) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return SavedDesktop{};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  std::optional<SavedDesktop> saved = parseSavedDesktop(text, &why);
  if (!saved && whyNot) *whyNot = path + ", " + why;
  return saved;
}

bool isTransient(WPObject* obj) {
  return WPTransientClassData.classObject && _somIsA(obj, WPTransientClassData.classObject);
}

}  // namespace

void startShell() {
  somEnvironmentNew();
  createShellClasses();
  makeShellFolders();
}

std::string desktopDirectory() {
  Lock lock(reg().mutex);
  return reg().directory;
}

void closeDesktop() {
  for (;;) {
    std::vector<WPObject*> roots;
    {
      Lock lock(reg().mutex);
      roots = reg().roots;
    }
    if (roots.empty()) break;
    _wpFree(roots.front());
  }
  Lock lock(reg().mutex);
  reg().directory.clear();
  reg().nextHandle = 1;
}

bool openDesktop(const std::string& directory, std::string* whyNot) {
  startShell();
  // The directory is made when it does not exist yet; its parent must exist.
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    if (whyNot) *whyNot = directory + ": " + std::strerror(errno);
    return false;
  }
  std::optional<SavedDesktop> saved = readSaved(directory + "/" + kDesktopFile, whyNot);
  if (!saved) return false;
  closeDesktop();
  {
    Lock lock(reg().mutex);
    reg().directory = directory;
    reg().classes.clear();
  }
  std::vector<SOMClass*> loaded;
  for (const auto& [name, module] : saved->classes) {
    if (SOMClass* cls = loadClass(name, module)) {
      loaded.push_back(cls);
      Lock lock(reg().mutex);
      reg().classes.emplace_back(name, module);
    }
  }
  for (const SavedObject& so : saved->objects) {
    SOMClass* cls = classFromName(so.className);
    WPObject* folder = so.folder ? objectFromHandle(so.folder) : nullptr;
    // An object whose class is gone, or whose folder was not restored, stays in the saved file
    // only until the next save; the rest of the desktop is restored.
    if (!cls || objectFromHandle(so.handle) || (so.folder && !folder)) continue;
    ensureClassInitialised(cls);
    auto* obj = static_cast<WPObject*>(_somNew(cls));
    if (!obj) continue;
    gRestoringHandle = so.handle;
    registerObject(obj);
    gRestoringHandle = 0;
    if (folder) placeInFolder(obj, folder);
    if (!so.objectId.empty()) setObjectId(obj, so.objectId);
    stateOf(obj)->saved = so.state;
    _wpRestoreState(obj, 0);
  }
  makeShellFolders();
  for (SOMClass* cls : loaded) createTemplates(cls);
  return true;
}

bool saveDesktop(std::string* whyNot) {
  std::string directory = desktopDirectory();
  if (directory.empty()) {
    if (whyNot) *whyNot = "no desktop directory";
    return false;
  }
  std::vector<WPObject*> order;
  std::vector<std::pair<std::string, std::string>> classes;
  {
    Lock lock(reg().mutex);
    classes = reg().classes;
    // Folders before what they hold, each folder's objects in their order.
    std::vector<WPObject*> pending(reg().roots.rbegin(), reg().roots.rend());
    while (!pending.empty()) {
      WPObject* obj = pending.back();
      pending.pop_back();
      if (isTransient(obj)) continue;
      order.push_back(obj);
      if (const std::vector<WPObject*>* contents = contentsOf(obj))
        pending.insert(pending.end(), contents->rbegin(), contents->rend());
    }
  }
  SavedDesktop saved;
  saved.classes = classes;
  for (WPObject* obj : order) {
    _wpSaveState(obj);
    ObjectState* st = stateOf(obj);
    saved.objects.push_back({st->handle, _somGetClassName(obj),
                             st->folder ? stateOf(st->folder)->handle : 0, st->objectId,
                             st->saved});
  }
  std::string text = formatSavedDesktop(saved);
  // A failed save loses nothing: the old file stays until the new one is whole on disk.
  return tessaly::replaceFile(directory + "/" + kDesktopFile, text, whyNot);
}

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" {

std::uintptr_t wpRecordOfObject(WPObject* obj) {
  ObjectState* st = stateOf(obj);
  return st && st->record ? reinterpret_cast<std::uintptr_t>(st->record->record) : 0;
}

WPObject* wpObjectFromRecord(std::uintptr_t ulItemID) {
  Lock lock(reg().mutex);
  if (!reg().liveRecords.count(ulItemID)) return nullptr;
  WPObject* obj = nullptr;
  std::memcpy(&obj, reinterpret_cast<const char*>(ulItemID) - sizeof(WPObject*), sizeof obj);
  return obj;
}

BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName) {
  if (!pszClassName || !pszModName) return FALSE;
  startShell();
  SOMClass* cls = loadClass(pszClassName, pszModName);
  if (!cls) return FALSE;
  {
    Lock lock(reg().mutex);
    auto& classes = reg().classes;
    bool known = std::any_of(classes.begin(), classes.end(),
                             [&](const auto& c) { return c.first == pszClassName; });
    if (!known) classes.emplace_back(pszClassName, pszModName);
  }
  createTemplates(cls);
  return TRUE;
}

HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation,
                        ULONG ulFlags) {
  if (!pszClassName || !pszLocation) return 0;
  startShell();
  SOMClass* cls = classFromName(pszClassName);
  WPObject* folder = objectFromId(pszLocation);
  if (!cls || !isFolder(folder)) return 0;
  std::string setup = pszSetupString ? pszSetupString : "";
  // An object of the same object id is failed, replaced or updated as the flags say.
  char id[CCHMAXPATH] = "";
  if (_wpScanSetupString(folder, setup.data(), const_cast<PSZ>("OBJECTID"), id, sizeof id)) {
    if (WPObject* existing = objectFromId(id)) {
      if (ulFlags == CO_UPDATEIFEXISTS)
        return _wpSetup(existing, setup.data()) ? handleOfObject(existing) : 0;
      if (ulFlags != CO_REPLACEIFEXISTS) return 0;
      _wpFree(existing);
    }
  }
  std::string title = pszTitle ? pszTitle : "";
  WPObject* obj = _wpclsNew(cls, pszTitle ? title.data() : nullptr, setup.data(), folder, FALSE);
  return obj ? handleOfObject(obj) : 0;
}

}  // extern "C"
