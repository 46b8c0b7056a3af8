#pragma once
// The desktop model: the one place where the host plays the user of the shell. Every user action
// is one function here; a front end (the script reader, a graphical desktop) only calls these and
// needs no other header.
//
// The model runs the platform's shell in this process: it loads the class library by module name,
// registers its classes, keeps the desktop's objects in a directory between runs (the shell's
// saved state, the user profile and the host's own settings), and lets one host at a time use
// that directory. What a person would see or hear from the shell, and what only a person can
// answer, goes to the front end's Person (desktop_person.h).
//
// Threads: the model is driven from one thread, the one that started it; the shell's windows and
// its message queue belong to that thread.

#include "desktop/desktop_person.h"
#include "desktop/result.h"
#include "library/picture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::desktop {

// How a front end names an object.
struct ObjectName {
  enum class Kind {
    TitlePath,  // "My Icons/Disk": titles from the desktop down, separated by '/'
    ObjectId,   // <QRX_ICONS>
    File,       // file:PATH, an icon file on disk, standing in as an icon file object
    Handle,     // the object's handle, as `list` answers it
  };
  Kind kind = Kind::TitlePath;
  std::string text;          // the path, the identifier with its brackets, or the file path
  std::uint32_t handle = 0;  // Kind::Handle only

  static ObjectName titlePath(std::string path) { return {Kind::TitlePath, std::move(path)}; }
  static ObjectName objectId(std::string id) { return {Kind::ObjectId, std::move(id)}; }
  static ObjectName file(std::string path) { return {Kind::File, std::move(path)}; }
  static ObjectName ofHandle(std::uint32_t handle) { return {Kind::Handle, {}, handle}; }

  // As the user would write it, for messages.
  std::string spelling() const;
};

enum class DragOperation { Default, Copy, Move, Link };

// The shell's view numbers; any other number is passed to the object as it is.
inline constexpr std::uint32_t kViewDefault = 0;
inline constexpr std::uint32_t kViewContents = 1;
inline constexpr std::uint32_t kViewSettings = 2;
inline constexpr std::uint32_t kViewTree = 101;
inline constexpr std::uint32_t kViewDetails = 102;

struct DesktopOptions {
  std::string directory;                // where the desktop lives between runs
  std::vector<std::string> modulePath;  // directories searched for class library modules
  std::vector<std::string> modules = {"QRX"};
};

// An object as a folder lists it.
struct FolderItem {
  // Stays the object's own while it lives, across restarts for objects the desktop keeps (an
  // Icon Folder's icon objects are made anew each time the folder is opened).
  std::uint32_t handle = 0;
  std::string title;
  std::string className;
  bool folder = false;      // it holds objects and opens into a folder window
  bool isTemplate = false;  // dragged with the default operation, it makes a new object
  bool renamable = true;    // it takes another title (rename() is refused otherwise)
};

// Which of an object's icons: its own; the one a folder shows while it is open (its icon of
// index 1, when it has one; else its own); or the one the object shows now in the views of its
// folder (the open one while it has a folder view open, else its own).
enum class IconKind { Normal, Open, Shown };

// An object's icon as its pointer shows it, with the pointer's hot spot in pixels from the left
// edge and from the top row.
struct ObjectIcon {
  std::uint32_t handle = 0;
  std::optional<Picture> picture;  // none for an object without an icon, or one that is gone
  int hotspotX = 0;
  int hotspotY = 0;
};

// An item of an object's popup menu.
struct PopupItem {
  std::string text;  // as the menu holds it, with its mnemonic marker
  std::uint32_t id = 0;
  int depth = 0;  // 0 for the main menu, 1 inside a cascade
  bool separator = false;
  bool cascade = false;  // opens a submenu (the entries behind it have depth + 1)
  bool enabled = true;
  bool checked = false;
  // Shown by the shell but carried out by nobody (the stand-in's Pickup and Print): a front end
  // that shows only what works leaves it out, and select() refuses it.
  bool inert = false;
};

// Which item of a menu is chosen: by its text (the mnemonic marker may be left out) or by its
// identifier.
struct PopupChoice {
  std::string text;
  std::optional<std::uint32_t> id;

  static PopupChoice byText(std::string text) { return {std::move(text), std::nullopt}; }
  static PopupChoice byId(std::uint32_t id) { return {{}, id}; }
  // As the user would write it, for messages.
  std::string spelling() const;
};

// A view of an object that is open now.
struct OpenViewOf {
  std::uint32_t object = 0;
  std::uint32_t view = 0;     // kViewContents, kViewSettings ... or the object's own number
  std::uintptr_t window = 0;  // the view's window, as open() answered it
};

// A page of a settings notebook.
struct SettingsTab {
  std::string tab;         // with its mnemonic marker
  bool hasDialog = false;  // the page has a dialog to show (page() answers it)
};

struct OpenedView {
  std::uintptr_t handle = 0;  // what the object's open answered (0: no view)
  std::string description;    // what came up, in words ("contents view", "settings notebook" ...)
};

// What the target of a drag answers while the objects are over it.
struct DragReply {
  std::uint32_t value = 0;  // the shell's reply: indicator in the low word, operation in the high
  bool dropAllowed() const;
};

// What a drop made of the folder it went to.
struct DropResult {
  std::vector<std::uint32_t> arrived;  // objects now in the folder that were not there before
};

class DesktopModel {
 public:
  // Takes the desktop directory for this host (refused while another host uses it), loads the
  // host's settings and user profile kept there, and installs `person` (which must outlive the
  // model; nullptr: nobody sees anything, file dialogs are cancelled and dialogs closed). The
  // shell itself comes up at the first command that needs it.
  static Result<std::unique_ptr<DesktopModel>> start(const DesktopOptions& options, Person* person);
  ~DesktopModel();
  DesktopModel(const DesktopModel&) = delete;
  DesktopModel& operator=(const DesktopModel&) = delete;

