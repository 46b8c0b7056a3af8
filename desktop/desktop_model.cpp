#include "desktop/desktop_model.h"

#include "desktop/command_lexer.h"
#include "desktop/desktop_user.h"
#include "desktop/host_settings.h"
#include "desktop/sha256.h"
#include "platform/dos_calls.h"
#include "platform/drg.h"
#include "platform/pm_host.h"
#include "platform/pm_user.h"
#include "platform/prf_calls.h"
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"
#include "platform/wpfolder.h"
#include "platform/wpobject.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace tessaly::desktop {
namespace fs = std::filesystem;

namespace {

// The classes the host registers, with the module that holds them.
struct ClassOfModule {
  const char* className;
  const char* module;
};
constexpr ClassOfModule kQrxClasses[] = {{"QRXFolder", "QRX"}, {"QRXTransIcon", "QRX"}};

// The folder the class library puts its template into; the desktop starts with it.
constexpr const char* kIconsFolderId = "<QRX_ICONS>";
constexpr const char* kIconsFolderTitle = "Tessaly";

constexpr const char* kSettingsFile = "qrxdesk.settings";
constexpr const char* kProfileFile = "profile.ini";
constexpr const char* kShellDirectory = "shell";

std::string titleOf(WPObject* obj) {
  const char* title = _wpQueryTitle(obj);
  return title != nullptr ? title : "";
}

// "~Product information" is chosen as "Product information" too.
std::string withoutMnemonic(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c != '~') plain.push_back(c);
  }
  return plain;
}

bool sameItemText(const std::string& itemText, const std::string& asked) {
  return itemText == asked || withoutMnemonic(itemText) == asked;
}

std::string viewName(ULONG view) {
  switch (view) {
    case OPEN_CONTENTS: return "contents view";
    case OPEN_SETTINGS: return "settings notebook";
    case OPEN_TREE: return "tree view";
    case OPEN_DETAILS: return "details view";
    default: return "view " + std::to_string(view);
  }
}

// What a person would call a control, from its window class and style.
std::string controlKind(const pm::ControlView& control) {
  if (control.windowClass == "#6") return "entry";
  if (control.windowClass == "#3") return "button";
  if (control.windowClass == "#5") {
    switch (control.style & 0x7F) {
      case SS_TEXT: return "text";
      case SS_ICON: return "icon";
      case SS_GROUPBOX: return "group";
      default: return "static";
    }
  }
  return control.windowClass;
}

USHORT operationCode(DragOperation how) {
  switch (how) {
    case DragOperation::Copy: return DO_COPY;
    case DragOperation::Move: return DO_MOVE;
    case DragOperation::Link: return DO_LINK;
    case DragOperation::Default: break;
  }
  return DO_DEFAULT;
}

Failure failure(std::string message) { return Failure{std::move(message)}; }

bool isFolder(WPObject* obj) { return obj != nullptr && _somIsA(obj, WPFolderNewClass(1, 2)) != 0; }

}  // namespace

struct DesktopModel::State {
  DesktopOptions options;
  NoticeSink notices;
  DesktopUser user;
  HostSettings settings;
  bool running = false;
  HAB hab = NULLHANDLE;
  HMQ hmq = NULLHANDLE;
  // Icon file objects made for file:PATH names, freed once the command is done with them.
  std::vector<WPObject*> fileObjects;

  State(DesktopOptions opts, NoticeSink sink)
      : options(std::move(opts)),
        notices(std::move(sink)),
        user([this](const std::string& line) { notify(line); }) {}

  void notify(const std::string& line) {
    if (notices) notices(line);
  }

  fs::path directory() const { return fs::path(options.directory); }

  Status writeSettings() {
    const fs::path path = directory() / kSettingsFile;
    std::ofstream out(path, std::ios::trunc);
    out << settings.serialise();
    out.close();
    if (!out) return failure("cannot write " + path.string());
    return Done{};
  }

