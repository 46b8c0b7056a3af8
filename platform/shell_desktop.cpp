// The desktop as a whole: bringing the shell up, the classes registered from modules, making
// objects (WinCreateObject, file objects, copies of templates), and keeping the desktop in its
// directory (open, save, close). The registry of objects is in shell_registry.cpp, what the
// user does to objects in shell_actions.cpp.
#include "platform/shell_desktop.h"

#include "files/file_replace.h"
#include "platform/dos_calls.h"
#include "platform/shell_object.h"
#include "platform/shell_saved.h"
#include "platform/wpfolder.h"
#include "platform/wptransient.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>

namespace tessaly::shell {

namespace {

// What the shell keeps of the desktop beside its objects.
struct Desktop {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> classes;  // registered: class name, module name
  std::set<SOMClass*> initialised;
  std::string directory;
};

Desktop& desk() {
  static Desktop d;
  return d;
}

using Lock = std::lock_guard<std::mutex>;

}  // namespace

void ensureClassInitialised(SOMClass* cls) {
  {
    Lock lock(desk().mutex);
    if (!desk().initialised.insert(cls).second) return;
  }
  _wpclsInitData(cls);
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
  objectData(obj)->title = name;
  if (folder) placeInFolder(obj, folder);
  return obj;
}

WPObject* createFromTemplate(WPObject* templateObject, WPObject* folder, const char* title) {
  WPObjectData* data = objectData(templateObject);
  if (!data || !(data->style & OBJSTYLE_TEMPLATE) || !isFolder(folder)) return nullptr;
  // The template's NOCOPY does not stop making objects from it.
  ULONG style = data->style;
  data->style &= ~OBJSTYLE_NOCOPY;
  WPObject* copy = _wpCopyObject(templateObject, folder, FALSE);
  data->style = style;
  if (!copy) return nullptr;
  WPObjectData* copyData = objectData(copy);
  copyData->style &= ~OBJSTYLE_TEMPLATE;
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
  Lock lock(desk().mutex);
  for (const auto& [name, module] : desk().classes) names.push_back(name);
  return names;
}

// ---- The desktop as a whole ----------------------------------------------------------------

namespace {

// The shell's own folders stay where they are, whatever a saved desktop says of their styles:
// they are never deleted, moved, copied or linked.
constexpr ULONG kShellFolderStyle =
    OBJSTYLE_NODELETE | OBJSTYLE_NOMOVE | OBJSTYLE_NOCOPY | OBJSTYLE_NOLINK;

void makeShellFolders() {
  const std::pair<const char*, const char*> folders[] = {{"<WP_DESKTOP>", "Desktop"},
                                                         {"<WP_NOWHERE>", "Nowhere"}};
  for (const auto& [id, title] : folders) {
    WPObject* obj = objectFromId(id);
    if (obj == nullptr) {
      std::string t = title;
      obj = _wpclsNew(WPFolderClassData.classObject, t.data(), nullptr, nullptr, FALSE);
      if (obj) setObjectId(obj, id);
    }
    if (obj) _wpModifyStyle(obj, kShellFolderStyle, kShellFolderStyle);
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

// The saved desktop's text as the file holds it; nothing when there is no file.
std::optional<std::string> savedText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Nothing saved yet gives an empty desktop; a file that cannot be understood gives its reason.
Result<SavedDesktop, std::string> readSaved(const std::string& path) {
  const std::optional<std::string> text = savedText(path);
  if (!text) return SavedDesktop{};
  Result<SavedDesktop, std::string> saved = parseSavedDesktop(*text);
  if (!saved) return path + ", " + saved.error();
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
  Lock lock(desk().mutex);
  return desk().directory;
}

void closeDesktop() {
  for (;;) {
    std::vector<WPObject*> roots = rootObjects();
    if (roots.empty()) break;
    _wpFree(roots.front());
  }
  restartHandles();
  Lock lock(desk().mutex);
  desk().directory.clear();
}

Result<Done, std::string> openDesktop(const std::string& directory) {
  startShell();
  // The directory is made when it does not exist yet; its parent must exist.
  if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    return directory + ": " + std::strerror(errno);
  }
  Result<SavedDesktop, std::string> saved = readSaved(directory + "/" + kDesktopFile);
  if (!saved) return saved.error();
  closeDesktop();
  {
    Lock lock(desk().mutex);
    desk().directory = directory;
    desk().classes.clear();
  }
  std::vector<SOMClass*> loaded;
  for (const auto& [name, module] : saved->classes) {
    if (SOMClass* cls = loadClass(name, module)) {
      loaded.push_back(cls);
      Lock lock(desk().mutex);
      desk().classes.emplace_back(name, module);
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
    registerObject(obj, so.handle);
    if (folder) placeInFolder(obj, folder);
    if (!so.objectId.empty()) setObjectId(obj, so.objectId);
    objectData(obj)->saved = so.state;
    _wpRestoreState(obj, 0);
  }
  makeShellFolders();
  for (SOMClass* cls : loaded) createTemplates(cls);
  return Done{};
}

Result<Done, std::string> saveDesktop() {
  std::string directory = desktopDirectory();
  if (directory.empty()) return std::string("no desktop directory");
  SavedDesktop saved;
  {
    Lock lock(desk().mutex);
    saved.classes = desk().classes;
  }
  // Folders before what they hold, each folder's objects in their order. A transient object is
  // not kept (and, being no folder, holds nothing).
  for (WPObject* obj : objectsFoldersFirst()) {
    if (isTransient(obj)) continue;
    _wpSaveState(obj);
    Registration r = registrationOf(obj);
    saved.objects.push_back(
        {r.handle, _somGetClassName(obj), r.folder, r.objectId, objectData(obj)->saved});
  }
  const std::string text = formatSavedDesktop(saved);
  const std::string path = directory + "/" + kDesktopFile;
  if (savedText(path) == text) return Done{};
  // A failed save loses nothing: the old file stays until the new one is whole on disk.
  return tessaly::replaceFile(path, text);
}

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" {

BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName) {
  if (!pszClassName || !pszModName) return FALSE;
  startShell();
  SOMClass* cls = loadClass(pszClassName, pszModName);
  if (!cls) return FALSE;
  {
    Lock lock(desk().mutex);
    auto& classes = desk().classes;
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
