#include "desktop/desktop_model_parts.h"

#include "desktop/library_path.h"
#include "desktop/quoted_words.h"

#include <filesystem>

namespace tessaly::desktop {
namespace fs = std::filesystem;

namespace {

constexpr const char* kShellDirectory = "shell";

std::string withoutMnemonic(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c != '~') plain.push_back(c);
  }
  return plain;
}

}  // namespace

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

DesktopModel::Parts::Parts(DesktopLock heldLock, HostSettingsFile readSettings, Person* person,
                           const DesktopOptions& options)
    : lock(std::move(heldLock)),
      settings(std::move(readSettings)),
      user(person),
      shell((fs::path(options.directory) / kShellDirectory).string(), options.modules,
            options.modulePath) {}

DesktopModel::Parts::~Parts() {
  shell.shutDown();
  pm::setUser(nullptr);
  shell::setDeleteConfirmation(nullptr);
  shell::setIconWatcher(nullptr);
  shell::setContentsWatcher(nullptr);
  shell::setFolderChooser(nullptr);
}

Result<bool> DesktopModel::Parts::ensureRunning() {
  if (shell.running()) return shell.pumpMessages();
  settings.applyVersion();
  if (Status up = shell.bringUp(); !up) return failure(up.error());
  return false;
}

std::set<std::uint32_t> DesktopModel::Parts::changedElsewhere() const {
  std::set<std::uint32_t> changed;
  for (const auto& [folder, file] : shownFiles)
    if (stampOf(file.path) != file.seen) changed.insert(folder);
  return changed;
}

void DesktopModel::Parts::noteShownFiles(const std::set<std::uint32_t>& elsewhere) {
  for (auto& [folder, file] : shownFiles)
    if (!elsewhere.contains(folder)) file.seen = stampOf(file.path);
}

void DesktopModel::Parts::tellChanges() {
  const std::set<std::uint32_t> changed = std::move(changedFolders);
  changedFolders.clear();
  for (std::uint32_t folder : changed) user.tell(notices::FolderChanged{folder});
}

std::optional<DesktopModel::Parts::FocusedEntry> DesktopModel::Parts::libraryFieldWithFocus(
    const ObjectName& name, HWND page) {
  Result<WPObject*> obj = names.resolve(name);
  if (!obj || !libraryPathOf(obj.value())) return std::nullopt;
  const std::optional<pm::DialogView> view = pm::describeDialog(page);
  if (!view) return std::nullopt;
  for (const pm::ControlView& control : view->controls) {
    if (control.focused && control.controlClass == pm::ControlClass::Entry)
      return FocusedEntry{obj.value(), page, control.id};
  }
  return std::nullopt;
}

void DesktopModel::Parts::tellRefusedPath(const std::optional<FocusedEntry>& entry) {
  if (!entry) return;
  const std::optional<pm::DialogView> view = pm::describeDialog(entry->page);
  const std::optional<std::string> kept = libraryPathOf(entry->object);
  if (!view || !kept) return;
  for (const pm::ControlView& control : view->controls) {
    if (control.id != entry->field || control.focused || control.text == *kept) continue;
    const std::string why = whyNotALibrary(control.text).value_or("it was not taken");
    user.tell(notices::Message{
        quoted(titleOf(entry->object)) +
        (kept->empty() ? " still has no library: " : " keeps its library " + *kept + ": ") + why});
  }
}

Result<shell::SettingsPage> DesktopModel::Parts::findPage(WPObject* obj, const ObjectName& name,
                                                          const std::string& tab) {
  const std::vector<shell::SettingsPage> pages = shell::settingsPages(obj);
  for (const shell::SettingsPage& page : pages) {
    if (sameItemText(page.tab, tab)) return page;
  }
  std::string known;
  for (const shell::SettingsPage& page : pages) {
    if (!page.tab.empty()) known += (known.empty() ? "" : ", ") + quoted(page.tab);
  }
  return failure("the settings of " + names.spell(name) + " have no page " + quoted(tab) +
                 (known.empty() ? "" : " (pages: " + known + ")"));
}

Result<HWND> DesktopModel::Parts::pageWindow(const ObjectName& name, const std::string& tab) {
  Result<WPObject*> obj = names.resolve(name);
  if (!obj) return failure(obj.error());
  Result<shell::SettingsPage> page = findPage(obj.value(), name, tab);
  if (!page) return failure(page.error());
  const HWND hwnd = shell::turnToPage(obj.value(), page.value().pageId);
  if (hwnd == NULLHANDLE)
    return failure("the page " + quoted(tab) + " of " + names.spell(name) + " cannot be shown");
  return hwnd;
}

Status DesktopModel::Parts::act(const ObjectName& name, const std::string& tab,
                                const pm::DialogAction& action) {
  Result<HWND> hwnd = pageWindow(name, tab);
  if (!hwnd) return failure(hwnd.error());
  if (!pm::actOnDialog(hwnd.value(), action)) {
    return failure("the page " + quoted(tab) + " of " + names.spell(name) + " has no control " +
                   std::to_string(action.id) + " that takes this");
  }
  return Done{};
}

}  // namespace tessaly::desktop
