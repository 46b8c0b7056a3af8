// File-system objects: WPFileSystem keeps the path of its file with its saved state; a data file
// of an OS/2 program or DLL shows the module's first icon; WPIcon, the object of an icon file,
// hands its file out as its icon.
#include "platform/wpfilesys.h"

#include "platform/program_icon.h"
#include "platform/shell_object.h"

#include <cstring>
#include <string>

extern "C" {
WPFileSystemClassDataStructure WPFileSystemClassData;
WPFileSystemCClassDataStructure WPFileSystemCClassData;
M_WPFileSystemClassDataStructure M_WPFileSystemClassData;
WPDataFileClassDataStructure WPDataFileClassData;
WPIconClassDataStructure WPIconClassData;
}

namespace tessaly::shell {

namespace {

constexpr ULONG kKeyPath = 1;

// A file-system object's own instance data, in the object's memory: its file's path (null: none),
// and the first icon of the module the file is, read the first time it is asked for (null with
// programIconRead set: the file is no module with an icon).
struct alignas(kClassDataAlign) WPFileSystemData {
  PSZ pszPath;
  PBYTE programIcon;
  ULONG programIconSize;
  BOOL programIconRead;
};

WPFileSystemData* fileSystemData(SOMObject* obj) {
  return static_cast<WPFileSystemData*>(
      somDataResolve(obj, WPFileSystemCClassData.instanceDataToken));
}

bool isFileSystemObject(SOMObject* obj) {
  return obj && WPFileSystemClassData.classObject &&
         _somIsA(obj, WPFileSystemClassData.classObject);
}
somMethodTabs gMetaParent;
somMethodTabs gDataFileParent;
somMethodTabs gIconParent;

BOOL WPFileSystem_wpSaveState(WPObject* somSelf) {
  BOOL ok =
      SOM_ParentNumResolve(WPObject, 1, WPFileSystemCClassData.parentMtab, wpSaveState)(somSelf);
  objectData(somSelf)->saved["WPFileSystem"][kKeyPath] = fileObjectPath(somSelf);
  return ok;
}

BOOL WPFileSystem_wpRestoreState(WPObject* somSelf, ULONG ulReserved) {
  auto& saved = objectData(somSelf)->saved;
  auto it = saved.find("WPFileSystem");
  if (it != saved.end() && it->second.count(kKeyPath)) setFilePath(somSelf, it->second[kKeyPath]);
  return SOM_ParentNumResolve(WPObject, 1, WPFileSystemCClassData.parentMtab, wpRestoreState)(
      somSelf, ulReserved);
}

void forgetProgramIcon(WPObject* obj) {
  WPFileSystemData* data = fileSystemData(obj);
  if (data->programIcon) _wpFreeMem(obj, data->programIcon);
  data->programIcon = nullptr;
  data->programIconSize = 0;
  data->programIconRead = FALSE;
}

// A program or DLL shows its first icon, as the desktop shows one: unless it was given its own.
ULONG WPDataFile_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  WPFileSystemData* data = fileSystemData(somSelf);
  if (objectData(somSelf)->icon.empty() && data->pszPath && *data->pszPath) {
    if (!data->programIconRead) {
      const std::vector<BYTE> icon = programFileIcon(data->pszPath);
      ULONG rc = 0;
      PBYTE copy =
          icon.empty() ? nullptr : _wpAllocMem(somSelf, static_cast<ULONG>(icon.size()), &rc);
      if (copy) {
        std::memcpy(copy, icon.data(), icon.size());
        data->programIcon = copy;
        data->programIconSize = static_cast<ULONG>(icon.size());
      }
      data->programIconRead = TRUE;
    }
    if (data->programIcon) {
      return answerIconData(pIconInfo, {data->programIcon, data->programIconSize});
    }
  }
  return SOM_ParentNumResolve(WPObject, 1, gDataFileParent, wpQueryIconData)(somSelf, pIconInfo);
}

// The icon of an icon file is the file: it is described as ICON_FILE, the file's name pointing at
// the object's own copy of its path.
ULONG WPIcon_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  PSZ path = fileSystemData(somSelf)->pszPath;
  if (!objectData(somSelf)->icon.empty() || !path || !*path)
    return SOM_ParentNumResolve(WPObject, 1, gIconParent, wpQueryIconData)(somSelf, pIconInfo);
  if (!pIconInfo) return sizeof(ICONINFO);
  pIconInfo->fFormat = ICON_FILE;
  pIconInfo->pszFileName = path;
  pIconInfo->hmod = NULLHANDLE;
  pIconInfo->resid = 0;
  pIconInfo->cbIconData = 0;
  pIconInfo->pIconData = nullptr;
  return sizeof(ICONINFO);
}

}  // namespace

std::string fileObjectPath(WPObject* obj) {
  if (!isFileSystemObject(obj)) return std::string();
  PSZ path = fileSystemData(obj)->pszPath;
  return path ? std::string(path) : std::string();
}

bool setFilePath(WPObject* obj, const std::string& path) {
  if (!isFileSystemObject(obj)) return false;
  WPFileSystemData* data = fileSystemData(obj);
  ULONG rc = 0;
  auto* copy = reinterpret_cast<PSZ>(_wpAllocMem(obj, static_cast<ULONG>(path.size() + 1), &rc));
  if (!copy) return false;
  std::memcpy(copy, path.c_str(), path.size() + 1);
  if (data->pszPath) _wpFreeMem(obj, reinterpret_cast<PBYTE>(data->pszPath));
  data->pszPath = copy;
  forgetProgramIcon(obj);
  return true;
}

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" SOMClass* M_WPFileSystemNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{.name = "M_WPFileSystem",
                                                .unit = kShellUnit,
                                                .classObject = &M_WPFileSystemClassData.classObject,
                                                .parentNew = M_WPObjectNewClass,
                                                .parentName = "M_WPObject",
                                                .parentMtab = &gMetaParent};
  return tessaly::som::buildClass(layout, major, minor);
}

extern "C" SOMClass* WPFileSystemNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{
      .name = "WPFileSystem",
      .unit = kShellUnit,
      .classObject = &WPFileSystemClassData.classObject,
      .parentNew = WPObjectNewClass,
      .parentName = "WPObject",
      .metaNew = M_WPFileSystemNewClass,
      .metaName = "M_WPFileSystem",
      .instanceSize = sizeof(WPFileSystemData),
      .overrides = {{"wpSaveState", body(WPFileSystem_wpSaveState)},
                    {"wpRestoreState", body(WPFileSystem_wpRestoreState)}},
      .parentMtab = &WPFileSystemCClassData.parentMtab,
      .dataToken = &WPFileSystemCClassData.instanceDataToken};
  return tessaly::som::buildClass(layout, major, minor);
}

extern "C" SOMClass* WPDataFileNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{
      .name = "WPDataFile",
      .unit = kShellUnit,
      .classObject = &WPDataFileClassData.classObject,
      .parentNew = WPFileSystemNewClass,
      .parentName = "WPFileSystem",
      .overrides = {{"wpQueryIconData", body(WPDataFile_wpQueryIconData)}},
      .parentMtab = &gDataFileParent};
  return tessaly::som::buildClass(layout, major, minor);
}

extern "C" SOMClass* WPIconNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{
      .name = "WPIcon",
      .unit = kShellUnit,
      .classObject = &WPIconClassData.classObject,
      .parentNew = WPDataFileNewClass,
      .parentName = "WPDataFile",
      .overrides = {{"wpQueryIconData", body(WPIcon_wpQueryIconData)}},
      .parentMtab = &gIconParent};
  return tessaly::som::buildClass(layout, major, minor);
}
