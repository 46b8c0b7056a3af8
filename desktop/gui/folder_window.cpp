#include "desktop/gui/folder_window.h"

#include "desktop/gui/desk.h"
#include "desktop/gui/folder_model.h"
#include "desktop/gui/icon_delegate.h"
#include "desktop/gui/pictures.h"
#include "desktop/gui/shown_file_watch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

namespace tessaly::desktop::gui {
namespace {

constexpr int kStatusMilliseconds = 8000;

QString viewSuffix(std::uint32_t view) {
  switch (view) {
    case kViewTree: return QObject::tr(" - Tree View");
    case kViewDetails: return QObject::tr(" - Details View");
    default: return QObject::tr(" - Icon View");
  }
}

// The behaviour the icon and details views share, on top of the Qt view that lays them out: the
// keys, the popup menu, and dragging objects out of the view and onto it.
template <typename Base>
class ObjectView : public Base {
 public:
  ObjectView(FolderWindow& window, IconDelegate::Layout layout)
      : Base(&window), window_(window), layout_(layout) {
    this->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // F2 renames; so does a slow click on a title (below), never a click on a picture.
    this->setEditTriggers(QAbstractItemView::EditKeyPressed);
    renameTimer_.setSingleShot(true);
    QObject::connect(&renameTimer_, &QTimer::timeout, this, [this] {
      if (renaming_.isValid() && onlySelected(renaming_)) this->edit(renaming_);
      renaming_ = QPersistentModelIndex();
    });
    this->setDragEnabled(true);
    this->setAcceptDrops(true);
    this->viewport()->setAcceptDrops(true);
    this->setDropIndicatorShown(false);
    this->setDragDropMode(QAbstractItemView::DragDrop);
    this->setDefaultDropAction(Qt::MoveAction);
    this->setContextMenuPolicy(Qt::DefaultContextMenu);
    QObject::connect(this, &QAbstractItemView::doubleClicked, this,
                     [this](const QModelIndex& at) { window_.openObject(handleAt(at)); });
  }

 protected:
  std::uint32_t handleAt(const QModelIndex& index) const {
    return index.siblingAtColumn(0).data(FolderModel::HandleRole).toUInt();
  }

  std::vector<std::uint32_t> selectedHandles() const {
    std::vector<std::uint32_t> handles;
    for (const QModelIndex& index : this->selectionModel()->selectedIndexes()) {
      if (index.column() == 0) handles.push_back(handleAt(index));
    }
    return handles;
  }

  bool onlySelected(const QModelIndex& index) const {
    const std::vector<std::uint32_t> selected = selectedHandles();
    return selected.size() == 1 && selected.front() == handleAt(index);
  }

  bool onTitle(const QModelIndex& index, const QPoint& at) const {
    const QModelIndex title = index.siblingAtColumn(FolderModel::TitleColumn);
    return IconDelegate::titleRect(this->visualRect(title), this->fontMetrics(), layout_)
        .contains(at);
  }

  // As file managers do: a click on the title of the object that was already the one selected
  // renames it, once no second click has made it a double click. The pause keeps an opening
  // double click from renaming, and a click of a selection of many only selects.
  void mousePressEvent(QMouseEvent* event) override {
    renameTimer_.stop();
    const QPoint at = event->position().toPoint();
    const QModelIndex index = this->indexAt(at);
    const bool rename = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
                        index.isValid() && onlySelected(index) && onTitle(index, at);
    renaming_ = rename ? QPersistentModelIndex(index.siblingAtColumn(0)) : QPersistentModelIndex();
    Base::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    Base::mouseReleaseEvent(event);
    const QModelIndex index = this->indexAt(event->position().toPoint());
    if (renaming_.isValid() && index.siblingAtColumn(0) == renaming_) {
      renameTimer_.start(QApplication::doubleClickInterval());
    } else {
      renaming_ = QPersistentModelIndex();
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    renameTimer_.stop();
    renaming_ = QPersistentModelIndex();
    Base::mouseDoubleClickEvent(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (this->state() != QAbstractItemView::EditingState) {
      // The desktop shell's key for the popup menu.
      if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(),
                               this->viewport()->mapToGlobal(QPoint()));
        contextMenuEvent(&menu);
        return;
      }
      switch (event->key()) {
        case Qt::Key_Delete: window_.deleteObjects(selectedHandles()); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          for (std::uint32_t handle : selectedHandles()) window_.openObject(handle);
          return;
        default: break;
      }
    }
    Base::keyPressEvent(event);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard && this->currentIndex().isValid())
      at = this->visualRect(this->currentIndex()).center();
    if (window_.objectAt(at) != 0) {
      const QModelIndex index = this->indexAt(at);
      if (!this->selectionModel()->isSelected(index)) this->setCurrentIndex(index);
    }
    window_.popUpMenu(window_.targetAt(at), this->viewport()->mapToGlobal(at));
  }

