// WPObject and M_WPObject: what every shell object does for its callers.
#include "platform/wpobject.h"

#include "platform/dos_calls.h"
#include "platform/pm_help.h"
#include "platform/pm_resource.h"
#include "platform/shell_object.h"
#include "platform/wpfilesys.h"
#include "platform/wpfolder.h"
#include "platform/wpshadow.h"
#include "platform/wptransient.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

extern "C" {
WPObjectClassDataStructure WPObjectClassData;
WPObjectCClassDataStructure WPObjectCClassData;
M_WPObjectClassDataStructure M_WPObjectClassData;
M_WPObjectCClassDataStructure M_WPObjectCClassData;
}

namespace tessaly::shell {

ObjectState* stateOf(SOMObject* obj) {
  if (!obj || !WPObjectCClassData.instanceDataToken || !_somIsA(obj, WPObjectClassData.classObject))
    return nullptr;
  ObjectState* st = nullptr;
  std::memcpy(&st, somDataResolve(obj, WPObjectCClassData.instanceDataToken), sizeof st);
  return st;
}

namespace {

void setState(SOMObject* obj, ObjectState* st) {
  std::memcpy(somDataResolve(obj, WPObjectCClassData.instanceDataToken), &st, sizeof st);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The KEY=VALUE pairs of a setup string, in order; pairs are separated by ";".
std::vector<std::pair<std::string, std::string>> setupPairs(std::string_view setup) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!setup.empty()) {
    std::size_t end = setup.find(';');
    std::string_view pair = setup.substr(0, end);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && eq > 0)
      pairs.emplace_back(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    if (end == std::string_view::npos) break;
    setup.remove_prefix(end + 1);
  }
  return pairs;
}

std::optional<bool> yesNo(const std::string& value) {
  if (equalsIgnoringCase(value, "YES")) return true;
  if (equalsIgnoringCase(value, "NO")) return false;
  return std::nullopt;
}

// Icon of an object as an ICONINFO block answered to a caller's buffer: the header's fields are
// written, the bytes only when the buffer (its cb) holds them.
ULONG answerIconData(PICONINFO p, const std::vector<BYTE>& bytes) {
  ULONG need = static_cast<ULONG>(sizeof(ICONINFO) + bytes.size());
  if (!p) return need;
  p->fFormat = ICON_DATA;
  p->pszFileName = nullptr;
  p->hmod = NULLHANDLE;
  p->resid = 0;
  p->cbIconData = static_cast<ULONG>(bytes.size());
  if (p->cb < need) return 0;
  p->pIconData = reinterpret_cast<BYTE*>(p) + sizeof(ICONINFO);
  if (!bytes.empty()) std::memcpy(p->pIconData, bytes.data(), bytes.size());
  return need;
}

ViewRecord* findView(ObjectState* st, ULONG view) {
  for (USEITEM* u = st->useList; u; u = u->pNext) {
    if (u->type != USAGE_OPENVIEW) continue;
    auto* rec = reinterpret_cast<ViewRecord*>(u);
    if (rec->view.view == view) return rec;
  }
  return nullptr;
}

// ---- Instance methods ----------------------------------------------------------------------

void WPObject_somInit(SOMObject* somSelf) {
  setState(somSelf, new ObjectState);
  SOM_ParentNumResolve(SOMObject, 1, WPObjectCClassData.parentMtab, somInit)(somSelf);
  _wpInitData(somSelf);
}

void WPObject_somUninit(SOMObject* somSelf) {
  _wpUnInitData(somSelf);
  ObjectState* st = stateOf(somSelf);
  if (st) {
    for (void* block : st->memory) std::free(block);
    dropBuiltPointer(st);
    delete st;
    setState(somSelf, nullptr);
  }
  SOM_ParentNumResolve(SOMObject, 1, WPObjectCClassData.parentMtab, somUninit)(somSelf);
}

void WPObject_wpInitData(WPObject*) {}
void WPObject_wpUnInitData(WPObject*) {}

BOOL WPObject_wpSetTitle(WPObject* somSelf, PSZ pszNewTitle) {
  ObjectState* st = stateOf(somSelf);
  if (!pszNewTitle) return FALSE;
  st->title = pszNewTitle;
  if (st->folder) contentsChanged(st->folder);
  return TRUE;
}

PSZ WPObject_wpQueryTitle(WPObject* somSelf) { return stateOf(somSelf)->title.data(); }

BOOL WPObject_wpSetIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  if (!pIconInfo) return FALSE;
  std::vector<BYTE> bytes = readIconSource(*pIconInfo);
  if (bytes.empty()) return FALSE;
  ObjectState* st = stateOf(somSelf);
  st->icon = std::move(bytes);
  dropBuiltPointer(st);
  st->style |= OBJSTYLE_NOTDEFAULTICON;
  iconChanged(somSelf);
  return TRUE;
}

