#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "desktop/library_path.h"
#include "desktop/quoted_words.h"
#include "desktop/sha256.h"
#include "platform/drg.h"
#include "platform/pm_host.h"
#include "platform/pm_resource.h"
#include "platform/prf_calls.h"

#include <filesystem>
#include <set>

namespace tessaly::desktop {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFile = "qrxdesk.settings";
constexpr const char* kProfileFile = "profile.ini";

std::string viewName(ULONG view) {
  switch (view) {
    case OPEN_CONTENTS: return "contents view";
    case OPEN_SETTINGS: return "settings notebook";
    case OPEN_TREE: return "tree view";
    case OPEN_DETAILS: return "details view";
    default: return "view " + std::to_string(view);
  }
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

std::optional<Picture> pictureOf(WPObject* obj) {
  std::optional<pm::PointerImage> image = pm::queryPointerImage(shell::iconPointerOf(obj));
  if (!image) return std::nullopt;
  return Picture(std::move(*image));
}

}  // namespace

bool DragReply::dropAllowed() const { return (value & 0xFFFF) == DOR_DROP; }

DesktopModel::DesktopModel(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
DesktopModel::~DesktopModel() = default;

Result<std::unique_ptr<DesktopModel>> DesktopModel::start(const DesktopOptions& options,
                                                          Person* person) {
  if (options.directory.empty()) return failure("no desktop directory given");
  std::error_code error;
  fs::create_directories(options.directory, error);
  if (error || !fs::is_directory(options.directory)) {
    return failure("cannot use " + options.directory + " as the desktop directory" +
                   (error ? ": " + error.message() : std::string()));
  }
  Result<DesktopLock> lock = DesktopLock::take(options.directory);
  if (!lock) return failure(lock.error());
  Result<HostSettingsFile> settings =
      HostSettingsFile::read((fs::path(options.directory) / kSettingsFile).string());
  if (!settings) return failure(settings.error());
  auto parts = std::make_unique<Parts>(std::move(lock.value()), std::move(settings.value()), person,
                                       options);
  parts->settings.applyAtStart();
  const fs::path profile = fs::path(options.directory) / kProfileFile;
  if (!pm::setUserProfilePath(profile.string()))
    return failure("cannot read the user profile " + profile.string());
  pm::setModulePath(options.modulePath);
  pm::setUser(&parts->user);
  const PlatformUser* user = &parts->user;
  shell::setDeleteConfirmation([user](WPObject* obj) {
    return user->confirmDelete(titleOf(obj), shell::handleOfObject(obj));
  });
  shell::setIconWatcher(
      [user](WPObject* obj) { user->tell(notices::IconChanged{shell::handleOfObject(obj)}); });
  Parts* held = parts.get();
  shell::setContentsWatcher(
      [held](WPObject* folder) { held->changedFolders.insert(shell::handleOfObject(folder)); });
  shell::setFolderChooser(
      [user](WPObject* obj, ULONG menuId) { return user->chooseFolder(obj, menuId); });
  return std::unique_ptr<DesktopModel>(new DesktopModel(std::move(parts)));
}

Status DesktopModel::create(const std::string& className, const std::string& title,
                            const ObjectName& folder, const std::optional<std::string>& setup) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> where = p.names.resolveFolder(folder);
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
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> source = p.names.resolve(templateObject);
    if (!source) return failure(source.error());
    Result<WPObject*> where = p.names.resolveFolder(folder);
    if (!where) return failure(where.error());
    WPObject* made =
        shell::createFromTemplate(source.value(), where.value(), title ? title->c_str() : nullptr);
    if (made == nullptr) return failure(templateObject.spelling() + " is not a template");
    return Done{};
  });
}

Result<OpenedView> DesktopModel::open(const ObjectName& object, std::uint32_t view) {
  Parts& p = *parts_;
  return p.command<Result<OpenedView>>([&]() -> Result<OpenedView> {
    Result<WPObject*> obj = p.names.resolve(object);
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
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    shell::closeObject(obj.value());
    return Done{};
  });
}

