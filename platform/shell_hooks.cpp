// The host's hooks into the shell: who confirms a delete, who chooses a folder, and who is told
// of new icons and changed folders. Each hook is taken under the lock and called outside it, so a
// hook may call back into the shell.
#include "platform/shell_object.h"

#include <functional>
#include <mutex>

namespace tessaly::shell {

namespace {

struct Hooks {
  std::mutex mutex;
  std::function<bool(WPObject*)> confirm;
  std::function<void(WPObject*)> iconWatcher;
  std::function<void(WPObject*)> contentsWatcher;
  std::function<WPObject*(WPObject*, ULONG)> folderChooser;
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

template <typename F>
F current(F Hooks::*hook) {
  std::lock_guard lock(hooks().mutex);
  return hooks().*hook;
}

template <typename F>
void install(F Hooks::*hook, F value) {
  std::lock_guard lock(hooks().mutex);
  hooks().*hook = std::move(value);
}

}  // namespace

bool confirmDelete(WPObject* obj) {
  auto confirm = current(&Hooks::confirm);
  return confirm ? confirm(obj) : true;
}

void iconChanged(WPObject* obj) {
  if (auto watcher = current(&Hooks::iconWatcher)) watcher(obj);
}

void contentsChanged(WPObject* folder) {
  if (auto watcher = current(&Hooks::contentsWatcher)) watcher(folder);
}

WPObject* chooseFolder(WPObject* obj, ULONG menuId) {
  auto choose = current(&Hooks::folderChooser);
  WPObject* folder = choose ? choose(obj, menuId) : nullptr;
  return isFolder(folder) ? folder : nullptr;
}

void setDeleteConfirmation(std::function<bool(WPObject* obj)> confirm) {
  install(&Hooks::confirm, std::move(confirm));
}

void setIconWatcher(std::function<void(WPObject* obj)> watcher) {
  install(&Hooks::iconWatcher, std::move(watcher));
}

void setContentsWatcher(std::function<void(WPObject* folder)> watcher) {
  install(&Hooks::contentsWatcher, std::move(watcher));
}

void setFolderChooser(std::function<WPObject*(WPObject* obj, ULONG menuId)> choose) {
  install(&Hooks::folderChooser, std::move(choose));
}

}  // namespace tessaly::shell
