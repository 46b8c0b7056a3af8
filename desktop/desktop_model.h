#pragma once
// The desktop model: the one place where the host plays the user of the shell. Every user action
// is one function here; the command reader (and any other front end) only calls these.
//
// The model runs the platform's shell in this process: it loads the class library by module name,
// registers its classes, keeps the desktop's objects in a directory between runs (the shell's
// saved state, the user profile and the host's own settings), and answers the dialogs the shell
// shows with what the user said beforehand. What a person would see or hear from the shell (an
// alarm tone, a help panel, a repaint, a dialog) comes back as notices, in the order it happened.

#include "desktop/command_parser.h"
#include "desktop/half_block.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaly::desktop {

// What went wrong, in words for the user.
struct Failure {
  std::string message;
};

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}            // NOLINT: implicit by design
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT: implicit by design
  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const std::string& error() const { return std::get<Failure>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

struct Done {};
using Status = Result<Done>;

struct DesktopOptions {
  std::string directory;                // where the desktop lives between runs
  std::vector<std::string> modulePath;  // directories searched for class library modules
  std::vector<std::string> modules = {"QRX"};
};

// One object of a folder, as `list` shows it.
struct ListedObject {
  std::string title;
  std::string className;
  std::string digest;  // first 12 hex digits of the SHA-256 of the icon-file bytes, or "-"
};

struct MenuEntry {
  std::string text;  // as the menu holds it, with its mnemonic marker
  std::uint32_t id = 0;
  int depth = 0;  // 0 for the main menu, 1 inside a cascade
  bool separator = false;
  bool cascade = false;  // opens a submenu (the entries behind it have depth + 1)
};

// A control of a settings page as the user sees it.
struct PageControl {
  std::uint32_t id = 0;  // 0xFFFF for a control without one (labels)
  std::string kind;      // "text", "entry", "button", "group", "icon" or the window class
  std::string text;
  bool focused = false;
};

struct OpenedView {
  std::uintptr_t handle = 0;  // what the object's open answered (0: no view)
  std::string description;    // what came up, in words ("contents view", "settings notebook" ...)
};

class DesktopModel {
 public:
  using NoticeSink = std::function<void(const std::string&)>;

  // Loads the class libraries, registers their classes and restores the desktop from
  // options.directory (an empty desktop when the directory is new).
  static Result<std::unique_ptr<DesktopModel>> start(const DesktopOptions& options,
                                                     NoticeSink notices);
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
  Result<std::vector<ListedObject>> list(const ObjectName& folder);
  Result<std::optional<Picture>> picture(const ObjectName& object);
  Result<std::vector<GridItem>> folderPictures(const ObjectName& folder);
  Result<std::uint32_t> drag(const std::vector<ObjectName>& objects, const ObjectName& target,
                             DragOperation how);
  Status drop(const std::vector<ObjectName>& objects, const ObjectName& target, DragOperation how);
  Status remove(const ObjectName& object);
  Status rename(const ObjectName& object, const std::string& title);
  Status setup(const ObjectName& object, const std::string& setupString);

  // Context menu
  Result<std::vector<MenuEntry>> menu(const ObjectName& object);
  Status select(const ObjectName& object, const std::string& itemText);

  // Settings notebook
  Result<std::vector<std::string>> pages(const ObjectName& object);
  Result<std::vector<PageControl>> page(const ObjectName& object, const std::string& pageTab);
  Status type(const ObjectName& object, const std::string& pageTab, std::uint32_t control,
              const std::string& text);
  Status leave(const ObjectName& object, const std::string& pageTab, std::uint32_t control);
  Status press(const ObjectName& object, const std::string& pageTab, std::uint32_t control);

  // Answers to the next dialog of each kind
  Status answerFile(const std::string& path);
  Status answerFileCancel();
  Status answerDialogEscape();
  Status answerDialogPress(std::uint32_t button);

  // Programs and settings
  Status waitForPrograms();
  Status setVersion(int major, int minor);
  Status setTmp(const std::optional<std::string>& directory);
  Status setProfile(const std::string& application, const std::string& key,
                    const std::string& value);
  Status setProgram(const std::string& name, const std::string& command);

  // Saves every object, takes the shell down and brings it up again from the directory.
  Status restart();
  // Saves every object; done on every change already, and once more when the host ends.
  Status save();

 private:
  struct State;
  explicit DesktopModel(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tessaly::desktop
