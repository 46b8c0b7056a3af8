// The desktop of the stand-in's shell: the registry of objects (class, title, folder, object id,
// saved state, icon), kept in a directory between runs, the registration of classes from modules,
// object creation, and one function for each thing a person does to the shell (open, close,
// drag and drop, delete, rename, menus, settings pages). A host (the desktop program, a test) acts
// as the user only through these.
//
// The shell's own folders exist from the start: "<WP_DESKTOP>" (the desktop) and "<WP_NOWHERE>"
// (a folder that is never shown). Every object the shell makes has a handle (HOBJECT) that stays
// the same across save and restore.
//
// Threads: the functions may be called from any thread that has a message queue (windows of views,
// menus and notebooks belong to the thread that opens them); the registry itself is guarded.
#pragma once

#include "library/result.h"
#include "platform/drg.h"
#include "platform/os2def.h"
#include "platform/wpobject.h"

#include <functional>
#include <string>
#include <vector>

using HOBJECT = ULONG;

// WinCreateObject: what to do when an object of the same object id exists already.
#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2

extern "C" {
// Makes the class known to the shell by name: loads the module (DosLoadModule), takes its entry
// "<Class>NewClass", creates the class and runs its class initialisation (wpclsInitData) and
// wpclsCreateDefaultTemplates. The registration is kept with the desktop. FALSE when the module,
// the entry or the class cannot be had.
BOOL WinRegisterObjectClass(PCSZ pszClassName, PCSZ pszModName);
// Creates an object of a registered (or shell) class with a title, a setup string and a location
// given as an object id ("<WP_DESKTOP>"). Answers its handle, or 0.
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation,
                        ULONG ulFlags);
}