ULONG WPObject_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  ObjectState* st = stateOf(somSelf);
  if (!st->icon.empty()) return answerIconData(pIconInfo, st->icon);
  // No icon of its own: the class icon, in whatever form the class describes it.
  ICONINFO cls{};
  cls.cb = sizeof(ICONINFO);
  ULONG answer = _wpclsQueryIconData(_somGetClass(somSelf), &cls);
  if (answer != 0 && (cls.fFormat == ICON_RESOURCE || cls.fFormat == ICON_FILE)) {
    if (!pIconInfo) return sizeof(ICONINFO);
    pIconInfo->fFormat = cls.fFormat;
    pIconInfo->pszFileName = cls.pszFileName;
    pIconInfo->hmod = cls.hmod;
    pIconInfo->resid = cls.resid;
    pIconInfo->cbIconData = 0;
    pIconInfo->pIconData = nullptr;
    return sizeof(ICONINFO);
  }
  return answerIconData(pIconInfo, {});
}

BOOL WPObject_wpSetIconDataN(WPObject* somSelf, PICONINFO pIconInfo, ULONG ulIndex) {
  if (ulIndex == 0) return _wpSetIconData(somSelf, pIconInfo);
  if (ulIndex != 1 || !pIconInfo) return FALSE;
  std::vector<BYTE> bytes = readIconSource(*pIconInfo);
  if (bytes.empty()) return FALSE;
  stateOf(somSelf)->icon1 = std::move(bytes);
  iconChanged(somSelf);
  return TRUE;
}

ULONG WPObject_wpQueryIconDataN(WPObject* somSelf, PICONINFO pIconInfo, ULONG ulIndex) {
  ObjectState* st = stateOf(somSelf);
  if (ulIndex == 1 && !st->icon1.empty()) return answerIconData(pIconInfo, st->icon1);
  if (ulIndex == 0 || ulIndex == 1) return _wpQueryIconData(somSelf, pIconInfo);
  return 0;
}

BOOL WPObject_wpSetIcon(WPObject* somSelf, HPOINTER hptrNewIcon) {
  stateOf(somSelf)->shown = hptrNewIcon;
  iconChanged(somSelf);
  return TRUE;
}

HPOINTER WPObject_wpQueryIcon(WPObject* somSelf) {
  ObjectState* st = stateOf(somSelf);
  if (st->shown) return st->shown;
  if (!st->built) st->built = buildPointer(iconBytesOf(somSelf));
  return st->built;
}

BOOL WPObject_wpScanSetupString(WPObject*, PSZ pszSetupString, PSZ pszKey, PSZ pszValue,
                                ULONG cbValue) {
  if (!pszSetupString || !pszKey || !pszValue) return FALSE;
  for (const auto& [key, value] : setupPairs(pszSetupString)) {
    if (!equalsIgnoringCase(key, pszKey)) continue;
    // A value that does not fit is not cut: the caller's buffer keeps what it held.
    if (value.size() + 1 > cbValue) return FALSE;
    std::memcpy(pszValue, value.c_str(), value.size() + 1);
    return TRUE;
  }
  return FALSE;
}

BOOL WPObject_wpSetup(WPObject* somSelf, PSZ pszSetupString) {
  if (!pszSetupString) return TRUE;
  ObjectState* st = stateOf(somSelf);
  static const std::map<std::string, ULONG> kStyleKeys = {
      {"TEMPLATE", OBJSTYLE_TEMPLATE}, {"NODELETE", OBJSTYLE_NODELETE},
      {"NOMOVE", OBJSTYLE_NOMOVE},     {"NOCOPY", OBJSTYLE_NOCOPY},
      {"NOLINK", OBJSTYLE_NOLINK},     {"NORENAME", OBJSTYLE_NORENAME},
      {"NOPRINT", OBJSTYLE_NOPRINT},   {"NODRAG", OBJSTYLE_NODRAG},
  };
  BOOL ok = TRUE;
  for (const auto& [rawKey, value] : setupPairs(pszSetupString)) {
    std::string key = rawKey;
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    if (key == "TITLE") {
      std::string title = value;
      _wpSetTitle(somSelf, title.data());
    } else if (key == "OBJECTID") {
      if (value.size() < 3 || value.front() != '<' || value.back() != '>' ||
          !setObjectId(somSelf, value))
        ok = FALSE;
    } else if (key == "ICONFILE") {
      ICONINFO info{};
      info.cb = sizeof info;
      info.fFormat = ICON_FILE;
      std::string path = value;
      info.pszFileName = path.data();
      if (!_wpSetIconData(somSelf, &info)) ok = FALSE;
    } else if (auto it = kStyleKeys.find(key); it != kStyleKeys.end()) {
      std::optional<bool> on = yesNo(value);
      if (!on) {
        ok = FALSE;
        continue;
      }
      st->style = *on ? (st->style | it->second) : (st->style & ~it->second);
    }
    // Keys of other classes are theirs to read (wpScanSetupString); they are not errors here.
  }
  return ok;
}