  void applyTmp() {
    if (settings.tmp == HostSettings::Tmp::Directory)
      setenv("TMP", settings.tmpDirectory.c_str(), 1);
    if (settings.tmp == HostSettings::Tmp::Unset) unsetenv("TMP");
  }

  static std::vector<std::string> commandWords(const std::string& command) {
    std::vector<std::string> words;
    for (Word& word : lexLine(command).words) words.push_back(std::move(word.text));
    return words;
  }

  // Messages posted to this thread (the end of an editor, for one) are handled between
  // commands, as the shell's message loop would.
  void pump() {
    if (hab == NULLHANDLE) return;
    QMSG message{};
    while (WinPeekMsg(hab, &message, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &message);
  }

  Status ensureIconsFolder() {
    if (shell::objectFromId(kIconsFolderId) != nullptr) return Done{};
    const std::string setup = std::string("OBJECTID=") + kIconsFolderId;
    if (WinCreateObject("WPFolder", kIconsFolderTitle, setup.c_str(), "<WP_DESKTOP>",
                        CO_FAILIFEXISTS) == 0) {
      return failure(std::string("cannot create the folder ") + kIconsFolderId);
    }
    return Done{};
  }

  Status registerClasses() {
    const std::vector<std::string> known = shell::registeredClasses();
    for (const ClassOfModule& entry : kQrxClasses) {
      if (std::find(options.modules.begin(), options.modules.end(), entry.module) ==
          options.modules.end()) {
        continue;
      }
      if (std::find(known.begin(), known.end(), entry.className) != known.end()) continue;
      if (!WinRegisterObjectClass(entry.className, entry.module)) {
        std::string path;
        for (const std::string& dir : options.modulePath) path += (path.empty() ? "" : ":") + dir;
        return failure(std::string("cannot register class ") + entry.className + " of module " +
                       entry.module + " (module path: " + (path.empty() ? "empty" : path) + ")");
      }
    }
    return Done{};
  }

  // The shell comes up at the first command that needs it, so that the settings a script gives
  // first (the system version, the installation directory) are in force when the class library
  // is loaded and reads them.
  Status ensureRunning() {
    if (running) {
      pump();
      return Done{};
    }
    pm::setSystemVersion(static_cast<ULONG>(settings.versionMajor),
                         static_cast<ULONG>(settings.versionMinor));
    if (hab == NULLHANDLE) {
      hab = WinInitialize(0);
      hmq = WinCreateMsgQueue(hab, 0);
    }
    shell::startShell();
    std::string whyNot;
    if (!shell::openDesktop((directory() / kShellDirectory).string(), &whyNot)) {
      return failure("cannot open the desktop in " + (directory() / kShellDirectory).string() +
                     ": " + whyNot);
    }
    running = true;
    if (Status made = ensureIconsFolder(); !made) return made;
    if (Status registered = registerClasses(); !registered) return registered;
    return saveShell();
  }

  Status saveShell() {
    if (!running) return Done{};
    std::string whyNot;
    if (!shell::saveDesktop(&whyNot)) return failure("cannot save the desktop: " + whyNot);
    return Done{};
  }

  Result<WPObject*> resolve(const ObjectName& name) {
    switch (name.kind) {
      case ObjectName::Kind::ObjectId: {
        WPObject* obj = shell::objectFromId(name.text);
        if (obj == nullptr) return failure("no object has the identifier " + name.text);
        return obj;
      }
      case ObjectName::Kind::File: return fileObject(name.text);
      case ObjectName::Kind::TitlePath: break;
    }
    WPObject* at = shell::objectFromId("<WP_DESKTOP>");
    std::string walked;
    std::size_t start = 0;
    while (start <= name.text.size()) {
      const std::size_t slash = name.text.find('/', start);
      const std::string part =
          name.text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      WPObject* found = nullptr;
      if (isFolder(at)) {
        for (WPObject* obj : shell::folderContents(at)) {
          if (titleOf(obj) == part) {
            found = obj;
            break;
          }
        }
      }
      if (found == nullptr) {
        std::string where = walked.empty() ? "on the desktop" : "in \"" + walked + "\"";
        if (!walked.empty() && isFolder(at) && shell::openViews(at).empty()) {
          where += " (it is not open: its contents may be shown only when it is)";
        }
        return failure("no object titled \"" + part + "\" " + where);
      }
      at = found;
      walked += (walked.empty() ? "" : "/") + part;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return at;
  }

  Result<WPObject*> fileObject(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return failure("file:" + path + " is not a file");
    WPObject* nowhere = shell::objectFromId("<WP_NOWHERE>");
    WPObject* obj = shell::createFileObject(path, nowhere);
    if (obj == nullptr) return failure("cannot make an object for file:" + path);
    fileObjects.push_back(obj);
    return obj;
  }

  // An object made for file:PATH that is still where it was made goes again; one that a drop
  // moved into a folder has become part of the desktop and stays.
  void releaseFileObjects() {
    WPObject* nowhere = shell::objectFromId("<WP_NOWHERE>");
    const std::vector<WPObject*> live = shell::allObjects();
    for (WPObject* obj : fileObjects) {
      if (std::find(live.begin(), live.end(), obj) == live.end()) continue;
      if (shell::folderOf(obj) == nowhere) _wpFree(obj);
    }
    fileObjects.clear();
  }

  Result<WPObject*> resolveFolder(const ObjectName& name) {
    Result<WPObject*> obj = resolve(name);
    if (obj && !isFolder(obj.value())) return failure(name.spelling() + " is not a folder");
    return obj;
  }

  Result<std::vector<WPObject*>> resolveAll(const std::vector<ObjectName>& names) {
    std::vector<WPObject*> objects;
    for (const ObjectName& name : names) {
      Result<WPObject*> obj = resolve(name);
      if (!obj) return failure(obj.error());
      objects.push_back(obj.value());
    }
    return objects;
  }

  Result<shell::SettingsPage> findPage(WPObject* obj, const ObjectName& name,
                                       const std::string& tab) {
    const std::vector<shell::SettingsPage> pages = shell::settingsPages(obj);
    for (const shell::SettingsPage& page : pages) {
      if (sameItemText(page.tab, tab)) return page;
    }
    std::string known;
    for (const shell::SettingsPage& page : pages) {
      if (!page.tab.empty()) known += (known.empty() ? "" : ", ") + quoted(page.tab);
    }
    return failure("the settings of " + name.spelling() + " have no page " + quoted(tab) +
                   (known.empty() ? "" : " (pages: " + known + ")"));
  }

  Result<HWND> pageWindow(const ObjectName& name, const std::string& tab) {
    Result<WPObject*> obj = resolve(name);
    if (!obj) return failure(obj.error());
    Result<shell::SettingsPage> page = findPage(obj.value(), name, tab);
    if (!page) return failure(page.error());
    const HWND hwnd = shell::turnToPage(obj.value(), page.value().pageId);
    if (hwnd == NULLHANDLE)
      return failure("the page " + quoted(tab) + " of " + name.spelling() + " cannot be shown");
    return hwnd;
  }

  Status act(const ObjectName& name, const std::string& tab, const pm::DialogAction& action) {
    Result<HWND> hwnd = pageWindow(name, tab);
    if (!hwnd) return failure(hwnd.error());
    if (!pm::actOnDialog(hwnd.value(), action)) {
      return failure("the page " + quoted(tab) + " of " + name.spelling() + " has no control " +
                     std::to_string(action.id) + " that takes this");
    }
    return Done{};
  }

  // Every object command runs through here: the shell is brought up first; afterwards objects
  // made for file: names go, and the desktop is saved, so that nothing is lost whatever
  // happens to the host later.
  template <typename R, typename Body>
  R command(Body&& body) {
    if (Status up = ensureRunning(); !up) return failure(up.error());
    R result = body();
    releaseFileObjects();
    if (Status saved = saveShell(); !saved && result.ok()) return failure(saved.error());
    return result;
  }

  ~State() {
    if (running) {
      shell::saveDesktop();
      shell::closeDesktop();
    }
    pm::setUser(nullptr);
    if (hmq != NULLHANDLE) WinDestroyMsgQueue(hmq);
    if (hab != NULLHANDLE) WinTerminate(hab);
  }
};

DesktopModel::DesktopModel(std::unique_ptr<State> state) : state_(std::move(state)) {}
DesktopModel::~DesktopModel() = default;

Result<std::unique_ptr<DesktopModel>> DesktopModel::start(const DesktopOptions& options,
                                                          NoticeSink notices) {
  if (options.directory.empty()) return failure("no desktop directory given");
  std::error_code error;
  fs::create_directories(options.directory, error);
  if (error || !fs::is_directory(options.directory)) {
    return failure("cannot use " + options.directory + " as the desktop directory" +
                   (error ? ": " + error.message() : std::string()));
  }
  auto state = std::make_unique<State>(options, std::move(notices));
  const fs::path settingsPath = state->directory() / kSettingsFile;
  if (fs::exists(settingsPath)) {
    std::ifstream in(settingsPath);
    std::stringstream text;
    text << in.rdbuf();
    if (auto bad = HostSettings::parse(text.str(), state->settings))
      return failure(settingsPath.string() + ": " + *bad);
  }
  state->applyTmp();
  for (const auto& [name, command] : state->settings.programs)
    pm::setProgram(name, State::commandWords(command));
  const fs::path profile = state->directory() / kProfileFile;
  if (!pm::setUserProfilePath(profile.string()))
    return failure("cannot read the user profile " + profile.string());
  pm::setModulePath(options.modulePath);
  pm::setUser(&state->user);
  return std::unique_ptr<DesktopModel>(new DesktopModel(std::move(state)));
}

Status DesktopModel::create(const std::string& className, const std::string& title,
                            const ObjectName& folder, const std::optional<std::string>& setup) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<WPObject*> where = s.resolveFolder(folder);
    if (!where) return failure(where.error());
    SOMClass* cls = shell::classFromName(className);
    if (cls == nullptr) {
      std::string known;
      for (const std::string& name : shell::registeredClasses()) known += " " + name;
      return failure("unknown class " + className + " (registered:" + known + ")");
    }
    std::string titleText = title, setupText = setup.value_or("");
    WPObject* made = _wpclsNew(cls, titleText.data(), setupText.data(), where.value(), FALSE);
    if (made == nullptr) return failure("the class " + className + " made no object");
    return Done{};
  });
}