namespace tessaly::shell {

// ---- The desktop as a whole ---------------------------------------------------------------

// Brings the shell up: the object model, the shell's classes and its own folders. Idempotent.
void startShell();

// Binds the desktop to a directory and restores it from there: the registered classes (their
// modules are loaded again) and every saved object with its saved state (wpRestoreState runs).
// A directory without a saved desktop gives the bare shell. Objects present before are freed
// first. The reason in words when the directory cannot be made or its files are damaged.
Result<Done, std::string> openDesktop(const std::string& directory);
// Saves every object that is not transient (wpSaveState runs for each) into the bound directory.
// The file is written only when what it would hold differs from what it holds, so that a desktop
// nobody changed is never rewritten. The reason in words when it cannot be saved.
Result<Done, std::string> saveDesktop();
// Frees every object without deleting anything that was saved, as a shell does when it ends.
// Registered classes stay in the process (a module is never unloaded).
void closeDesktop();
// Where the desktop is kept; empty when none is bound.
std::string desktopDirectory();

// ---- Objects ------------------------------------------------------------------------------

WPObject* objectFromHandle(HOBJECT handle);
HOBJECT handleOfObject(WPObject* obj);
// The object with that id ("<WP_DESKTOP>", "<QRX_ICONS>" ...), or null.
WPObject* objectFromId(const std::string& objectId);
// The folder that holds the object (null for the desktop itself and for objects in no folder).
WPObject* folderOf(WPObject* obj);
// The objects in a folder, in the order they were put there.
std::vector<WPObject*> folderContents(WPObject* folder);
// Every live object.
std::vector<WPObject*> allObjects();

// A file-system object for an existing file: WPIcon for a name ending in ".ico" (any case),
// otherwise WPDataFile; titled with the file's name. Null when the file does not exist.
WPObject* createFileObject(const std::string& path, WPObject* folder);

// A copy of a template (its style TEMPLATE cleared), placed in the folder; then
// wpCopiedFromTemplate runs on the copy. Null when obj is no template.
WPObject* createFromTemplate(WPObject* templateObject, WPObject* folder,
                             const char* title = nullptr);

// The classes the shell knows, by name (shell classes and registered ones).
SOMClass* classFromName(const std::string& className);
std::vector<std::string> registeredClasses();

// ---- What the user does -------------------------------------------------------------------

// Opens (or brings forward) a view: wpViewObject; OPEN_DEFAULT opens the object's default view.
HWND openView(WPObject* obj, ULONG view);
struct OpenView {
  ULONG view;
  HWND handle;
};
std::vector<OpenView> openViews(WPObject* obj);
// Closes one view window as its close button does: the view leaves the use list
// (wpDeleteFromObjUseList) and its window is destroyed.
bool closeView(WPObject* obj, HWND hwndView);
// Closes every view of the object (wpClose).
bool closeObject(WPObject* obj);

// Drag over and drop: the objects are put into one drag record (one item each, their container
// records as item ids) with the operation (DO_DEFAULT, DO_COPY, DO_MOVE, DO_LINK).
MRESULT dragOver(const std::vector<WPObject*>& objects, WPObject* target, USHORT operation);
// Asks wpDragOver first; when it allows the drop (DOR_DROP), calls wpDrop for every item and
// answers true. A refused drag drops nothing and answers false.
bool drop(const std::vector<WPObject*>& objects, WPObject* target, USHORT operation);

// Deletes as the menu's "Delete" does: wpDelete with confirmations (CONFIRM_DELETE, and
// CONFIRM_DELETEFOLDER for a folder). Answers wpDelete's answer (OK_DELETE, NO_DELETE ...).
ULONG deleteObject(WPObject* obj);
// Answers the shell's delete confirmation: given the object, true deletes. Without one every
// confirmation is answered yes.
void setDeleteConfirmation(std::function<bool(WPObject* obj)> confirm);

// Called after an object took another icon (wpSetIcon, wpSetIconData, wpSetIconDataN), on the
// thread that gave it, so that a host can show the new one; nullptr: nobody is told.
void setIconWatcher(std::function<void(WPObject* obj)> watcher);

// Called after a folder's contents changed (an object came into it or left it, or one of its
// objects took another title), on the thread that changed it; nullptr: nobody is told. A folder
// that fills itself is reported once for every object it takes.
void setContentsWatcher(std::function<void(WPObject* folder)> watcher);

// Answers the shell's question where an object is to go when the user chooses Copy..., Move...,
// Create shadow... or Create another... in its menu: given the object and the item's identifier
// (WPMENUID_COPY ...), the folder, or null to cancel. Without one every such question is
// cancelled.
void setFolderChooser(std::function<WPObject*(WPObject* obj, ULONG menuId)> choose);

bool renameObject(WPObject* obj, const std::string& title);  // wpSetTitle
bool applySetup(WPObject* obj, const std::string& setup);    // wpSetup

// Context menu: the standard items that wpFilterPopupMenu keeps, then wpModifyPopupMenu's changes.
struct MenuEntry {
  std::string text;
  ULONG id = 0;
  int depth = 0;  // 0 main menu, 1 inside the Open or Help cascade
  bool separator = false;
  bool cascade = false;  // the entries behind it with depth + 1 are its submenu
  USHORT style = 0;
  USHORT attribute = 0;  // MIA_CHECKED, MIA_DISABLED
  // A standard item that this shell shows, as the real one does, but does not carry out
  // (Pickup, Print; Create another... of what cannot be made again): choosing it does nothing.
  bool inert = false;
};
std::vector<MenuEntry> popupMenu(WPObject* obj);
// Chooses an item of the menu (built afresh): wpMenuItemSelected. FALSE when the menu has no
// such item or the object did not handle it.
bool selectMenuItem(WPObject* obj, ULONG id);

// Settings notebook: opens the settings view when it is not open and answers its pages in order.
struct SettingsPage {
  ULONG pageId = 0;
  std::string tab;             // the tab text, with its mnemonic marker
  HWND hwndPage = NULLHANDLE;  // the page's dialog, once it was turned to
  PAGEINFO info{};
};
std::vector<SettingsPage> settingsPages(WPObject* obj);
// Turns the notebook to the page: its dialog is made from its template the first time (WM_INITDLG
// with the page's creation parameter). Answers the page's dialog window (see platform/pm_user.h,
// actOnDialog, to act on it), or NULLHANDLE.
HWND turnToPage(WPObject* obj, ULONG pageId);

// ---- What a host shows ---------------------------------------------------------------------

// The icon the object shows: its own icon-file bytes, else those of its class icon; empty when
// it has none. (A shadow shows its object's icon.)
std::vector<BYTE> iconBytesOf(WPObject* obj);
// The pointer the object shows (wpQueryIcon).
HPOINTER iconPointerOf(WPObject* obj);
// A pointer built anew from the object's icon of index 1 (a folder's open icon), when it has one
// of its own; the caller destroys it (WinDestroyPointer). NULLHANDLE otherwise.
HPOINTER openIconPointerOf(WPObject* obj);

}  // namespace tessaly::shell
