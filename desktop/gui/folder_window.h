#pragma once
// A folder's open view in a window: the icon view (the shell's contents view), the details view
// or the tree view. The person opens objects with a double click or Enter, deletes them with
// Delete, renames them with F2 or a slow click, gets an object's popup menu with the right mouse
// button (the folder's own on the window's background), and drags objects with the mouse: onto
// another object, onto a folder window, or in from a file manager. While dragging, the target's
// answer decides the pointer: where the shell refuses, it is the no-drop pointer.

#include "desktop/desktop_model.h"
#include "desktop/gui/object_drag.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <optional>
#include <set>
#include <utility>

class QAbstractItemView;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QStandardItemModel;

namespace tessaly::desktop::gui {

class Desk;
class FolderModel;
class IconDelegate;
class ShownFileWatch;

class FolderWindow : public QMainWindow {
  Q_OBJECT

 public:
  FolderWindow(Desk& desk, const OpenViewOf& view, const FolderItem& folder);
  ~FolderWindow() override;

  std::uint32_t folder() const { return shellView_.object; }
  std::uintptr_t viewWindow() const { return shellView_.window; }
  bool isContentsView() const { return shellView_.view == kViewContents; }
  // What the window shows, and the Qt view that shows it.
  FolderModel& itemModel() const { return *itemModel_; }
  QAbstractItemView* itemView() const { return itemView_; }

  // What the desk tells the window after a call on the model.
  void contentsChanged();
  void iconsChanged(const std::set<std::uint32_t>& handles);
  void fetchWanted();
  void retitle(const std::string& title);
  void showStatus(const QString& text);
  // The shell closed the view: the window goes without telling the shell again.
  void closeFromShell();

  // What the views do for the person.
  void openObject(std::uint32_t handle);
  void deleteObjects(const std::vector<std::uint32_t>& handles);
  void popUpMenu(std::uint32_t handle, const QPoint& globalPos);
  // The object under a point of the view's viewport (0 for the background), and the object that
  // point stands for: that one, or the folder itself.
  std::uint32_t objectAt(const QPoint& viewportPos) const;
  std::uint32_t targetAt(const QPoint& viewportPos) const;
  // A drag over the viewport: whether the drop is allowed there (and the event told so).
  bool dragMove(QDragMoveEvent* event);
  void drop(QDropEvent* event);
  // Selects the objects that the window shows of these, and scrolls the first into view.
  void reveal(const std::vector<std::uint32_t>& objects);
  void dragLeft();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateCount();
  void buildTree();

  Desk& desk_;
  OpenViewOf shellView_;  // the shell's view that the window shows
  FolderModel* itemModel_ = nullptr;
  QAbstractItemView* itemView_ = nullptr;
  IconDelegate* delegate_ = nullptr;
  QStandardItemModel* tree_ = nullptr;  // the tree view's folders
  QLabel* count_ = nullptr;
  ShownFileWatch* watch_ = nullptr;  // of a contents view's folder
  bool closingFromShell_ = false;

  // The drag now over the window, and the shell's answers for it by target and operation: asked
  // once each, not at every move of the mouse.
  std::optional<DragPayload> dragged_;
  std::map<std::pair<std::uint32_t, DragOperation>, bool> dragAnswers_;
};

}  // namespace tessaly::desktop::gui