  void startDrag(Qt::DropActions) override {
    std::vector<std::uint32_t> objects;
    for (const QModelIndex& index : this->selectionModel()->selectedIndexes()) {
      if (index.column() != 0) continue;
      objects.push_back(handleAt(index));
    }
    if (objects.empty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeDataFor(objects));
    const QModelIndex current = this->currentIndex().siblingAtColumn(0);
    const QPixmap pixmap = current.data(FolderModel::IconRole).value<QPixmap>();
    if (!pixmap.isNull()) {
      // The object hangs from the pointer by its icon's hot spot, as the shell's pointer does.
      drag->setPixmap(pixmap);
      drag->setHotSpot(current.data(FolderModel::HotspotRole).toPoint());
    }
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    Base::dragEnterEvent(event);  // starts scrolling at the edges
    window_.dragMove(event);
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    Base::dragMoveEvent(event);
    window_.dragMove(event);
  }
  void dragLeaveEvent(QDragLeaveEvent* event) override {
    Base::dragLeaveEvent(event);
    window_.dragLeft();
  }
  void dropEvent(QDropEvent* event) override {
    this->stopAutoScroll();
    window_.drop(event);
  }

 private:
  FolderWindow& window_;
  IconDelegate::Layout layout_;
  QTimer renameTimer_;
  QPersistentModelIndex renaming_;  // what a slow click is about to rename
};

class IconView : public ObjectView<QListView> {
 public:
  explicit IconView(FolderWindow& window)
      : ObjectView<QListView>(window, IconDelegate::Layout::Icons) {
    setViewMode(QListView::IconMode);
    // Objects keep the places the folder's order gives them; the list view takes that as "no
    // dragging at all", so dragging is switched on again after it.
    setMovement(QListView::Static);
    setDragEnabled(true);
    viewport()->setAcceptDrops(true);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setFlow(QListView::LeftToRight);
    setUniformItemSizes(true);
    setGridSize(IconDelegate::iconCell(fontMetrics()));
    setSpacing(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(gridSize().height() / 3);
    setSelectionRectVisible(true);
  }
};

class DetailsView : public ObjectView<QTreeView> {
 public:
  explicit DetailsView(FolderWindow& window)
      : ObjectView<QTreeView>(window, IconDelegate::Layout::Details) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  }
};

}  // namespace

FolderWindow::FolderWindow(Desk& desk, const OpenViewOf& view, const FolderItem& folder)
    : desk_(desk), shellView_(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  itemModel_ = new FolderModel(desk_.gateway(), shellView_.object, this);
  if (shellView_.view == kViewTree) {
    auto* tree = new QTreeView(this);
    tree->setHeaderHidden(true);
    tree_ = new QStandardItemModel(this);
    tree->setModel(tree_);
    connect(tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& at) {
      openObject(at.data(FolderModel::HandleRole).toUInt());
    });
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QTreeView::customContextMenuRequested, this, [this, tree](const QPoint& at) {
      const QModelIndex index = tree->indexAt(at);
      popUpMenu(index.isValid() ? index.data(FolderModel::HandleRole).toUInt() : this->folder(),
                tree->viewport()->mapToGlobal(at));
    });
    itemView_ = tree;
  } else if (shellView_.view == kViewDetails) {
    auto* details = new DetailsView(*this);
    delegate_ = new IconDelegate(IconDelegate::Layout::Details, details);
    details->setItemDelegateForColumn(FolderModel::TitleColumn, delegate_);
    details->setModel(itemModel_);
    details->header()->setSectionResizeMode(FolderModel::TitleColumn, QHeaderView::Stretch);
    itemView_ = details;
  } else {
    auto* icons = new IconView(*this);
    delegate_ = new IconDelegate(IconDelegate::Layout::Icons, icons);
    icons->setItemDelegate(delegate_);
    icons->setModel(itemModel_);
    itemView_ = icons;
  }
  setCentralWidget(itemView_);
  count_ = new QLabel(this);
  statusBar()->addPermanentWidget(count_);
  connect(itemModel_, &QAbstractItemModel::rowsInserted, this, &FolderWindow::updateCount);
  connect(itemModel_, &QAbstractItemModel::rowsRemoved, this, &FolderWindow::updateCount);
  connect(itemModel_, &QAbstractItemModel::modelReset, this, &FolderWindow::updateCount);
  retitle(folder.title);
  resize(620, 420);
  if (isContentsView()) watch_ = new ShownFileWatch(desk_.gateway(), shellView_.object, this);
  contentsChanged();
  updateCount();
}