BOOL WPObject_wpSaveState(WPObject* somSelf) {
  ObjectState* st = stateOf(somSelf);
  auto& mine = st->saved["WPObject"];
  mine[1] = st->title;
  mine[2] = std::to_string(st->style);
  mine[3] = std::string(st->icon.begin(), st->icon.end());
  mine[4] = std::string(st->icon1.begin(), st->icon1.end());
  return TRUE;
}

BOOL WPObject_wpRestoreState(WPObject* somSelf, ULONG) {
  ObjectState* st = stateOf(somSelf);
  auto it = st->saved.find("WPObject");
  if (it == st->saved.end()) return TRUE;
  auto& mine = it->second;
  if (mine.count(1)) st->title = mine[1];
  if (mine.count(2)) st->style = static_cast<ULONG>(std::strtoul(mine[2].c_str(), nullptr, 10));
  if (mine.count(3)) st->icon.assign(mine[3].begin(), mine[3].end());
  if (mine.count(4)) st->icon1.assign(mine[4].begin(), mine[4].end());
  return TRUE;
}

BOOL WPObject_wpSaveString(WPObject* somSelf, PSZ pszClass, ULONG ulKey, PSZ pszValue) {
  if (!pszClass || !pszValue) return FALSE;
  stateOf(somSelf)->saved[pszClass][ulKey] = pszValue;
  return TRUE;
}

BOOL WPObject_wpRestoreString(WPObject* somSelf, PSZ pszClass, ULONG ulKey, PSZ pszValue,
                              ULONG cbValue) {
  if (!pszClass || !pszValue) return FALSE;
  ObjectState* st = stateOf(somSelf);
  auto cls = st->saved.find(pszClass);
  if (cls == st->saved.end()) return FALSE;
  auto key = cls->second.find(ulKey);
  if (key == cls->second.end()) return FALSE;
  const std::string& value = key->second;
  if (value.size() + 1 > cbValue || value.find('\0') != std::string::npos) return FALSE;
  std::memcpy(pszValue, value.c_str(), value.size() + 1);
  return TRUE;
}

BOOL WPObject_wpSaveImmediate(WPObject* somSelf) {
  if (!_wpSaveState(somSelf)) return FALSE;
  if (desktopDirectory().empty()) return TRUE;
  return saveDesktop() ? TRUE : FALSE;
}

BOOL WPObject_wpCopiedFromTemplate(WPObject*) { return TRUE; }

ULONG WPObject_wpQueryDefaultView(WPObject*) { return OPEN_SETTINGS; }

HWND WPObject_wpViewObject(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
  if (ulView == OPEN_DEFAULT) ulView = _wpQueryDefaultView(somSelf);
  if (ViewRecord* rec = findView(stateOf(somSelf), ulView)) return rec->view.handle;
  return _wpOpen(somSelf, hwndCnr, ulView, param);
}

HWND WPObject_wpOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG) {
  if (ulView == OPEN_DEFAULT) ulView = _wpQueryDefaultView(somSelf);
  if (ulView != OPEN_SETTINGS) return NULLHANDLE;
  ObjectState* st = stateOf(somSelf);
  if (ViewRecord* rec = findView(st, OPEN_SETTINGS)) return rec->view.handle;
  HWND notebook = createShellWindow("settings notebook", somSelf);
  if (!notebook) return NULLHANDLE;
  st->notebook = notebook;
  st->pages.clear();
  _wpAddSettingsPages(somSelf, notebook);
  auto rec = std::make_unique<ViewRecord>();
  rec->use.type = USAGE_OPENVIEW;
  rec->view.view = OPEN_SETTINGS;
  rec->view.handle = notebook;
  rec->view.hwndCnr = hwndCnr;
  ViewRecord* raw = rec.get();
  st->views.push_back(std::move(rec));
  _wpAddToObjUseList(somSelf, &raw->use);
  return notebook;
}

BOOL WPObject_wpAddToObjUseList(WPObject* somSelf, PUSEITEM pUseItem) {
  if (!pUseItem) return FALSE;
  ObjectState* st = stateOf(somSelf);
  pUseItem->pNext = st->useList;
  st->useList = pUseItem;
  return TRUE;
}

BOOL WPObject_wpDeleteFromObjUseList(WPObject* somSelf, PUSEITEM pUseItem) {
  ObjectState* st = stateOf(somSelf);
  for (USEITEM** link = &st->useList; *link; link = &(*link)->pNext) {
    if (*link != pUseItem) continue;
    *link = pUseItem->pNext;
    pUseItem->pNext = nullptr;
    return TRUE;
  }
  return FALSE;
}

BOOL WPObject_wpClose(WPObject* somSelf) {
  ObjectState* st = stateOf(somSelf);
  std::vector<ViewRecord*> open;
  for (USEITEM* u = st->useList; u; u = u->pNext)
    if (u->type == USAGE_OPENVIEW) open.push_back(reinterpret_cast<ViewRecord*>(u));
  for (ViewRecord* rec : open) {
    _wpDeleteFromObjUseList(somSelf, &rec->use);
    if (rec->view.view == OPEN_SETTINGS) {
      for (NotebookPage& page : st->pages)
        if (page.hwndPage) destroyShellWindow(page.hwndPage);
      st->pages.clear();
      st->notebook = NULLHANDLE;
    }
    if (rec->view.handle) destroyShellWindow(rec->view.handle);
    rec->view.handle = NULLHANDLE;
  }
  return TRUE;
}

