// WPObject and M_WPObject: what every shell object does for its callers. This file holds the
// object's life (making, saving, restoring, freeing), its title, style and setup, where it is
// and how it is copied, and the classes themselves; its icons, its views and settings notebook,
// and its menu are in wpobject_icons.cpp, wpobject_views.cpp and wpobject_menu.cpp.
#include "platform/wpobject.h"

#include "platform/dos_calls.h"
#include "platform/shell_object.h"
#include "platform/wpfilesys.h"
#include "platform/wpfolder.h"
#include "platform/wpobject_parts.h"
#include "platform/wpshadow.h"
#include "platform/wptransient.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>

extern "C" {
WPObjectClassDataStructure WPObjectClassData;
WPObjectCClassDataStructure WPObjectCClassData;
M_WPObjectClassDataStructure M_WPObjectClassData;
M_WPObjectCClassDataStructure M_WPObjectCClassData;
}

namespace tessaly::shell {

WPObjectData* objectData(SOMObject* obj) {
  if (!obj || !WPObjectCClassData.instanceDataToken || !_somIsA(obj, WPObjectClassData.classObject))
    return nullptr;
  return static_cast<WPObjectData*>(somDataResolve(obj, WPObjectCClassData.instanceDataToken));
}

namespace {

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

// ---- Instance methods ----------------------------------------------------------------------

// The object's data is made before its initialisation runs and ends after its uninitialisation,
// so that every method a subclass calls from wpInitData or wpUnInitData finds it.
void WPObject_somInit(SOMObject* somSelf) {
  new (somDataResolve(somSelf, WPObjectCClassData.instanceDataToken)) WPObjectData;
  SOM_ParentNumResolve(SOMObject, 1, WPObjectCClassData.parentMtab, somInit)(somSelf);
  _wpInitData(somSelf);
}

void WPObject_somUninit(SOMObject* somSelf) {
  _wpUnInitData(somSelf);
  WPObjectData* data = objectData(somSelf);
  for (void* block : data->memory) std::free(block);
  dropBuiltPointer(data);
  data->~WPObjectData();
  SOM_ParentNumResolve(SOMObject, 1, WPObjectCClassData.parentMtab, somUninit)(somSelf);
}

void WPObject_wpInitData(WPObject*) {}
void WPObject_wpUnInitData(WPObject*) {}

BOOL WPObject_wpSetTitle(WPObject* somSelf, PSZ pszNewTitle) {
  WPObjectData* data = objectData(somSelf);
  if (!pszNewTitle) return FALSE;
  data->title = pszNewTitle;
  if (WPObject* folder = folderOf(somSelf)) contentsChanged(folder);
  return TRUE;
}

PSZ WPObject_wpQueryTitle(WPObject* somSelf) { return objectData(somSelf)->title.data(); }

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
  WPObjectData* data = objectData(somSelf);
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
      data->style = *on ? (data->style | it->second) : (data->style & ~it->second);
    }
    // Keys of other classes are theirs to read (wpScanSetupString); they are not errors here.
  }
  return ok;
}

BOOL WPObject_wpSaveState(WPObject* somSelf) {
  WPObjectData* data = objectData(somSelf);
  auto& mine = data->saved["WPObject"];
  mine[1] = data->title;
  mine[2] = std::to_string(data->style);
  mine[3] = std::string(data->icon.begin(), data->icon.end());
  mine[4] = std::string(data->icon1.begin(), data->icon1.end());
  return TRUE;
}

BOOL WPObject_wpRestoreState(WPObject* somSelf, ULONG) {
  WPObjectData* data = objectData(somSelf);
  auto it = data->saved.find("WPObject");
  if (it == data->saved.end()) return TRUE;
  auto& mine = it->second;
  if (mine.count(1)) data->title = mine[1];
  if (mine.count(2)) data->style = static_cast<ULONG>(std::strtoul(mine[2].c_str(), nullptr, 10));
  if (mine.count(3)) data->icon.assign(mine[3].begin(), mine[3].end());
  if (mine.count(4)) data->icon1.assign(mine[4].begin(), mine[4].end());
  return TRUE;
}

BOOL WPObject_wpSaveString(WPObject* somSelf, PSZ pszClass, ULONG ulKey, PSZ pszValue) {
  if (!pszClass || !pszValue) return FALSE;
  objectData(somSelf)->saved[pszClass][ulKey] = pszValue;
  return TRUE;
}

BOOL WPObject_wpRestoreString(WPObject* somSelf, PSZ pszClass, ULONG ulKey, PSZ pszValue,
                              ULONG cbValue) {
  if (!pszClass || !pszValue) return FALSE;
  WPObjectData* data = objectData(somSelf);
  auto cls = data->saved.find(pszClass);
  if (cls == data->saved.end()) return FALSE;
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
  return saveDesktop().ok() ? TRUE : FALSE;
}

BOOL WPObject_wpCopiedFromTemplate(WPObject*) { return TRUE; }