Status DesktopModel::createFromTemplate(const ObjectName& templateObject,
                                        const std::optional<std::string>& title,
                                        const ObjectName& folder) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<WPObject*> source = s.resolve(templateObject);
    if (!source) return failure(source.error());
    Result<WPObject*> where = s.resolveFolder(folder);
    if (!where) return failure(where.error());
    WPObject* made =
        shell::createFromTemplate(source.value(), where.value(), title ? title->c_str() : nullptr);
    if (made == nullptr) return failure(templateObject.spelling() + " is not a template");
    return Done{};
  });
}

Result<OpenedView> DesktopModel::open(const ObjectName& object, std::uint32_t view) {
  State& s = *state_;
  return s.command<Result<OpenedView>>([&]() -> Result<OpenedView> {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    std::set<HWND> before;
    for (const shell::OpenView& open : shell::openViews(obj.value())) before.insert(open.handle);
    const HWND handle = shell::openView(obj.value(), view);
    OpenedView opened;
    opened.handle = handle;
    for (const shell::OpenView& open : shell::openViews(obj.value())) {
      if (open.handle == handle || (handle == NULLHANDLE && !before.contains(open.handle))) {
        opened.description = viewName(open.view) + " open";
        break;
      }
    }
    if (opened.description.empty())
      opened.description = handle != NULLHANDLE ? "opened" : "no view opened";
    return opened;
  });
}