FolderWindow::~FolderWindow() = default;

void FolderWindow::contentsChanged() {
  itemModel_->reload();
  if (watch_ != nullptr) watch_->update();
  if (tree_ != nullptr) buildTree();
  if (auto* icons = dynamic_cast<QListView*>(itemView_)) {
    // What the window's size holds, before the view has laid anything out.
    const QSize cell = icons->gridSize();
    const int columns = std::max(1, width() / std::max(1, cell.width()));
    const int rows = height() / std::max(1, cell.height()) + 1;
    itemModel_->wantFirst(columns * rows);
  }
}

void FolderWindow::buildTree() {
  tree_->clear();
  // The folder's folders, and theirs; a tree view shows nothing else.
  auto folders = desk_.gateway().call(
      [this](DesktopModel& model) { return model.tree(ObjectName::ofHandle(folder())); });
  if (!folders.ok()) return;
  std::vector<QStandardItem*> parents;  // by depth
  for (const FolderNode& node : folders.value()) {
    auto* item = new QStandardItem(textOf(node.title));
    item->setEditable(false);
    item->setData(static_cast<uint>(node.handle), FolderModel::HandleRole);
    parents.resize(std::min(parents.size(), static_cast<std::size_t>(node.depth)));
    if (parents.empty()) {
      tree_->appendRow(item);
    } else {
      parents.back()->appendRow(item);
    }
    parents.push_back(item);
  }
  static_cast<QTreeView*>(itemView_)->expandAll();
}

void FolderWindow::iconsChanged(const std::set<std::uint32_t>& handles) {
  itemModel_->iconsChanged(handles);
}

void FolderWindow::fetchWanted() { itemModel_->fetchWanted(); }

void FolderWindow::retitle(const std::string& title) {
  setWindowTitle(textOf(title) + viewSuffix(shellView_.view));
}

void FolderWindow::showStatus(const QString& text) {
  statusBar()->showMessage(text, kStatusMilliseconds);
}

void FolderWindow::updateCount() {
  const int objects = itemModel_->rowCount();
  count_->setText(objects == 1 ? tr("1 object") : tr("%1 objects").arg(objects));
}

void FolderWindow::closeFromShell() {
  closingFromShell_ = true;
  close();
}

void FolderWindow::closeEvent(QCloseEvent* event) {
  // The desktop window is the program: it does not end under an open icon editor unasked.
  if (!closingFromShell_ && this == desk_.windows().desktopWindow() && !desk_.quitting()) {
    const auto running =
        desk_.gateway().call([](DesktopModel& model) { return model.programsRunning(); });
    if (running.ok() && running.value() && !desk_.dialogs().confirmEndWhileEditing()) {
      event->ignore();
      return;
    }
  }
  if (!closingFromShell_) {
    const std::uint32_t object = folder();
    const std::uintptr_t window = viewWindow();
    closingFromShell_ = true;
    desk_.gateway().act(
        [&](DesktopModel& model) { return model.closeView(ObjectName::ofHandle(object), window); });
  }
  event->accept();
}

void FolderWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    desk_.status().setActingWindow(this);
  QMainWindow::changeEvent(event);
}

void FolderWindow::openObject(std::uint32_t handle) {
  if (handle == 0) return;
  desk_.status().setActingWindow(this);
  desk_.gateway().act(
      [&](DesktopModel& model) { return model.open(ObjectName::ofHandle(handle), kViewDefault); });
}

void FolderWindow::deleteObjects(const std::vector<std::uint32_t>& handles) {
  if (handles.empty()) return;
  desk_.status().setActingWindow(this);
  std::vector<ObjectName> objects;
  for (std::uint32_t handle : handles) objects.push_back(ObjectName::ofHandle(handle));
  desk_.gateway().act([&](DesktopModel& model) { return model.remove(objects); });
}