BOOL WPObject_wpFree(WPObject* somSelf) {
  WPObjectData* data = objectData(somSelf);
  if (!data || data->freeing) return FALSE;
  data->freeing = true;
  _wpClose(somSelf);
  // Freeing one object may free others (its shadows), so each is looked up again by handle.
  for (HOBJECT child : handlesOf(folderContents(somSelf)))
    if (WPObject* obj = objectFromHandle(child); obj && folderOf(obj) == somSelf) _wpFree(obj);
  HOBJECT handle = handleOfObject(somSelf);
  placeInFolder(somSelf, nullptr);
  unregisterObject(somSelf);
  // Shadows of a freed object have nothing left to stand for.
  for (HOBJECT shadow : shadowsOf(handle))
    if (WPObject* obj = objectFromHandle(shadow)) _wpFree(obj);
  _somFree(somSelf);
  return TRUE;
}

ULONG WPObject_wpDelete(WPObject* somSelf, ULONG fConfirmations) {
  WPObjectData* data = objectData(somSelf);
  if (data->style & OBJSTYLE_NODELETE) return NO_DELETE;
  if ((fConfirmations & CONFIRM_DELETE) && !confirmDelete(somSelf)) return NO_DELETE;
  return _wpFree(somSelf) ? OK_DELETE : NO_DELETE;
}

PBYTE WPObject_wpAllocMem(WPObject* somSelf, ULONG cbBytes, PULONG prc) {
  void* block = std::calloc(1, cbBytes ? cbBytes : 1);
  if (prc) *prc = block ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
  if (block) objectData(somSelf)->memory.insert(block);
  return static_cast<PBYTE>(block);
}

BOOL WPObject_wpFreeMem(WPObject* somSelf, PBYTE pByte) {
  WPObjectData* data = objectData(somSelf);
  auto it = data->memory.find(pByte);
  if (it == data->memory.end()) return FALSE;
  data->memory.erase(it);
  std::free(pByte);
  return TRUE;
}

BOOL WPObject_wpModifyStyle(WPObject* somSelf, ULONG ulStyleFlags, ULONG ulStyleMask) {
  WPObjectData* data = objectData(somSelf);
  data->style = (data->style & ~ulStyleMask) | (ulStyleFlags & ulStyleMask);
  return TRUE;
}

ULONG WPObject_wpQueryStyle(WPObject* somSelf) { return objectData(somSelf)->style; }

MRESULT WPObject_wpDragOver(WPObject*, HWND, PDRAGINFO) { return MRFROM2SHORT(DOR_NEVERDROP, 0); }

MRESULT WPObject_wpDrop(WPObject*, HWND, PDRAGINFO, PDRAGITEM) { return MRFROMLONG(0); }

BOOL WPObject_wpLockObject(WPObject* somSelf) {
  ++objectData(somSelf)->locks;
  return TRUE;
}

BOOL WPObject_wpUnlockObject(WPObject* somSelf) {
  WPObjectData* data = objectData(somSelf);
  if (data->locks > 0) --data->locks;
  return TRUE;
}

WPFolder* WPObject_wpQueryFolder(WPObject* somSelf) {
  return static_cast<WPFolder*>(folderOf(somSelf));
}

BOOL WPObject_wpMoveObject(WPObject* somSelf, WPObject* Folder) {
  WPObjectData* data = objectData(somSelf);
  if (!isFolder(Folder) || (data->style & OBJSTYLE_NOMOVE)) return FALSE;
  // A folder cannot go into itself or into one of its own folders.
  for (WPObject* f = Folder; f; f = folderOf(f))
    if (f == somSelf) return FALSE;
  placeInFolder(somSelf, Folder);
  return TRUE;
}

// A copy is made the way the shell moves an object's data anywhere: through its saved state, so
// that every class's own data comes along.
WPObject* WPObject_wpCopyObject(WPObject* somSelf, WPObject* Folder, BOOL fLock) {
  WPObjectData* data = objectData(somSelf);
  if (!isFolder(Folder) || (data->style & OBJSTYLE_NOCOPY)) return nullptr;
  _wpSaveState(somSelf);
  auto* copy = static_cast<WPObject*>(_somNew(_somGetClass(somSelf)));
  if (!copy) return nullptr;
  registerObject(copy);
  WPObjectData* copyData = objectData(copy);
  copyData->saved = data->saved;
  placeInFolder(copy, Folder);
  _wpRestoreState(copy, 0);
  if (fLock) _wpLockObject(copy);
  return copy;
}

WPObject* WPObject_wpCreateShadowObject(WPObject* somSelf, WPObject* Folder, BOOL fLock) {
  WPObjectData* data = objectData(somSelf);
  if (!isFolder(Folder) || (data->style & OBJSTYLE_NOLINK)) return nullptr;
  // A shadow of a shadow stands for the original.
  WPObject* target = somSelf;
  if (_somIsA(somSelf, WPShadowClassData.classObject))
    target = _wpQueryShadowedObject(somSelf, FALSE);
  if (!target) return nullptr;
  auto* shadow = static_cast<WPObject*>(_somNew(WPShadowClassData.classObject));
  if (!shadow) return nullptr;
  registerObject(shadow);
  *shadowLinkOf(shadow) = handleOfObject(target);
  objectData(shadow)->title = objectData(target)->title;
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
  WPObjectData* data = objectData(obj);
  ULONG clsStyle = _wpclsQueryStyle(somSelf);
  data->style |= clsStyle & (CLSSTYLE_NEVERMOVE | CLSSTYLE_NEVERLINK | CLSSTYLE_NEVERCOPY |
                             CLSSTYLE_NEVERPRINT);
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
      .instanceSize = sizeof(WPObjectData),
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