Status DesktopModel::close(const ObjectName& object) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    shell::closeObject(obj.value());
    return Done{};
  });
}

Result<std::vector<ListedObject>> DesktopModel::list(const ObjectName& folder) {
  State& s = *state_;
  return s.command<Result<std::vector<ListedObject>>>([&]() -> Result<std::vector<ListedObject>> {
    Result<WPObject*> where = s.resolveFolder(folder);
    if (!where) return failure(where.error());
    std::vector<ListedObject> listed;
    for (WPObject* obj : shell::folderContents(where.value())) {
      const std::vector<BYTE> icon = shell::iconBytesOf(obj);
      listed.push_back(
          {titleOf(obj), _somGetClassName(obj), icon.empty() ? "-" : sha256Hex(icon, 12)});
    }
    return listed;
  });
}

namespace {

std::optional<Picture> pictureOf(WPObject* obj) {
  const std::optional<pm::PointerImage> image = pm::queryPointerImage(shell::iconPointerOf(obj));
  if (!image) return std::nullopt;
  Picture picture{image->width, image->height, {}};
  picture.rgba.reserve(image->pixels.size() * 4);
  for (const Rgba& pixel : image->pixels) {
    picture.rgba.insert(picture.rgba.end(), {pixel.red, pixel.green, pixel.blue, pixel.alpha});
  }
  return picture;
}

}  // namespace