Result<std::vector<ListedObject>> DesktopModel::list(const ObjectName& folder) {
  Parts& p = *parts_;
  return p.command<Result<std::vector<ListedObject>>>([&]() -> Result<std::vector<ListedObject>> {
    Result<WPObject*> where = p.names.resolveFolder(folder);
    if (!where) return failure(where.error());
    std::vector<ListedObject> listed;
    for (WPObject* obj : shell::folderContents(where.value())) {
      const std::vector<BYTE> icon = shell::iconBytesOf(obj);
      listed.push_back({shell::handleOfObject(obj), titleOf(obj), _somGetClassName(obj),
                        icon.empty() ? "-" : sha256Hex(icon, 12)});
    }
    return listed;
  });
}

Result<std::optional<Picture>> DesktopModel::picture(const ObjectName& object) {
  Parts& p = *parts_;
  return p.command<Result<std::optional<Picture>>>([&]() -> Result<std::optional<Picture>> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    return pictureOf(obj.value());
  });
}

Result<std::vector<ObjectPicture>> DesktopModel::folderPictures(const ObjectName& folder) {
  Parts& p = *parts_;
  return p.command<Result<std::vector<ObjectPicture>>>([&]() -> Result<std::vector<ObjectPicture>> {
    Result<WPObject*> where = p.names.resolveFolder(folder);
    if (!where) return failure(where.error());
    std::vector<ObjectPicture> items;
    for (WPObject* obj : shell::folderContents(where.value()))
      items.push_back({shell::handleOfObject(obj), titleOf(obj), pictureOf(obj)});
    return items;
  });
}

Result<DragReply> DesktopModel::drag(const std::vector<ObjectName>& objects,
                                     const ObjectName& target, DragOperation how) {
  Parts& p = *parts_;
  // Asked over and over while the person drags: a question that changes nothing.
  return p.query<Result<DragReply>>([&]() -> Result<DragReply> {
    Result<std::vector<WPObject*>> dragged = p.names.resolveAll(objects);
    if (!dragged) return failure(dragged.error());
    Result<WPObject*> over = p.names.resolve(target);
    if (!over) return failure(over.error());
    const MRESULT reply = shell::dragOver(dragged.value(), over.value(), operationCode(how));
    return DragReply{static_cast<std::uint32_t>(LONGFROMMR(reply))};
  });
}

Status DesktopModel::drop(const std::vector<ObjectName>& objects, const ObjectName& target,
                          DragOperation how) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<std::vector<WPObject*>> dropped = p.names.resolveAll(objects);
    if (!dropped) return failure(dropped.error());
    Result<WPObject*> on = p.names.resolve(target);
    if (!on) return failure(on.error());
    if (!shell::drop(dropped.value(), on.value(), operationCode(how))) {
      p.user.tell(notices::Message{"drop refused by " + target.spelling()});
    }
    return Done{};
  });
}

Status DesktopModel::remove(const ObjectName& object) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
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
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    if (title.empty()) return failure("a title cannot be empty");
    if (!shell::renameObject(obj.value(), title))
      return failure(object.spelling() + " kept its title");
    return Done{};
  });
}

Status DesktopModel::setup(const ObjectName& object, const std::string& setupString) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    if (!shell::applySetup(obj.value(), setupString)) {
      return failure(object.spelling() + " did not take the setup string");
    }
    return Done{};
  });
}

Result<std::vector<MenuEntry>> DesktopModel::menu(const ObjectName& object) {
  Parts& p = *parts_;
  return p.command<Result<std::vector<MenuEntry>>>([&]() -> Result<std::vector<MenuEntry>> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    std::vector<MenuEntry> entries;
    for (const shell::MenuEntry& entry : shell::popupMenu(obj.value())) {
      entries.push_back({entry.text, entry.id, entry.depth, entry.separator, entry.cascade,
                         (entry.attribute & MIA_DISABLED) == 0,
                         (entry.attribute & MIA_CHECKED) != 0, entry.inert});
    }
    return entries;
  });
}

Status DesktopModel::select(const ObjectName& object, const std::string& itemText) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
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
  Parts& p = *parts_;
  return p.command<Result<std::vector<std::string>>>([&]() -> Result<std::vector<std::string>> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    std::vector<std::string> tabs;
    for (const shell::SettingsPage& page : shell::settingsPages(obj.value()))
      tabs.push_back(page.tab);
    return tabs;
  });
}