BOOL WPObject_wpFree(WPObject* somSelf) {
  ObjectState* st = stateOf(somSelf);
  if (!st || st->freeing) return FALSE;
  st->freeing = true;
  _wpClose(somSelf);
  // Freeing one object may free others (its shadows), so each is looked up again by handle.
  for (HOBJECT child : handlesOf(folderContents(somSelf)))
    if (WPObject* obj = objectFromHandle(child); obj && stateOf(obj)->folder == somSelf)
      _wpFree(obj);
  HOBJECT handle = st->handle;
  placeInFolder(somSelf, nullptr);
  unregisterObject(somSelf);
  // Shadows of a freed object have nothing left to stand for.
  for (HOBJECT shadow : shadowsOf(handle))
    if (WPObject* obj = objectFromHandle(shadow)) _wpFree(obj);
  _somFree(somSelf);
  return TRUE;
}

ULONG WPObject_wpDelete(WPObject* somSelf, ULONG fConfirmations) {
  ObjectState* st = stateOf(somSelf);
  if (st->style & OBJSTYLE_NODELETE) return NO_DELETE;
  if ((fConfirmations & CONFIRM_DELETE) && !confirmDelete(somSelf)) return NO_DELETE;
  return _wpFree(somSelf) ? OK_DELETE : NO_DELETE;
}

PBYTE WPObject_wpAllocMem(WPObject* somSelf, ULONG cbBytes, PULONG prc) {
  void* block = std::calloc(1, cbBytes ? cbBytes : 1);
  if (prc) *prc = block ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
  if (block) stateOf(somSelf)->memory.insert(block);
  return static_cast<PBYTE>(block);
}

BOOL WPObject_wpFreeMem(WPObject* somSelf, PBYTE pByte) {
  ObjectState* st = stateOf(somSelf);
  auto it = st->memory.find(pByte);
  if (it == st->memory.end()) return FALSE;
  st->memory.erase(it);
  std::free(pByte);
  return TRUE;
}

BOOL WPObject_wpModifyStyle(WPObject* somSelf, ULONG ulStyleFlags, ULONG ulStyleMask) {
  ObjectState* st = stateOf(somSelf);
  st->style = (st->style & ~ulStyleMask) | (ulStyleFlags & ulStyleMask);
  return TRUE;
}

ULONG WPObject_wpQueryStyle(WPObject* somSelf) { return stateOf(somSelf)->style; }

// Copy..., Move..., Create shadow... and Create another...: where the object goes is the user's
// choice of folder; cancelling it does nothing.
BOOL placeByChoice(WPObject* somSelf, ULONG ulMenuId) {
  WPObject* folder = chooseFolder(somSelf, ulMenuId);
  if (!folder) return FALSE;
  switch (ulMenuId) {
    case WPMENUID_COPY: return _wpCopyObject(somSelf, folder, FALSE) != nullptr;
    case WPMENUID_MOVE: return _wpMoveObject(somSelf, folder);
    case WPMENUID_CREATESHADOW: return _wpCreateShadowObject(somSelf, folder, FALSE) != nullptr;
    case WPMENUID_CREATEANOTHER:
      if (!canCreateAnother(somSelf)) return FALSE;
      if (stateOf(somSelf)->style & OBJSTYLE_TEMPLATE)
        return createFromTemplate(somSelf, folder) != nullptr;
      return _wpclsNew(_somGetClass(somSelf), nullptr, nullptr, folder, FALSE) != nullptr;
    default: return FALSE;
  }
}

ULONG WPObject_wpFilterPopupMenu(WPObject* somSelf, ULONG ulFlags, HWND, BOOL) {
  ULONG style = stateOf(somSelf)->style;
  if (style & OBJSTYLE_NODELETE) ulFlags &= ~CTXT_DELETE;
  if (style & OBJSTYLE_NOMOVE) ulFlags &= ~CTXT_MOVE;
  if (style & OBJSTYLE_NOCOPY) ulFlags &= ~CTXT_COPY;
  if (style & OBJSTYLE_NOLINK) ulFlags &= ~CTXT_SHADOW;
  if (style & OBJSTYLE_NOPRINT) ulFlags &= ~CTXT_PRINT;
  return ulFlags;
}

BOOL WPObject_wpModifyPopupMenu(WPObject*, HWND, HWND, ULONG) { return TRUE; }