Result<std::optional<Picture>> DesktopModel::picture(const ObjectName& object) {
  State& s = *state_;
  return s.command<Result<std::optional<Picture>>>([&]() -> Result<std::optional<Picture>> {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    return pictureOf(obj.value());
  });
}

Result<std::vector<GridItem>> DesktopModel::folderPictures(const ObjectName& folder) {
  State& s = *state_;
  return s.command<Result<std::vector<GridItem>>>([&]() -> Result<std::vector<GridItem>> {
    Result<WPObject*> where = s.resolveFolder(folder);
    if (!where) return failure(where.error());
    std::vector<GridItem> items;
    for (WPObject* obj : shell::folderContents(where.value()))
      items.push_back({titleOf(obj), pictureOf(obj)});
    return items;
  });
}

Result<std::uint32_t> DesktopModel::drag(const std::vector<ObjectName>& objects,
                                         const ObjectName& target, DragOperation how) {
  State& s = *state_;
  return s.command<Result<std::uint32_t>>([&]() -> Result<std::uint32_t> {
    Result<std::vector<WPObject*>> dragged = s.resolveAll(objects);
    if (!dragged) return failure(dragged.error());
    Result<WPObject*> over = s.resolve(target);
    if (!over) return failure(over.error());
    const MRESULT reply = shell::dragOver(dragged.value(), over.value(), operationCode(how));
    return static_cast<std::uint32_t>(LONGFROMMR(reply));
  });
}

Status DesktopModel::drop(const std::vector<ObjectName>& objects, const ObjectName& target,
                          DragOperation how) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<std::vector<WPObject*>> dropped = s.resolveAll(objects);
    if (!dropped) return failure(dropped.error());
    Result<WPObject*> on = s.resolve(target);
    if (!on) return failure(on.error());
    if (!shell::drop(dropped.value(), on.value(), operationCode(how))) {
      s.notify("drop refused by " + target.spelling());
    }
    return Done{};
  });
}

Status DesktopModel::remove(const ObjectName& object) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    if (obj.value() == shell::objectFromId("<WP_DESKTOP>") ||
        obj.value() == shell::objectFromId("<WP_NOWHERE>")) {
      return failure(object.spelling() + " belongs to the shell and cannot be deleted");
    }
    const ULONG answer = shell::deleteObject(obj.value());
    if (answer != OK_DELETE) return failure(object.spelling() + " was not deleted");
    return Done{};
  });
}

