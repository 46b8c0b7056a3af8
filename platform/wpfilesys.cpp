// File-system objects: WPFileSystem keeps the path of its file with its saved state; WPIcon, the
// object of an icon file, hands its file out as its icon.
#include "platform/wpfilesys.h"

#include "platform/shell_object.h"

extern "C" {
WPFileSystemClassDataStructure WPFileSystemClassData;
M_WPFileSystemClassDataStructure M_WPFileSystemClassData;
WPDataFileClassDataStructure WPDataFileClassData;
WPIconClassDataStructure WPIconClassData;
}

namespace tessaly::shell {

namespace {

constexpr ULONG kKeyPath = 1;

somMethodTabs gFileSystemParent;
somMethodTabs gMetaParent;
somMethodTabs gDataFileParent;
somMethodTabs gIconParent;

BOOL WPFileSystem_wpSaveState(WPObject* somSelf) {
  BOOL ok = SOM_ParentNumResolve(WPObject, 1, gFileSystemParent, wpSaveState)(somSelf);
  stateOf(somSelf)->saved["WPFileSystem"][kKeyPath] = stateOf(somSelf)->path;
  return ok;
}

BOOL WPFileSystem_wpRestoreState(WPObject* somSelf, ULONG ulReserved) {
  ObjectState* st = stateOf(somSelf);
  auto it = st->saved.find("WPFileSystem");
  if (it != st->saved.end() && it->second.count(kKeyPath)) st->path = it->second[kKeyPath];
  return SOM_ParentNumResolve(WPObject, 1, gFileSystemParent, wpRestoreState)(somSelf, ulReserved);
}

// The icon of an icon file is the file: it is described as ICON_FILE, the file's name pointing at
// the object's own copy of its path.
ULONG WPIcon_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  ObjectState* st = stateOf(somSelf);
  if (!st->icon.empty() || st->path.empty())
    return SOM_ParentNumResolve(WPObject, 1, gIconParent, wpQueryIconData)(somSelf, pIconInfo);
  if (!pIconInfo) return sizeof(ICONINFO);
  pIconInfo->fFormat = ICON_FILE;
  pIconInfo->pszFileName = st->path.data();
  pIconInfo->hmod = NULLHANDLE;
  pIconInfo->resid = 0;
  pIconInfo->cbIconData = 0;
  pIconInfo->pIconData = nullptr;
  return sizeof(ICONINFO);
}

}  // namespace

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" SOMClass* M_WPFileSystemNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{"M_WPFileSystem",
                                  M_WPObjectNewClass,
                                  "M_WPObject",
                                  nullptr,
                                  nullptr,
                                  0,
                                  {},
                                  {},
                                  &M_WPFileSystemClassData.classObject,
                                  &gMetaParent,
                                  nullptr};
  return buildClass(layout, major, minor);
}

extern "C" SOMClass* WPFileSystemNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{"WPFileSystem",
                                  WPObjectNewClass,
                                  "WPObject",
                                  M_WPFileSystemNewClass,
                                  "M_WPFileSystem",
                                  0,
                                  {},
                                  {{"wpSaveState", body(WPFileSystem_wpSaveState)},
                                   {"wpRestoreState", body(WPFileSystem_wpRestoreState)}},
                                  &WPFileSystemClassData.classObject,
                                  &gFileSystemParent,
                                  nullptr};
  return buildClass(layout, major, minor);
}

extern "C" SOMClass* WPDataFileNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{"WPDataFile",
                                  WPFileSystemNewClass,
                                  "WPFileSystem",
                                  nullptr,
                                  nullptr,
                                  0,
                                  {},
                                  {},
                                  &WPDataFileClassData.classObject,
                                  &gDataFileParent,
                                  nullptr};
  return buildClass(layout, major, minor);
}

extern "C" SOMClass* WPIconNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{"WPIcon",
                                  WPDataFileNewClass,
                                  "WPDataFile",
                                  nullptr,
                                  nullptr,
                                  0,
                                  {},
                                  {{"wpQueryIconData", body(WPIcon_wpQueryIconData)}},
                                  &WPIconClassData.classObject,
                                  &gIconParent,
                                  nullptr};
  return buildClass(layout, major, minor);
}