Result<Dialog> DesktopModel::page(const ObjectName& object, const std::string& pageTab) {
  Parts& p = *parts_;
  return p.command<Result<Dialog>>([&]() -> Result<Dialog> {
    Result<HWND> hwnd = p.pageWindow(object, pageTab);
    if (!hwnd) return failure(hwnd.error());
    const std::optional<pm::DialogView> view = pm::describeDialog(hwnd.value());
    if (!view)
      return failure("the page " + quoted(pageTab) + " of " + object.spelling() + " is not shown");
    Dialog dialog = dialogFrom(*view);
    // An object that keeps a library path edits it in its pages' entry fields.
    if (Result<WPObject*> obj = p.names.resolve(object); obj && libraryPathOf(obj.value())) {
      for (Control& control : dialog.controls) control.filePath = control.kind == "entry";
    }
    return dialog;
  });
}

Status DesktopModel::type(const ObjectName& object, const std::string& pageTab,
                          std::uint32_t control, const std::string& text) {
  Parts& p = *parts_;
  return p.command<Status>(
      [&]() -> Status { return p.act(object, pageTab, pm::DialogAction::type(control, text)); });
}

Status DesktopModel::leave(const ObjectName& object, const std::string& pageTab,
                           std::uint32_t control) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<HWND> hwnd = p.pageWindow(object, pageTab);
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
    const auto losing = p.libraryFieldWithFocus(object, hwnd.value());
    if (!pm::actOnDialog(hwnd.value(), pm::DialogAction::focus(next->id))) {
      return failure("control " + std::to_string(next->id) + " cannot take the focus");
    }
    p.tellRefusedPath(losing);
    return Done{};
  });
}

Status DesktopModel::press(const ObjectName& object, const std::string& pageTab,
                           std::uint32_t control) {
  Parts& p = *parts_;
  return p.command<Status>(
      [&]() -> Status { return p.act(object, pageTab, pm::DialogAction::press(control)); });
}

Status DesktopModel::answerFile(const std::string& path) {
  parts_->user.answerFileDialog(path);
  return Done{};
}

Status DesktopModel::answerFileCancel() {
  parts_->user.answerFileDialog(std::nullopt);
  return Done{};
}

Status DesktopModel::answerDialogEscape() {
  parts_->user.answerNextDialog({DialogStep::escape()});
  return Done{};
}

Status DesktopModel::answerDialogPress(std::uint32_t button) {
  parts_->user.answerNextDialog({DialogStep::press(button)});
  return Done{};
}

Status DesktopModel::pumpMessages() {
  Parts& p = *parts_;
  if (!p.shell.running() || !p.shell.pumpMessages()) return Done{};
  p.tellChanges();
  return p.shell.save();
}

Status DesktopModel::waitForPrograms() {
  Parts& p = *parts_;
  if (!p.shell.running()) return Done{};
  p.shell.pumpMessages();
  pm::waitForStartedPrograms();
  p.tellChanges();
  return p.shell.save();
}

Status DesktopModel::setVersion(int major, int minor) {
  Parts& p = *parts_;
  if (p.shell.running()) {
    p.user.tell(
        notices::Message{"the shell and the class library took their version when they started; " +
                         std::to_string(major) + "." + std::to_string(minor) +
                         " holds from the next start of qrxdesk"});
  }
  return p.settings.setVersion(major, minor);
}

Status DesktopModel::setTmp(const std::optional<std::string>& directory) {
  return parts_->settings.setTmp(directory);
}

Status DesktopModel::setProfile(const std::string& application, const std::string& key,
                                const std::string& value) {
  Parts& p = *parts_;
  if (!PrfWriteProfileString(HINI_USERPROFILE, application.c_str(), key.c_str(), value.c_str())) {
    return failure("cannot write " + application + " " + key + " into the user profile");
  }
  if (p.shell.running()) {
    p.user.tell(notices::Message{
        "the profile now holds " + application + " " + key +
        "; a class library that read it when it was loaded sees it from the next start of "
        "qrxdesk"});
  }
  return Done{};
}

Status DesktopModel::setProgram(const std::string& name, const std::string& command) {
  return parts_->settings.setProgram(name, command);
}

Status DesktopModel::restart() {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status { return p.shell.restart(); });
}

Status DesktopModel::save() { return parts_->shell.save(); }

}  // namespace tessaly::desktop
