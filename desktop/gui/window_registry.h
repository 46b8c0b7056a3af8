#pragma once
// The windows of the open views, and where they go on the screen. After the model's calls the
// registry brings them up to date with the shell (ModelGateway::setUpToDate): a window opens for
// every folder view and settings notebook the shell opened, and closes for every one it closed;
// folders whose contents changed are listed again, changed icons fetched again, and renamed
// objects' windows take their new titles. The desktop folder's contents view is the desktop
// window: the program ends when it closes.

#include "desktop/desktop_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace tessaly::desktop::gui {

class Desk;
class FolderWindow;
class ModelGateway;

class WindowRegistry {
 public:
  WindowRegistry(Desk& desk, ModelGateway& gateway);
  ~WindowRegistry();
  WindowRegistry(const WindowRegistry&) = delete;
  WindowRegistry& operator=(const WindowRegistry&) = delete;

  // Opens the desktop folder's contents view: the desktop window. `closed` runs when the person
  // closes it.
  bool openDesktopWindow(std::function<void()> closed);
  FolderWindow* desktopWindow() const;
  // The windows of the open views now shown.
  std::vector<QWidget*> viewWindows() const;
  // Brings the window of an open view to the front.
  void raiseView(std::uintptr_t viewWindow);
  // Objects that just came into a folder (a drop) are selected and scrolled into view in every
  // window of the folder.
  void reveal(const std::vector<std::uint32_t>& objects);
  // The same, once the windows have been brought up to date and list the object.
  void revealWhenShown(std::uint32_t object) { toReveal_.push_back(object); }

  // What the shell told since the windows were last brought up to date.
  void folderChanged(std::uint32_t folder) { changedFolders_.insert(folder); }
  void iconChanged(std::uint32_t object) { changedIcons_.insert(object); }
  void bringUpToDate();

  // Every window goes, without telling the shell (it keeps no views).
  void closeAll();

 private:
  // Opens a window for every view the shell opened and closes those of views it closed; answers
  // the windows it made.
  std::set<QWidget*> syncViews();
  void place(QWidget* window, const OpenViewOf& view);
  bool hasNews() const;

  Desk& desk_;
  ModelGateway& gateway_;
  std::uint32_t desktopFolder_ = 0;
  std::function<void()> desktopClosed_;
  std::set<std::uint32_t> changedFolders_;
  std::set<std::uint32_t> changedIcons_;
  std::vector<std::uint32_t> toReveal_;
  // Objects with a folder view open now: their icon is their open icon.
  std::set<std::uint32_t> openObjects_;
  // A window for each open view the graphical desktop shows, by the view's window handle.
  std::map<std::uintptr_t, QPointer<QWidget>> views_;
  int placed_ = 0;  // windows placed so far, for the next one's position
};

}  // namespace tessaly::desktop::gui