BOOL WPObject_wpInsertPopupMenuItems(WPObject* somSelf, HWND hwndMenu, ULONG iPosition,
                                     HMODULE hmod, ULONG MenuID, ULONG SubMenuID) {
  if (SubMenuID > SUBMENU_HELP) return FALSE;
  PVOID data = nullptr;
  ULONG size = 0;
  if (DosQueryResourceSize(hmod, RT_MENU, MenuID, &size) != NO_ERROR) return FALSE;
  if (DosGetResource(hmod, RT_MENU, MenuID, &data) != NO_ERROR) return FALSE;
  std::optional<pm::Menu> menu = pm::parseMenuTemplate({static_cast<const BYTE*>(data), size});
  DosFreeResource(data);
  if (!menu) return FALSE;
  std::vector<MenuEntry> items;
  auto flatten = [&](auto&& self, const std::vector<pm::MenuItem>& list, int depth) -> void {
    for (const pm::MenuItem& item : list) {
      MenuEntry e;
      e.text = item.text;
      e.id = item.id;
      e.depth = depth;
      e.style = item.style;
      e.attribute = item.attribute;
      e.separator = (item.style & MIS_SEPARATOR) != 0;
      e.cascade = (item.style & MIS_SUBMENU) != 0;
      items.push_back(e);
      if (e.cascade) self(self, item.submenu, depth + 1);
    }
  };
  flatten(flatten, menu->items, 0);
  appendMenuItems(hwndMenu, SubMenuID, iPosition, items, &stateOf(somSelf)->openCascade);
  return TRUE;
}