Status DesktopModel::rename(const ObjectName& object, const std::string& title) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    if (title.empty()) return failure("a title cannot be empty");
    if (!shell::renameObject(obj.value(), title))
      return failure(object.spelling() + " kept its title");
    return Done{};
  });
}

Status DesktopModel::setup(const ObjectName& object, const std::string& setupString) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    if (!shell::applySetup(obj.value(), setupString)) {
      return failure(object.spelling() + " did not take the setup string");
    }
    return Done{};
  });
}

Result<std::vector<MenuEntry>> DesktopModel::menu(const ObjectName& object) {
  State& s = *state_;
  return s.command<Result<std::vector<MenuEntry>>>([&]() -> Result<std::vector<MenuEntry>> {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    std::vector<MenuEntry> entries;
    for (const shell::MenuEntry& entry : shell::popupMenu(obj.value())) {
      entries.push_back({entry.text, entry.id, entry.depth, entry.separator, entry.cascade});
    }
    return entries;
  });
}

Status DesktopModel::select(const ObjectName& object, const std::string& itemText) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    for (const shell::MenuEntry& entry : shell::popupMenu(obj.value())) {
      if (entry.separator || entry.cascade || !sameItemText(entry.text, itemText)) continue;
      // What the object answers tells only whether it handled the item itself; a chosen item
      // that it passed on (or that does its work quietly) is no error of the user's.
      shell::selectMenuItem(obj.value(), entry.id);
      return Done{};
    }
    return failure("the menu of " + object.spelling() + " has no item " + quoted(itemText));
  });
}

Result<std::vector<std::string>> DesktopModel::pages(const ObjectName& object) {
  State& s = *state_;
  return s.command<Result<std::vector<std::string>>>([&]() -> Result<std::vector<std::string>> {
    Result<WPObject*> obj = s.resolve(object);
    if (!obj) return failure(obj.error());
    std::vector<std::string> tabs;
    for (const shell::SettingsPage& page : shell::settingsPages(obj.value()))
      tabs.push_back(page.tab);
    return tabs;
  });
}

Result<std::vector<PageControl>> DesktopModel::page(const ObjectName& object,
                                                    const std::string& pageTab) {
  State& s = *state_;
  return s.command<Result<std::vector<PageControl>>>([&]() -> Result<std::vector<PageControl>> {
    Result<HWND> hwnd = s.pageWindow(object, pageTab);
    if (!hwnd) return failure(hwnd.error());
    const std::optional<pm::DialogView> view = pm::describeDialog(hwnd.value());
    if (!view)
      return failure("the page " + quoted(pageTab) + " of " + object.spelling() + " is not shown");
    std::vector<PageControl> controls;
    for (const pm::ControlView& control : view->controls) {
      controls.push_back({control.id, controlKind(control), control.text, control.focused});
    }
    return controls;
  });
}

Status DesktopModel::type(const ObjectName& object, const std::string& pageTab,
                          std::uint32_t control, const std::string& text) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Status done = s.act(object, pageTab, pm::DialogAction::type(control, text));
    return done;
  });
}

Status DesktopModel::leave(const ObjectName& object, const std::string& pageTab,
                           std::uint32_t control) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Result<HWND> hwnd = s.pageWindow(object, pageTab);
    if (!hwnd) return failure(hwnd.error());
    const std::optional<pm::DialogView> view = pm::describeDialog(hwnd.value());
    // The focus goes to the next control that can take it, as the Tab key would move it; the
    // control first gets the focus if it does not have it, so that it has something to lose.
    const pm::ControlView* next = nullptr;
    bool found = false, focused = false;
    if (view) {
      const auto& controls = view->controls;
      for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].id != control) continue;
        found = true;
        focused = controls[i].focused;
        for (std::size_t step = 1; step < controls.size() && next == nullptr; ++step) {
          const pm::ControlView& candidate = controls[(i + step) % controls.size()];
          const bool takesFocus = candidate.windowClass == "#3" || candidate.windowClass == "#6";
          if (takesFocus && candidate.id != control) next = &candidate;
        }
        break;
      }
    }
    if (!found)
      return failure("the page " + quoted(pageTab) + " of " + object.spelling() +
                     " has no control " + std::to_string(control));
    if (next == nullptr) {
      return failure("the page " + quoted(pageTab) + " has no other control to take the focus");
    }
    if (!focused && !pm::actOnDialog(hwnd.value(), pm::DialogAction::focus(control))) {
      return failure("control " + std::to_string(control) + " cannot take the focus");
    }
    if (!pm::actOnDialog(hwnd.value(), pm::DialogAction::focus(next->id))) {
      return failure("control " + std::to_string(next->id) + " cannot take the focus");
    }
    return Done{};
  });
}

