// Inside the shell's classes: WPObject's own instance data, the registry calls the classes make,
// and what the shell's files share among themselves. Every class keeps what is its own in its own
// instance data, found through its data token (WPObject's title and views here, a folder's
// objects, a file's path, a shadow's link in their classes' files); the registry keeps only how to
// find objects again (handles, object ids, container records, folders). Not for class libraries:
// they use the methods.
#pragma once

#include "platform/drg.h"
#include "platform/shell_desktop.h"
#include "platform/wpobject.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tessaly::shell {

// The shell's classes are built as a class library builds its own (tessaly::som::buildClass).
inline constexpr const char* kShellUnit = "wpshell";
// The shell classes' own instance data fills whole units of the object model's alignment, so
// that the part of a subclass follows it directly and an object's size grows by exactly what
// each class declares.
inline constexpr std::size_t kClassDataAlign = alignof(std::max_align_t);
using som::body;
using som::ClassLayout;
using som::NewMethod;

// One open view: its use item and view item lie together, as a caller of wpDeleteFromObjUseList
// expects (the VIEWITEM right behind the USEITEM).
struct ViewRecord {
  USEITEM use{};
  VIEWITEM view{};
};
static_assert(offsetof(ViewRecord, view) == sizeof(USEITEM), "the view item follows its use item");

struct NotebookPage {
  ULONG pageId = 0;
  PAGEINFO info{};
  std::string tab;
  HWND hwndPage = NULLHANDLE;
};

// WPObject's own instance data. It is made in the object's memory when the object is initialised
// and ends when it is uninitialised.
struct alignas(kClassDataAlign) WPObjectData {
  std::string title;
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
  std::vector<ULONG> openCascade;   // ids of the Open cascade of the menu last built
  std::vector<NotebookPage> pages;  // the pages of the open settings notebook
  HWND notebook = NULLHANDLE;
  ULONG nextPageId = 1;
  bool freeing = false;
};

// WPObject's data of an object; null for anything that is no live shell object.
WPObjectData* objectData(SOMObject* obj);

// Creates every shell class (and so decides, by the system version, whether the per-index icon
// methods exist).
void createShellClasses();

// ---- The registry (shell_registry.cpp) ------------------------------------------------------

// Gives a new object its handle (0: the next free one; a restored object takes its saved one)
// and its container record.
void registerObject(WPObject* obj, HOBJECT handle = 0);
void unregisterObject(WPObject* obj);                    // forgets it (handle, id, record)
bool setObjectId(WPObject* obj, const std::string& id);  // FALSE when another object has the id
void placeInFolder(WPObject* obj, WPObject* folder);     // leaves the old folder
// Puts the folder's objects in this order; `order` holds each of them once. FALSE otherwise.
bool orderFolder(WPObject* folder, const std::vector<WPObject*>& order);
// What the registry knows of an object, for its saved form (all 0 or empty when it has none).
struct Registration {
  HOBJECT handle = 0;
  HOBJECT folder = 0;
  std::string objectId;
};
Registration registrationOf(WPObject* obj);
// The first or last object of a folder, or the one after `from` (QC_* of wpQueryContent).
WPObject* folderContent(WPObject* folder, WPObject* from, ULONG option);
// Objects in no folder, in the order they were made.
std::vector<WPObject*> rootObjects();
// Every object, each folder before what it holds and a folder's objects in their order.
std::vector<WPObject*> objectsFoldersFirst();
// Handles start again at 1 (for a desktop that is emptied).
void restartHandles();
// The handles of objects, to find each again after calls that may free some of them.
std::vector<HOBJECT> handlesOf(const std::vector<WPObject*>& objects);
std::vector<HOBJECT> shadowsOf(HOBJECT handle);  // the shadows that stand for that object

// ---- The classes' own parts others need -----------------------------------------------------

bool isFolder(SOMObject* obj);
// A folder's objects, in the order they were put there (under the registry's lock); null for an
// object that is no folder.
std::vector<WPObject*>* contentsOf(SOMObject* obj);
// A file-system object's file ("" for other objects); setting it is false for an object that is
// none, or when memory runs out.
std::string fileObjectPath(WPObject* obj);
bool setFilePath(WPObject* obj, const std::string& path);
// A shadow's link: the handle of the object it stands for. Null for an object that is no shadow.
HOBJECT* shadowLinkOf(SOMObject* obj);
// Whether "Create another..." can make an object like this one (wpobject.cpp).
bool canCreateAnother(WPObject* obj);

// ---- The host's hooks (shell_hooks.cpp) -----------------------------------------------------

bool confirmDelete(WPObject* obj);
void iconChanged(WPObject* obj);         // tells the host's icon watcher
void contentsChanged(WPObject* folder);  // tells the host's contents watcher
// The folder the host's folder chooser names for the object and menu item; null: cancelled.
WPObject* chooseFolder(WPObject* obj, ULONG menuId);

// ---- Classes taken into use (shell_desktop.cpp) ---------------------------------------------

// Runs the class's wpclsInitData the first time the shell takes the class into use.
void ensureClassInitialised(SOMClass* cls);

// ---- Windows, icons, menus, drops -----------------------------------------------------------

// Windows of views, menus and notebooks (object windows of the calling thread).
HWND createShellWindow(const char* what, WPObject* obj);
void destroyShellWindow(HWND hwnd);
// Destroys the settings notebook's page dialogs and forgets its pages (its window is the view's).
void closeNotebookPages(WPObjectData* data);
// Makes a view record for a newly opened view window and puts it on the object's use list.
void addOpenView(WPObject* obj, ULONG view, HWND hwndView, HWND hwndCnr);
// The view record of an open view of that kind, or null.
ViewRecord* findOpenView(WPObjectData* data, ULONG view);

std::vector<BYTE> readIconSource(const ICONINFO& info);  // the icon-file bytes an ICONINFO names
// An icon answered as an ICONINFO block of ICON_DATA to a caller's buffer: the header's fields
// are written, the bytes only when the buffer (its cb) holds them. The size needed, or 0.
ULONG answerIconData(PICONINFO p, std::span<const BYTE> bytes);
HPOINTER buildPointer(const std::vector<BYTE>& bytes);
void dropBuiltPointer(WPObjectData* data);

void appendMenuItems(HWND hwndMenu, ULONG submenu, ULONG position,
                     const std::vector<MenuEntry>& items, std::vector<ULONG>* openIds);
std::vector<MenuEntry> menuEntries(HWND hwndMenu);

// Asks the target about a drag record made by anyone, and drops it when the target allows it.
MRESULT offerDragRecord(PDRAGINFO pdinfo, WPObject* target);
bool dropDragRecord(PDRAGINFO pdinfo, WPObject* target);

}  // namespace tessaly::shell