  // Objects
  Status create(const std::string& className, const std::string& title, const ObjectName& folder,
                const std::optional<std::string>& setup);
  Status createFromTemplate(const ObjectName& templateObject,
                            const std::optional<std::string>& title, const ObjectName& folder);
  Result<OpenedView> open(const ObjectName& object, std::uint32_t view);
  Status close(const ObjectName& object);
  // Deletes the objects, asking the person once for all of them.
  Status remove(const std::vector<ObjectName>& objects);
  Status rename(const ObjectName& object, const std::string& title);
  Status setup(const ObjectName& object, const std::string& setupString);

  // What a folder holds, in its order; cheap enough to ask again whenever a FolderChanged notice
  // comes. item() answers one object the same way.
  Result<std::vector<FolderItem>> list(const ObjectName& folder);
  Result<FolderItem> item(const ObjectName& object);
  // The folder and the folders it holds, and theirs, each followed by what it holds one level
  // deeper (the folder itself has depth 0): what a tree view shows.
  Result<std::vector<FolderNode>> tree(const ObjectName& folder);
  // The icons of the objects, in the same order; nothing is decoded that the shell has not built
  // already (a folder's open icon excepted). A handle whose object is gone answers an icon without
  // a picture (a window may ask for one that went since it listed its folder); any other name
  // that names nothing is an error.
  Result<std::vector<ObjectIcon>> icons(const std::vector<ObjectName>& objects, IconKind kind);
  // What tells the objects' own icons apart: the first 12 hex digits of the SHA-256 of each
  // one's icon-file bytes, "-" for an object without an icon.
  Result<std::vector<std::string>> digests(const std::vector<ObjectName>& objects);

  // Dragging objects over a target and dropping them there. Templates dragged onto a folder with
  // the default operation make a new object each there, whoever drags them; files from outside
  // the desktop (file: names, which stand in as file objects only for the drop) go only into
  // folders; everything else is the target's to answer. A drop the target refuses, wholly or an
  // object of it, is told to the person with the reason, as far as the model can tell it; the
  // drop answers the objects that came into the target folder (or the folder of the target).
  Result<DragReply> drag(const std::vector<ObjectName>& objects, const ObjectName& target,
                         DragOperation how);
  Result<DropResult> drop(const std::vector<ObjectName>& objects, const ObjectName& target,
                          DragOperation how);

  // A folder that shows a file (an Icon Folder shows its library): the file, for a front end that
  // watches it; nothing for a folder that shows none (or no library yet). When it changed on
  // disk, the front end calls fileChanged: unless the change is the desktop's own, the folder
  // reads it again, as "Refresh now" does.
  Result<std::optional<std::string>> shownFile(const ObjectName& folder);
  Status fileChanged(const ObjectName& folder);

  // Views: every view open now, on any object; closing one of them as its window's close button
  // does (an Icon Folder empties itself when its contents view goes).
  Result<std::vector<OpenViewOf>> openViews();
  Status closeView(const ObjectName& object, std::uintptr_t window);

  // Context menu
  Result<std::vector<PopupItem>> menu(const ObjectName& object);
  Status select(const ObjectName& object, const PopupChoice& item);

  // Settings notebook: its pages; a page as a dialog with its controls where its template puts
  // them; what the person does to a control of a page.
  Result<std::vector<SettingsTab>> pages(const ObjectName& object);
  Result<ShownDialog> page(const ObjectName& object, const std::string& pageTab);
  Status type(const ObjectName& object, const std::string& pageTab, std::uint32_t control,
              const std::string& text);
  // Moves the focus from the control to the next one that takes it, as the Tab key does.
  Status leave(const ObjectName& object, const std::string& pageTab, std::uint32_t control);
  Status press(const ObjectName& object, const std::string& pageTab, std::uint32_t control);
  // Puts the focus on a control, as a click does; the control that had it loses it.
  Status focus(const ObjectName& object, const std::string& pageTab, std::uint32_t control);

  // Answers to the next dialog of each kind, given before it comes; the Person is asked only
  // when none is left.
  Status answerFile(const std::string& path);
  Status answerFileCancel();
  Status answerDialogEscape();
  Status answerDialogPress(std::uint32_t button);

  // Messages the shell posted to this thread (the end of an icon editor, for one) are handled
  // before each command; a front end with an event loop of its own calls this from it as well.
  // The desktop is saved when any was handled.
  Status pumpMessages();
  // Called when the shell's message queue has something for pumpMessages, on whichever thread
  // put it there; it must only wake the front end's loop, which then calls pumpMessages on the
  // model's thread. nullptr: nobody is called.
  void setMessageWaker(std::function<void()> wake);
  // Waits until every program the shell started has ended and its notice has been handled.
  Status waitForPrograms();
  // Whether a program the shell started (the icon editor) runs still: what it leaves is taken
  // only when it ends, which a host that ended first never sees.
  Result<bool> programsRunning();

  // Programs and settings
  Status setVersion(int major, int minor);
  Status setTmp(const std::optional<std::string>& directory);
  Status setProfile(const std::string& application, const std::string& key,
                    const std::string& value);
  Status setProgram(const std::string& name, const std::string& command);

  // Saves every object, takes the shell down and brings it up again from the directory.
  Status restart();
  // Saves every object; done after every change already, and once more when the host ends. The
  // saved desktop is written only when what it holds changed.
  Status save();

 private:
  struct Parts;
  explicit DesktopModel(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace tessaly::desktop