Status DesktopModel::press(const ObjectName& object, const std::string& pageTab,
                           std::uint32_t control) {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    Status done = s.act(object, pageTab, pm::DialogAction::press(control));
    return done;
  });
}

Status DesktopModel::answerFile(const std::string& path) {
  state_->user.answerFileDialog(path);
  return Done{};
}

Status DesktopModel::answerFileCancel() {
  state_->user.answerFileDialog(std::nullopt);
  return Done{};
}

Status DesktopModel::answerDialogEscape() {
  state_->user.answerNextDialog({pm::DialogAction::escape()});
  return Done{};
}

Status DesktopModel::answerDialogPress(std::uint32_t button) {
  state_->user.answerNextDialog({pm::DialogAction::press(button)});
  return Done{};
}

Status DesktopModel::waitForPrograms() {
  State& s = *state_;
  if (!s.running) return Done{};
  s.pump();
  pm::waitForStartedPrograms();
  return s.saveShell();
}

Status DesktopModel::setVersion(int major, int minor) {
  State& s = *state_;
  s.settings.versionMajor = major;
  s.settings.versionMinor = minor;
  if (s.running) {
    s.notify("the shell and the class library took their version when they started; " +
             std::to_string(major) + "." + std::to_string(minor) +
             " holds from the next start of qrxdesk");
  }
  return s.writeSettings();
}

Status DesktopModel::setTmp(const std::optional<std::string>& directory) {
  State& s = *state_;
  s.settings.tmp = directory ? HostSettings::Tmp::Directory : HostSettings::Tmp::Unset;
  s.settings.tmpDirectory = directory.value_or("");
  s.applyTmp();
  return s.writeSettings();
}

Status DesktopModel::setProfile(const std::string& application, const std::string& key,
                                const std::string& value) {
  State& s = *state_;
  if (!PrfWriteProfileString(HINI_USERPROFILE, application.c_str(), key.c_str(), value.c_str())) {
    return failure("cannot write " + application + " " + key + " into the user profile");
  }
  if (s.running) {
    s.notify(
        "the profile now holds " + application + " " + key +
        "; a class library that read it when it was loaded sees it from the next start of qrxdesk");
  }
  return Done{};
}

Status DesktopModel::setProgram(const std::string& name, const std::string& command) {
  State& s = *state_;
  if (command.empty()) {
    s.settings.programs.erase(name);
  } else {
    s.settings.programs[name] = command;
  }
  pm::setProgram(name, State::commandWords(command));
  return s.writeSettings();
}

Status DesktopModel::restart() {
  State& s = *state_;
  return s.command<Status>([&]() -> Status {
    if (Status saved = s.saveShell(); !saved) return saved;
    shell::closeDesktop();
    s.running = false;
    std::string whyNot;
    const fs::path dir = s.directory() / kShellDirectory;
    if (!shell::openDesktop(dir.string(), &whyNot)) {
      return failure("cannot open the desktop in " + dir.string() + " again: " + whyNot);
    }
    s.running = true;
    if (Status made = s.ensureIconsFolder(); !made) return made;
    if (Status registered = s.registerClasses(); !registered) return registered;
    return s.saveShell();
  });
}

Status DesktopModel::save() { return state_->saveShell(); }

}  // namespace tessaly::desktop
