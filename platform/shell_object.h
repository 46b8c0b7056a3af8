// Inside the shell's classes: what WPObject keeps for every object (its instance data holds a
// pointer to it) and the registry calls the classes make. A subclass keeps what is its own (a
// folder's objects, a file's path, a shadow's link) in its own instance data, found through its
// data token. Not for class libraries: they use the methods.
#pragma once

#include "platform/drg.h"
#include "platform/shell_desktop.h"
#include "platform/wpobject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tessaly::shell {

// One open view: its use item and view item lie together, as a caller of wpDeleteFromObjUseList
// expects (the VIEWITEM right behind the USEITEM).
struct ViewRecord {
  USEITEM use{};
  VIEWITEM view{};
};
static_assert(offsetof(ViewRecord, view) == sizeof(USEITEM), "the view item follows its use item");

// The container record of an object: the object in the word just in front of the record.
struct ContainerRecord {
  WPObject* object;
  std::uintptr_t record[4];
};

struct NotebookPage {
  ULONG pageId = 0;
  PAGEINFO info{};
  std::string tab;
  HWND hwndPage = NULLHANDLE;
};

// WPObject's part of every object.
struct ObjectState {
  HOBJECT handle = 0;
  std::string title;
  std::string objectId;
  WPObject* folder = nullptr;
  ULONG style = 0;
  std::vector<BYTE> icon;       // own icon-file bytes; empty: the class icon is shown
  std::vector<BYTE> icon1;      // icon of index 1 (a folder's open icon); empty: none of its own
  HPOINTER shown = NULLHANDLE;  // set by wpSetIcon; belongs to whoever set it
  HPOINTER built = NULLHANDLE;  // built by the shell from the icon; the shell's
  // Saved state: class name -> key -> value (bytes).
  std::map<std::string, std::map<ULONG, std::string>> saved;
  USEITEM* useList = nullptr;
  // Every view record made for the object. Records stay until the object is freed, so a use item
  // that a method still holds stays readable after it has left the use list.
  std::vector<std::unique_ptr<ViewRecord>> views;
  std::set<void*> memory;  // wpAllocMem blocks
  int locks = 0;
  ContainerRecord* record = nullptr;
  std::vector<ULONG> openCascade;   // ids of the Open cascade of the menu last built
  std::vector<NotebookPage> pages;  // the pages of the open settings notebook
  HWND notebook = NULLHANDLE;
  ULONG nextPageId = 1;
  bool freeing = false;
};

ObjectState* stateOf(SOMObject* obj);

// The shell's classes are built as a class library builds its own (tessaly::som::buildClass).
inline constexpr const char* kShellUnit = "wpshell";
// The shell classes' own instance data fills whole units of the object model's alignment, so
// that the part of a subclass follows it directly and an object's size grows by exactly what
// each class declares.
inline constexpr std::size_t kClassDataAlign = alignof(std::max_align_t);
using som::body;
using som::ClassLayout;
using som::NewMethod;

// Creates every shell class (and so decides, by the system version, whether the per-index icon
// methods exist).
void createShellClasses();

// Registry calls of the classes.
void registerObject(WPObject* obj);                      // gives a new object its handle and record
void unregisterObject(WPObject* obj);                    // forgets it (handle, id, record)
bool setObjectId(WPObject* obj, const std::string& id);  // FALSE when another object has the id
void placeInFolder(WPObject* obj, WPObject* folder);     // leaves the old folder
// The first or last object of a folder, or the one after `from` (QC_* of wpQueryContent).
WPObject* folderContent(WPObject* folder, WPObject* from, ULONG option);
bool isFolder(SOMObject* obj);
// A folder's objects, in the order they were put there (under the registry's lock); null for an
// object that is no folder.
std::vector<WPObject*>* contentsOf(SOMObject* obj);
// A file-system object's file; false for an object that is none, or when memory runs out.
bool setFilePath(WPObject* obj, const std::string& path);
// A shadow's link: the handle of the object it stands for. Null for an object that is no shadow.
HOBJECT* shadowLinkOf(SOMObject* obj);
// The handles of objects, to find each again after calls that may free some of them.
std::vector<HOBJECT> handlesOf(const std::vector<WPObject*>& objects);
std::vector<HOBJECT> shadowsOf(HOBJECT handle);  // the shadows that stand for that object
bool confirmDelete(WPObject* obj);
void iconChanged(WPObject* obj);         // tells the host's icon watcher
void contentsChanged(WPObject* folder);  // tells the host's contents watcher
// The folder the host's folder chooser names for the object and menu item; null: cancelled.
WPObject* chooseFolder(WPObject* obj, ULONG menuId);
// Whether "Create another..." can make an object like this one (wpobject.cpp).
bool canCreateAnother(WPObject* obj);
// Runs the class's wpclsInitData the first time the shell takes the class into use.
void ensureClassInitialised(SOMClass* cls);

// Windows of views, menus and notebooks (object windows of the calling thread).
HWND createShellWindow(const char* what, WPObject* obj);
void destroyShellWindow(HWND hwnd);

// Icons.
std::vector<BYTE> readIconSource(const ICONINFO& info);  // the icon-file bytes an ICONINFO names
HPOINTER buildPointer(const std::vector<BYTE>& bytes);
void dropBuiltPointer(ObjectState* st);

// Menus and notebooks.
void appendMenuItems(HWND hwndMenu, ULONG submenu, ULONG position,
                     const std::vector<MenuEntry>& items, std::vector<ULONG>* openIds);
std::vector<MenuEntry> menuEntries(HWND hwndMenu);

}  // namespace tessaly::shell
