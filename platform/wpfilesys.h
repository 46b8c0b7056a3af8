// File system objects of the shell: WPFileSystem (an object that stands for a file on disk),
// WPDataFile, and WPIcon, the object of an OS/2 icon file, whose icon is the file itself.
#pragma once

#include "platform/wpobject.h"

struct WPFileSystem : WPObject {};
struct WPDataFile : WPFileSystem {};
struct WPIcon : WPDataFile {};
struct M_WPFileSystem : M_WPObject {};

extern "C" {
struct WPFileSystemClassDataStructure {
  SOMClass* classObject;
};
extern WPFileSystemClassDataStructure WPFileSystemClassData;
struct WPFileSystemCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
extern WPFileSystemCClassDataStructure WPFileSystemCClassData;
struct M_WPFileSystemClassDataStructure {
  SOMClass* classObject;
};
extern M_WPFileSystemClassDataStructure M_WPFileSystemClassData;
struct WPDataFileClassDataStructure {
  SOMClass* classObject;
};
extern WPDataFileClassDataStructure WPDataFileClassData;
struct WPIconClassDataStructure {
  SOMClass* classObject;
};
extern WPIconClassDataStructure WPIconClassData;

SOMClass* WPFileSystemNewClass(integer4 major, integer4 minor);
SOMClass* M_WPFileSystemNewClass(integer4 major, integer4 minor);
SOMClass* WPDataFileNewClass(integer4 major, integer4 minor);
SOMClass* WPIconNewClass(integer4 major, integer4 minor);
}