BOOL WPObject_wpMenuItemSelected(WPObject* somSelf, HWND, ULONG ulMenuId) {
  ObjectState* st = stateOf(somSelf);
  const auto& open = st->openCascade;
  if (std::find(open.begin(), open.end(), ulMenuId) != open.end()) {
    _wpViewObject(somSelf, NULLHANDLE, ulMenuId, 0);
    return TRUE;
  }
  switch (ulMenuId) {
    case WPMENUID_DELETE:
      _wpDelete(somSelf, CONFIRM_DELETE | (isFolder(somSelf) ? CONFIRM_DELETEFOLDER : 0));
      return TRUE;
    case WPMENUID_COPY:
    case WPMENUID_MOVE:
    case WPMENUID_CREATESHADOW:
    case WPMENUID_CREATEANOTHER: return placeByChoice(somSelf, ulMenuId);
    case WPMENUID_EXTENDEDHELP: {
      ULONG panel = 0;
      char library[CCHMAXPATH] = "";
      if (!_wpclsQueryDefaultHelp(_somGetClass(somSelf), &panel, library)) return FALSE;
      _wpDisplayHelp(somSelf, panel, library);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL WPObject_wpAddSettingsPages(WPObject* somSelf, HWND hwndNotebook) {
  return _wpAddObjectGeneralPage(somSelf, hwndNotebook) != 0 ? TRUE : FALSE;
}

ULONG WPObject_wpAddObjectGeneralPage(WPObject* somSelf, HWND hwndNotebook) {
  PAGEINFO page{};
  page.cb = sizeof page;
  page.usPageStyleFlags = BKA_MAJOR;
  page.usPageInsertFlags = BKA_LAST;
  char tab[] = "~General";
  page.pszName = tab;
  return _wpInsertSettingsPage(somSelf, hwndNotebook, &page);
}

ULONG WPObject_wpInsertSettingsPage(WPObject* somSelf, HWND hwndNotebook, PPAGEINFO ppageinfo) {
  ObjectState* st = stateOf(somSelf);
  if (!ppageinfo || ppageinfo->cb < sizeof(PAGEINFO) || !hwndNotebook ||
      hwndNotebook != st->notebook)
    return 0;
  NotebookPage page;
  page.pageId = st->nextPageId++;
  page.info = *ppageinfo;
  page.tab = ppageinfo->pszName ? ppageinfo->pszName : "";
  page.info.pszName = nullptr;  // the caller's text need not outlive the call; `tab` keeps it
  page.hwndPage = ppageinfo->hwndPage;
  if (ppageinfo->usPageInsertFlags & BKA_FIRST)
    st->pages.insert(st->pages.begin(), page);
  else
    st->pages.push_back(page);
  return page.pageId;
}

BOOL WPObject_wpDisplayHelp(WPObject* somSelf, ULONG HelpPanelId, PSZ HelpLibrary) {
  std::string library;
  if (HelpLibrary) {
    library = HelpLibrary;
  } else {
    ULONG panel = 0;
    char buffer[CCHMAXPATH] = "";
    if (_wpclsQueryDefaultHelp(_somGetClass(somSelf), &panel, buffer)) library = buffer;
  }
  return pm::displayHelp(library, HelpPanelId) ? TRUE : FALSE;
}

MRESULT WPObject_wpDragOver(WPObject*, HWND, PDRAGINFO) { return MRFROM2SHORT(DOR_NEVERDROP, 0); }

MRESULT WPObject_wpDrop(WPObject*, HWND, PDRAGINFO, PDRAGITEM) { return MRFROMLONG(0); }

BOOL WPObject_wpLockObject(WPObject* somSelf) {
  ++stateOf(somSelf)->locks;
  return TRUE;
}

BOOL WPObject_wpUnlockObject(WPObject* somSelf) {
  ObjectState* st = stateOf(somSelf);
  if (st->locks > 0) --st->locks;
  return TRUE;
}

WPFolder* WPObject_wpQueryFolder(WPObject* somSelf) {
  return static_cast<WPFolder*>(stateOf(somSelf)->folder);
}

BOOL WPObject_wpMoveObject(WPObject* somSelf, WPObject* Folder) {
  ObjectState* st = stateOf(somSelf);
  if (!isFolder(Folder) || (st->style & OBJSTYLE_NOMOVE)) return FALSE;
  // A folder cannot go into itself or into one of its own folders.
  for (WPObject* f = Folder; f; f = stateOf(f)->folder)
    if (f == somSelf) return FALSE;
  placeInFolder(somSelf, Folder);
  return TRUE;
}

// A copy is made the way the shell moves an object's data anywhere: through its saved state, so
// that every class's own data comes along.
WPObject* WPObject_wpCopyObject(WPObject* somSelf, WPObject* Folder, BOOL fLock) {
  ObjectState* st = stateOf(somSelf);
  if (!isFolder(Folder) || (st->style & OBJSTYLE_NOCOPY)) return nullptr;
  _wpSaveState(somSelf);
  auto* copy = static_cast<WPObject*>(_somNew(_somGetClass(somSelf)));
  if (!copy) return nullptr;
  registerObject(copy);
  ObjectState* cst = stateOf(copy);
  cst->saved = st->saved;
  placeInFolder(copy, Folder);
  _wpRestoreState(copy, 0);
  if (fLock) _wpLockObject(copy);
  return copy;
}

WPObject* WPObject_wpCreateShadowObject(WPObject* somSelf, WPObject* Folder, BOOL fLock) {
  ObjectState* st = stateOf(somSelf);
  if (!isFolder(Folder) || (st->style & OBJSTYLE_NOLINK)) return nullptr;
  // A shadow of a shadow stands for the original.
  WPObject* target = somSelf;
  if (_somIsA(somSelf, WPShadowClassData.classObject))
    target = _wpQueryShadowedObject(somSelf, FALSE);
  if (!target) return nullptr;
  auto* shadow = static_cast<WPObject*>(_somNew(WPShadowClassData.classObject));
  if (!shadow) return nullptr;
  registerObject(shadow);
  *shadowLinkOf(shadow) = stateOf(target)->handle;
  stateOf(shadow)->title = stateOf(target)->title;
  placeInFolder(shadow, Folder);
  if (fLock) _wpLockObject(shadow);
  return shadow;
}

// ---- Class methods -------------------------------------------------------------------------

void M_WPObject_wpclsInitData(M_WPObject*) {}

WPObject* M_WPObject_wpclsNew(M_WPObject* somSelf, PSZ pszTitle, PSZ pszSetupEnv, WPObject* Folder,
                              BOOL fLock) {
  if (!_somDescendedFrom(somSelf, WPObjectClassData.classObject)) return nullptr;
  if (Folder && !isFolder(Folder)) return nullptr;
  ensureClassInitialised(somSelf);
  auto* obj = static_cast<WPObject*>(_somNew(somSelf));
  if (!obj) return nullptr;
  registerObject(obj);
  ObjectState* st = stateOf(obj);
  ULONG clsStyle = _wpclsQueryStyle(somSelf);
  st->style |= clsStyle &
               (CLSSTYLE_NEVERMOVE | CLSSTYLE_NEVERLINK | CLSSTYLE_NEVERCOPY | CLSSTYLE_NEVERPRINT);
  _wpSetTitle(obj, pszTitle ? pszTitle : _wpclsQueryTitle(somSelf));
  if (Folder) placeInFolder(obj, Folder);
  if (pszSetupEnv && *pszSetupEnv) _wpSetup(obj, pszSetupEnv);
  if (fLock) _wpLockObject(obj);
  return obj;
}

WPObject* M_WPObject_wpclsQueryFolder(M_WPObject*, PSZ pszLocation, BOOL fLock) {
  if (!pszLocation) return nullptr;
  WPObject* obj = objectFromId(pszLocation);
  if (!obj || !isFolder(obj)) return nullptr;
  if (fLock) _wpLockObject(obj);
  return obj;
}

ULONG M_WPObject_wpclsQueryStyle(M_WPObject*) { return 0; }

PSZ M_WPObject_wpclsQueryTitle(M_WPObject* somSelf) {
  static const std::map<std::string, std::string> kTitles = {
      {"WPObject", "Object"}, {"WPFileSystem", "File"}, {"WPDataFile", "Data File"},
      {"WPIcon", "Icon"},     {"WPFolder", "Folder"},   {"WPTransient", "Transient"},
      {"WPShadow", "Shadow"}, {"WPProgram", "Program"},
  };
  static std::mutex mutex;
  static std::map<std::string, std::string> titles;  // the answers stay valid for the process
  std::lock_guard lock(mutex);
  std::string name = _somGetName(somSelf);
  auto known = kTitles.find(name);
  std::string& title = titles[name];
  title = known != kTitles.end() ? known->second : name;
  return title.data();
}

ULONG M_WPObject_wpclsQueryIconData(M_WPObject*, PICONINFO) { return 0; }

BOOL M_WPObject_wpclsQueryDefaultHelp(M_WPObject*, PULONG pHelpPanelId, PSZ pszHelpLibrary) {
  if (pHelpPanelId) *pHelpPanelId = 0;
  if (pszHelpLibrary) *pszHelpLibrary = '\0';
  return FALSE;
}

BOOL M_WPObject_wpclsCreateDefaultTemplates(M_WPObject*, WPObject*) { return FALSE; }

bool systemOffersIconsN() {
  ULONG version[2] = {0, 0};
  if (DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version) != NO_ERROR)
    return false;
  return !(version[0] == 20 && version[1] < 30) && !(version[0] < 20);
}

}  // namespace

// Another object like this one can be made from its class alone (or from the template it is).
// A transient object, a file object and a shadow each stand for something that a new object of
// their class would lack (a record, a file, an object to link): the item stays in their menu, where
// classes place their own items by position, but does nothing.
bool canCreateAnother(WPObject* obj) {
  SOMClass* const lacking[] = {WPTransientClassData.classObject, WPDataFileClassData.classObject,
                               WPShadowClassData.classObject};
  return std::none_of(std::begin(lacking), std::end(lacking),
                      [obj](SOMClass* cls) { return cls && _somIsA(obj, cls); });
}

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" SOMClass* M_WPObjectNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{
      .name = "M_WPObject",
      .unit = kShellUnit,
      .classObject = &M_WPObjectClassData.classObject,
      .parentNew = nullptr,
      .parentName = "SOMClass",
      .methods =
          {
              {"wpclsInitData", body(M_WPObject_wpclsInitData), &M_WPObjectClassData.wpclsInitData},
              {"wpclsNew", body(M_WPObject_wpclsNew), &M_WPObjectClassData.wpclsNew},
              {"wpclsQueryFolder", body(M_WPObject_wpclsQueryFolder),
               &M_WPObjectClassData.wpclsQueryFolder},
              {"wpclsQueryStyle", body(M_WPObject_wpclsQueryStyle),
               &M_WPObjectClassData.wpclsQueryStyle},
              {"wpclsQueryTitle", body(M_WPObject_wpclsQueryTitle),
               &M_WPObjectClassData.wpclsQueryTitle},
              {"wpclsQueryIconData", body(M_WPObject_wpclsQueryIconData),
               &M_WPObjectClassData.wpclsQueryIconData},
              {"wpclsQueryDefaultHelp", body(M_WPObject_wpclsQueryDefaultHelp),
               &M_WPObjectClassData.wpclsQueryDefaultHelp},
              {"wpclsCreateDefaultTemplates", body(M_WPObject_wpclsCreateDefaultTemplates),
               &M_WPObjectClassData.wpclsCreateDefaultTemplates},
          },
      .parentMtab = &M_WPObjectCClassData.parentMtab,
      .dataToken = &M_WPObjectCClassData.instanceDataToken};
  return tessaly::som::buildClass(layout, major, minor);
}

