#include "desktop/gui/window_registry.h"

#include "desktop/gui/folder_window.h"
#include "desktop/gui/model_gateway.h"
#include "desktop/gui/notebook_window.h"
#include "desktop/gui/window_placement.h"

namespace tessaly::desktop::gui {
namespace {

bool isFolderView(std::uint32_t view) {
  return view == kViewContents || view == kViewTree || view == kViewDetails;
}

}  // namespace

WindowRegistry::WindowRegistry(Desk& desk, ModelGateway& gateway)
    : desk_(desk), gateway_(gateway) {}

WindowRegistry::~WindowRegistry() { closeAll(); }

void WindowRegistry::closeAll() {
  desktopClosed_ = nullptr;
  std::map<std::uintptr_t, QPointer<QWidget>> views = std::move(views_);
  views_.clear();
  for (auto& [window, widget] : views) delete widget.data();
}

bool WindowRegistry::openDesktopWindow(std::function<void()> closed) {
  const ObjectName desktop = ObjectName::objectId("<WP_DESKTOP>");
  auto item = gateway_.call([&](DesktopModel& model) { return model.item(desktop); });
  if (!item.ok()) return false;
  desktopFolder_ = item.value().handle;
  desktopClosed_ = std::move(closed);
  auto opened =
      gateway_.call([&](DesktopModel& model) { return model.open(desktop, kViewContents); });
  return opened.ok() && desktopWindow() != nullptr;
}

FolderWindow* WindowRegistry::desktopWindow() const {
  for (const auto& [window, widget] : views_) {
    auto* folder = qobject_cast<FolderWindow*>(widget.data());
    if (folder != nullptr && folder->folder() == desktopFolder_ && folder->isContentsView())
      return folder;
  }
  return nullptr;
}

std::vector<QWidget*> WindowRegistry::viewWindows() const {
  std::vector<QWidget*> windows;
  for (const auto& [window, widget] : views_)
    if (widget) windows.push_back(widget.data());
  return windows;
}

void WindowRegistry::raiseView(std::uintptr_t viewWindow) {
  const auto found = views_.find(viewWindow);
  if (found == views_.end() || !found->second) return;
  found->second->show();
  found->second->raise();
  found->second->activateWindow();
}

void WindowRegistry::reveal(const std::vector<std::uint32_t>& objects) {
  if (objects.empty()) return;
  for (QWidget* widget : viewWindows())
    if (auto* folder = qobject_cast<FolderWindow*>(widget)) folder->reveal(objects);
}

bool WindowRegistry::hasNews() const {
  return !changedFolders_.empty() || !changedIcons_.empty() || gateway_.woken();
}

void WindowRegistry::bringUpToDate() {
  // A pass may bring news of its own: the messages it pumps change folders and icons, a window
  // that opens lists its folder, and views that opened or closed change their objects' icons.
  // The rest of a pass only reads the model, which changes nothing, so the passes end once one
  // brings nothing new.
  do {
    gateway_.pumpIfWoken();
    const std::set<QWidget*> made = syncViews();
    const std::set<std::uint32_t> folders = std::exchange(changedFolders_, {});
    const std::set<std::uint32_t> icons = std::exchange(changedIcons_, {});
    for (QWidget* widget : viewWindows()) {
      auto* folderWindow = qobject_cast<FolderWindow*>(widget);
      auto* notebookWindow = qobject_cast<NotebookWindow*>(widget);
      if (folderWindow != nullptr) {
        // A window made in this pass has just listed its folder: the news is in it already.
        if (folders.contains(folderWindow->folder()) && !made.contains(widget))
          folderWindow->contentsChanged();
        if (!icons.empty()) folderWindow->iconsChanged(icons);
        folderWindow->fetchWanted();
      }
      if (folders.empty()) continue;
      // A renamed object's windows take its new title.
      const std::uint32_t object =
          folderWindow != nullptr ? folderWindow->folder() : notebookWindow->object();
      auto item = gateway_.call(
          [&](DesktopModel& model) { return model.item(ObjectName::ofHandle(object)); });
      if (!item.ok()) continue;
      if (folderWindow != nullptr) folderWindow->retitle(item.value().title);
      if (notebookWindow != nullptr) notebookWindow->retitle(item.value().title);
    }
  } while (hasNews());
  reveal(std::exchange(toReveal_, {}));
}

std::set<QWidget*> WindowRegistry::syncViews() {
  std::set<QWidget*> made;
  auto listed = gateway_.call([](DesktopModel& model) { return model.openViews(); });
  if (!listed.ok()) return made;
  std::set<std::uintptr_t> live;
  std::set<std::uint32_t> open;
  std::vector<OpenViewOf> fresh;
  for (const OpenViewOf& view : listed.value()) {
    live.insert(view.window);
    if (isFolderView(view.view)) open.insert(view.object);
    if (!views_.contains(view.window)) fresh.push_back(view);
  }
  // Objects that opened or closed show their other icon now.
  for (std::uint32_t object : open)
    if (!openObjects_.contains(object)) changedIcons_.insert(object);
  for (std::uint32_t object : openObjects_)
    if (!open.contains(object)) changedIcons_.insert(object);
  openObjects_ = std::move(open);

  for (auto it = views_.begin(); it != views_.end();) {
    if (live.contains(it->first) && it->second) {
      ++it;
      continue;
    }
    QPointer<QWidget> gone = it->second;
    it = views_.erase(it);
    if (auto* folder = qobject_cast<FolderWindow*>(gone.data())) folder->closeFromShell();
    if (auto* notebook = qobject_cast<NotebookWindow*>(gone.data())) notebook->closeFromShell();
  }
  for (const OpenViewOf& view : fresh) {
    if (!isFolderView(view.view) && view.view != kViewSettings) continue;
    auto item = gateway_.call(
        [&](DesktopModel& model) { return model.item(ObjectName::ofHandle(view.object)); });
    if (!item.ok()) continue;
    QWidget* window = nullptr;
    if (view.view == kViewSettings) {
      window = new NotebookWindow(desk_, view, item.value());
    } else if (item.value().folder) {
      window = new FolderWindow(desk_, view, item.value());
    }
    if (window == nullptr) continue;
    views_[view.window] = window;
    made.insert(window);
    place(window, view);
    window->show();
    window->raise();
  }
  return made;
}

void WindowRegistry::place(QWidget* window, const OpenViewOf& view) {
  if (view.object == desktopFolder_ && view.view == kViewContents) {
    // The desktop window is the program: closing it ends the session.
    window->resize(680, 460);
    window->move(24, 24);
    QObject::connect(window, &QObject::destroyed, &gateway_, [this] {
      if (desktopClosed_) desktopClosed_();
    });
    return;
  }
  // Cascaded below the desktop window's first row of objects, on its screen.
  const int step = 36 * (placed_++ % 8);
  placeAt(window, QPoint(140 + step, 150 + step), desktopWindow());
}

}  // namespace tessaly::desktop::gui
