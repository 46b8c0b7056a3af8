// Inside the shell's classes: what the shell keeps for every object (its WPObject instance data
// holds a pointer to it), the helper that builds the shell's classes on the object model, and
// the registry calls the classes make. Not for class libraries: they use the methods.
#pragma once

#include "platform/drg.h"
#include "platform/shell_desktop.h"
#include "platform/wpobject.h"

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
  std::vector<WPObject*> contents;  // a folder's objects
  HOBJECT linked = 0;               // a shadow's object
  std::string path;                 // a file-system object's file
  ContainerRecord* record = nullptr;
  std::vector<ULONG> openCascade;   // ids of the Open cascade of the menu last built
  std::vector<NotebookPage> pages;  // the pages of the open settings notebook
  HWND notebook = NULLHANDLE;
  ULONG nextPageId = 1;
  bool freeing = false;
};

ObjectState* stateOf(SOMObject* obj);

// Building the shell's classes the way a class library does.
struct NewMethod {
  const char* name;
  somMethodPtr body;
  somMToken* token;
};
struct Override {
  const char* name;
  somMethodPtr body;
};
struct ClassLayout {
  const char* name;
  SOMClass* (*parentNew)(integer4, integer4);  // null for the object model's root classes
  const char* parentName;
  SOMClass* (*metaNew)(integer4, integer4);  // null: the parent's own metaclass
  const char* metaName;
  std::size_t instanceSize;
  std::vector<NewMethod> methods;
  std::vector<Override> overrides;
  SOMClass** classObject;
  somMethodTabs* parentMtab;
  somDToken* dataToken;
};
SOMClass* buildClass(const ClassLayout& layout, integer4 major, integer4 minor);

template <typename F>
somMethodPtr body(F* f) {
  return reinterpret_cast<somMethodPtr>(f);
}

// Creates every shell class (and so decides, by the system version, whether the per-index icon
// methods exist).
void createShellClasses();

// Registry calls of the classes.
void registerObject(WPObject* obj);                      // gives a new object its handle and record
void unregisterObject(WPObject* obj);                    // forgets it (handle, id, record)
bool setObjectId(WPObject* obj, const std::string& id);  // FALSE when another object has the id
void placeInFolder(WPObject* obj, WPObject* folder);     // leaves the old folder
bool isFolder(SOMObject* obj);
// The handles of objects, to find each again after calls that may free some of them.
std::vector<HOBJECT> handlesOf(const std::vector<WPObject*>& objects);
std::vector<HOBJECT> shadowsOf(HOBJECT handle);  // the shadows that stand for that object
bool confirmDelete(WPObject* obj);
void iconChanged(WPObject* obj);  // tells the host's icon watcher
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