namespace {

ClassLayout wpObjectLayout() {
  std::vector<NewMethod> methods = {
      {"wpInitData", body(WPObject_wpInitData), &WPObjectClassData.wpInitData},
      {"wpUnInitData", body(WPObject_wpUnInitData), &WPObjectClassData.wpUnInitData},
      {"wpSetTitle", body(WPObject_wpSetTitle), &WPObjectClassData.wpSetTitle},
      {"wpQueryTitle", body(WPObject_wpQueryTitle), &WPObjectClassData.wpQueryTitle},
      {"wpSetIconData", body(WPObject_wpSetIconData), &WPObjectClassData.wpSetIconData},
      {"wpQueryIconData", body(WPObject_wpQueryIconData), &WPObjectClassData.wpQueryIconData},
      {"wpSetIcon", body(WPObject_wpSetIcon), &WPObjectClassData.wpSetIcon},
      {"wpQueryIcon", body(WPObject_wpQueryIcon), &WPObjectClassData.wpQueryIcon},
      {"wpSetup", body(WPObject_wpSetup), &WPObjectClassData.wpSetup},
      {"wpScanSetupString", body(WPObject_wpScanSetupString), &WPObjectClassData.wpScanSetupString},
      {"wpSaveState", body(WPObject_wpSaveState), &WPObjectClassData.wpSaveState},
      {"wpRestoreState", body(WPObject_wpRestoreState), &WPObjectClassData.wpRestoreState},
      {"wpSaveString", body(WPObject_wpSaveString), &WPObjectClassData.wpSaveString},
      {"wpRestoreString", body(WPObject_wpRestoreString), &WPObjectClassData.wpRestoreString},
      {"wpSaveImmediate", body(WPObject_wpSaveImmediate), &WPObjectClassData.wpSaveImmediate},
      {"wpCopiedFromTemplate", body(WPObject_wpCopiedFromTemplate),
       &WPObjectClassData.wpCopiedFromTemplate},
      {"wpOpen", body(WPObject_wpOpen), &WPObjectClassData.wpOpen},
      {"wpViewObject", body(WPObject_wpViewObject), &WPObjectClassData.wpViewObject},
      {"wpClose", body(WPObject_wpClose), &WPObjectClassData.wpClose},
      {"wpQueryDefaultView", body(WPObject_wpQueryDefaultView),
       &WPObjectClassData.wpQueryDefaultView},
      {"wpAddToObjUseList", body(WPObject_wpAddToObjUseList), &WPObjectClassData.wpAddToObjUseList},
      {"wpDeleteFromObjUseList", body(WPObject_wpDeleteFromObjUseList),
       &WPObjectClassData.wpDeleteFromObjUseList},
      {"wpDelete", body(WPObject_wpDelete), &WPObjectClassData.wpDelete},
      {"wpFree", body(WPObject_wpFree), &WPObjectClassData.wpFree},
      {"wpAllocMem", body(WPObject_wpAllocMem), &WPObjectClassData.wpAllocMem},
      {"wpFreeMem", body(WPObject_wpFreeMem), &WPObjectClassData.wpFreeMem},
      {"wpModifyStyle", body(WPObject_wpModifyStyle), &WPObjectClassData.wpModifyStyle},
      {"wpQueryStyle", body(WPObject_wpQueryStyle), &WPObjectClassData.wpQueryStyle},
      {"wpFilterPopupMenu", body(WPObject_wpFilterPopupMenu), &WPObjectClassData.wpFilterPopupMenu},
      {"wpModifyPopupMenu", body(WPObject_wpModifyPopupMenu), &WPObjectClassData.wpModifyPopupMenu},
      {"wpInsertPopupMenuItems", body(WPObject_wpInsertPopupMenuItems),
       &WPObjectClassData.wpInsertPopupMenuItems},
      {"wpMenuItemSelected", body(WPObject_wpMenuItemSelected),
       &WPObjectClassData.wpMenuItemSelected},
      {"wpAddSettingsPages", body(WPObject_wpAddSettingsPages),
       &WPObjectClassData.wpAddSettingsPages},
      {"wpAddObjectGeneralPage", body(WPObject_wpAddObjectGeneralPage),
       &WPObjectClassData.wpAddObjectGeneralPage},
      {"wpInsertSettingsPage", body(WPObject_wpInsertSettingsPage),
       &WPObjectClassData.wpInsertSettingsPage},
      {"wpDisplayHelp", body(WPObject_wpDisplayHelp), &WPObjectClassData.wpDisplayHelp},
      {"wpDragOver", body(WPObject_wpDragOver), &WPObjectClassData.wpDragOver},
      {"wpDrop", body(WPObject_wpDrop), &WPObjectClassData.wpDrop},
      {"wpLockObject", body(WPObject_wpLockObject), &WPObjectClassData.wpLockObject},
      {"wpUnlockObject", body(WPObject_wpUnlockObject), &WPObjectClassData.wpUnlockObject},
      {"wpQueryFolder", body(WPObject_wpQueryFolder), &WPObjectClassData.wpQueryFolder},
      {"wpMoveObject", body(WPObject_wpMoveObject), &WPObjectClassData.wpMoveObject},
      {"wpCopyObject", body(WPObject_wpCopyObject), &WPObjectClassData.wpCopyObject},
      {"wpCreateShadowObject", body(WPObject_wpCreateShadowObject),
       &WPObjectClassData.wpCreateShadowObject},
  };
  // The per-index icon methods came with version 20.30 of the system; older shells have none.
  if (systemOffersIconsN()) {
    methods.push_back(
        {"wpSetIconDataN", body(WPObject_wpSetIconDataN), &WPObjectClassData.wpSetIconDataN});
    methods.push_back(
        {"wpQueryIconDataN", body(WPObject_wpQueryIconDataN), &WPObjectClassData.wpQueryIconDataN});
  }
  return ClassLayout{
      .name = "WPObject",
      .unit = kShellUnit,
      .classObject = &WPObjectClassData.classObject,
      .parentNew = nullptr,
      .parentName = "SOMObject",
      .metaNew = M_WPObjectNewClass,
      .metaName = "M_WPObject",
      .instanceSize = sizeof(ObjectState*),
      .methods = std::move(methods),
      .overrides = {{"somInit", body(WPObject_somInit)}, {"somUninit", body(WPObject_somUninit)}},
      .parentMtab = &WPObjectCClassData.parentMtab,
      .dataToken = &WPObjectCClassData.instanceDataToken};
}

}  // namespace

extern "C" SOMClass* WPObjectNewClass(integer4 major, integer4 minor) {
  // Made at the first call: the system version of that moment decides the per-index methods.
  static const ClassLayout layout = wpObjectLayout();
  return tessaly::som::buildClass(layout, major, minor);
}