void FolderWindow::popUpMenu(std::uint32_t handle, const QPoint& globalPos) {
  desk_.status().setActingWindow(this);
  desk_.menus().popUp(handle, globalPos, this);
}

std::uint32_t FolderWindow::objectAt(const QPoint& viewportPos) const {
  const QModelIndex index = itemView_->indexAt(viewportPos).siblingAtColumn(0);
  const FolderItem* item = index.isValid() ? itemModel_->itemAt(index.row()) : nullptr;
  return item != nullptr ? item->handle : 0;
}

std::uint32_t FolderWindow::targetAt(const QPoint& viewportPos) const {
  const std::uint32_t object = objectAt(viewportPos);
  return object != 0 ? object : folder();
}

bool FolderWindow::dragMove(QDragMoveEvent* event) {
  if (event->type() == QEvent::DragEnter) {
    dragged_ = payloadOf(event->mimeData());
    dragAnswers_.clear();
  }
  if (!dragged_) {
    event->ignore();
    return false;
  }
  const QPoint at = event->position().toPoint();
  const std::uint32_t target = targetAt(at);
  const DragOperation how = operationFor(event->modifiers());
  const auto key = std::make_pair(target, how);
  auto answer = dragAnswers_.find(key);
  if (answer == dragAnswers_.end()) {
    auto reply = desk_.gateway().call([&](DesktopModel& model) {
      return model.drag(dragged_->objects, ObjectName::ofHandle(target), how);
    });
    answer = dragAnswers_.emplace(key, reply.ok() && reply.value().dropAllowed()).first;
  }
  const QModelIndex index = itemView_->indexAt(at);
  if (delegate_ != nullptr) {
    delegate_->setDropTarget(answer->second ? index : QModelIndex());
    itemView_->viewport()->update();
  }
  // The answer holds only where the pointer is: over an object, for that object, else for this
  // one point of the background. Without a rectangle it would hold for the whole window, and a
  // drag from another window (a file manager's, or one of ours) would not ask again over the
  // objects it passes on to.
  const QRect holds = index.isValid() ? itemView_->visualRect(index) : QRect(at, QSize(1, 1));
  if (answer->second) {
    event->setDropAction(dropActionFor(how, dragged_->fromFiles));
    event->accept(holds);
  } else if (event->type() == QEvent::DragEnter) {
    // A window that refuses the drag where it enters still takes part in it, or it would hear
    // nothing of the pointer's further moves over objects that take the drop: it takes the drag
    // with no action, which the pointer shows as "no drop".
    event->setDropAction(Qt::IgnoreAction);
    event->accept(holds);
  } else {
    event->ignore(holds);
  }
  return answer->second;
}

void FolderWindow::dragLeft() {
  dragged_.reset();
  dragAnswers_.clear();
  if (delegate_ != nullptr) {
    delegate_->setDropTarget({});
    itemView_->viewport()->update();
  }
}

void FolderWindow::drop(QDropEvent* event) {
  const std::optional<DragPayload> payload = payloadOf(event->mimeData());
  dragLeft();
  if (!payload) {
    event->ignore();
    return;
  }
  desk_.status().setActingWindow(this);
  const std::uint32_t target = targetAt(event->position().toPoint());
  const DragOperation how = operationFor(event->modifiers());
  event->setDropAction(dropActionFor(how, payload->fromFiles));
  event->accept();
  auto dropped = desk_.gateway().call([&](DesktopModel& model) {
    return model.drop(payload->objects, ObjectName::ofHandle(target), how);
  });
  if (!dropped.ok()) {
    desk_.status().show(textOf(dropped.error()));
    return;
  }
  desk_.windows().reveal(dropped.value().arrived);
}

void FolderWindow::reveal(const std::vector<std::uint32_t>& objects) {
  QItemSelection shown;
  for (std::uint32_t object : objects) {
    const int row = itemModel_->rowOf(object);
    if (row < 0) continue;
    shown.select(itemModel_->index(row, 0), itemModel_->index(row, FolderModel::ColumnCount - 1));
  }
  if (shown.isEmpty()) return;
  itemView_->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect);
  const QModelIndex first = shown.indexes().front();
  itemView_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  itemView_->scrollTo(first);
}

}  // namespace tessaly::desktop::gui
