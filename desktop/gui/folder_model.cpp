#include "desktop/gui/folder_model.h"

#include "desktop/gui/desk.h"
#include "desktop/gui/icon_delegate.h"
#include "desktop/gui/pictures.h"

#include <QApplication>
#include <QSet>
#include <QStyle>
#include <QTimer>

namespace tessaly::desktop::gui {

FolderModel::FolderModel(Desk& desk, std::uint32_t folder, QObject* parent)
    : QAbstractTableModel(parent), desk_(desk), folder_(folder) {}

void FolderModel::reload() {
  auto listed = desk_.call(
      [this](DesktopModel& model) { return model.items(ObjectName::ofHandle(folder_)); });
  if (!listed.ok()) return;  // the folder is gone: its window goes with its view
  std::vector<FolderItem> fresh = std::move(listed.value());

  QSet<std::uint32_t> staying;
  for (const FolderItem& item : fresh) staying.insert(item.handle);
  // Rows whose objects went, a run at a time from the end.
  for (int row = static_cast<int>(items_.size()) - 1; row >= 0; --row) {
    if (staying.contains(items_[row].handle)) continue;
    const int last = row;
    while (row > 0 && !staying.contains(items_[row - 1].handle)) --row;
    beginRemoveRows({}, row, last);
    for (int gone = row; gone <= last; ++gone) icons_.remove(items_[gone].handle);
    items_.erase(items_.begin() + row, items_.begin() + last + 1);
    endRemoveRows();
  }
  // What is left keeps its order in a folder; new objects come in runs between them.
  QSet<std::uint32_t> known;
  for (const FolderItem& item : items_) known.insert(item.handle);
  std::size_t at = 0;
  for (std::size_t i = 0; i < fresh.size();) {
    if (at < items_.size() && items_[at].handle == fresh[i].handle) {
      FolderItem& shown = items_[at];
      if (shown.title != fresh[i].title || shown.className != fresh[i].className ||
          shown.folder != fresh[i].folder || shown.isTemplate != fresh[i].isTemplate) {
        shown = fresh[i];
        const int row = static_cast<int>(at);
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
      }
      ++at, ++i;
      continue;
    }
    if (known.contains(fresh[i].handle)) {
      replaceAll(std::move(fresh));  // the folder's order changed: nothing to keep in place
      return;
    }
    std::size_t end = i;
    while (end < fresh.size() && !known.contains(fresh[end].handle)) ++end;
    const int first = static_cast<int>(at);
    beginInsertRows({}, first, first + static_cast<int>(end - i) - 1);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at),
                  fresh.begin() + static_cast<std::ptrdiff_t>(i),
                  fresh.begin() + static_cast<std::ptrdiff_t>(end));
    endInsertRows();
    at += end - i;
    i = end;
  }
  reindex();
}

void FolderModel::replaceAll(std::vector<FolderItem> items) {
  beginResetModel();
  items_ = std::move(items);
  QSet<std::uint32_t> staying;
  for (const FolderItem& item : items_) staying.insert(item.handle);
  for (auto it = icons_.begin(); it != icons_.end();) {
    it = staying.contains(it.key()) ? std::next(it) : icons_.erase(it);
  }
  reindex();
  endResetModel();
}

void FolderModel::reindex() {
  rows_.clear();
  rows_.reserve(static_cast<qsizetype>(items_.size()));
  for (std::size_t row = 0; row < items_.size(); ++row)
    rows_.insert(items_[row].handle, static_cast<int>(row));
}

void FolderModel::iconsChanged(const std::set<std::uint32_t>& handles) {
  for (std::uint32_t handle : handles) {
    const int row = rowOf(handle);
    if (row < 0) continue;
    icons_.remove(handle);
    emit dataChanged(index(row, 0), index(row, 0), {IconRole, Qt::DecorationRole});
  }
}

const FolderModel::CachedIcon* FolderModel::icon(std::uint32_t handle) const {
  const auto found = icons_.constFind(handle);
  if (found == icons_.constEnd()) {
    want(handle);
    return nullptr;
  }
  if (found->open != desk_.isOpen(handle)) want(handle);  // shown until the other one comes
  return &found.value();
}

void FolderModel::want(std::uint32_t handle) const {
  if (std::find(wanted_.begin(), wanted_.end(), handle) == wanted_.end()) wanted_.push_back(handle);
  if (fetchScheduled_) return;
  fetchScheduled_ = true;
  // One batch for everything a paint asks for.
  QTimer::singleShot(0, const_cast<FolderModel*>(this), &FolderModel::fetchWanted);
}

void FolderModel::wantFirst(int rows) {
  const int last = std::min(rows, static_cast<int>(items_.size()));
  for (int row = 0; row < last; ++row) {
    const std::uint32_t handle = items_[static_cast<std::size_t>(row)].handle;
    if (!icons_.contains(handle)) want(handle);
  }
}

void FolderModel::fetchWanted() {
  fetchScheduled_ = false;
  if (wanted_.empty() || desk_.busy()) return;  // the desk asks again when it is done
  std::vector<std::uint32_t> normal, open;
  for (std::uint32_t handle : wanted_) (desk_.isOpen(handle) ? open : normal).push_back(handle);
  wanted_.clear();
  const qreal ratio = qApp->devicePixelRatio();
  for (const auto& [list, listKind] :
       {std::pair{&normal, IconKind::Normal}, {&open, IconKind::Open}}) {
    // Named copies for the lambda below: clang before 16 cannot capture structured bindings.
    const std::vector<std::uint32_t>* handles = list;
    const IconKind kind = listKind;
    if (handles->empty()) continue;
    auto fetched = desk_.call([&](DesktopModel& model) { return model.icons(*handles, kind); });
    if (!fetched.ok()) continue;
    fetched_ += static_cast<int>(fetched.value().size());
    for (const ObjectIcon& found : fetched.value()) {
      CachedIcon cached;
      cached.open = kind == IconKind::Open;
      if (found.picture) {
        // The cell holds an icon of the system icon size; a larger one is scaled down to it.
        const Picture shown =
            pictureWithin(*found.picture, static_cast<int>(IconDelegate::kIconBox * ratio));
        cached.pixmap = pixmapOf(shown, ratio);
        cached.hotspot = QPoint(found.hotspotX * shown.width / found.picture->width,
                                found.hotspotY * shown.height / found.picture->height);
      } else {
        cached.pixmap = placeholder(found.handle);
        cached.hotspot = QPoint(cached.pixmap.width() / 2, cached.pixmap.height() / 2);
      }
      icons_.insert(found.handle, cached);
      const int row = rowOf(found.handle);
      if (row >= 0) emit dataChanged(index(row, 0), index(row, 0), {IconRole, Qt::DecorationRole});
    }
  }
}

QPixmap FolderModel::placeholder(std::uint32_t handle) const {
  // The shell's own folders and programs have no icon of their own here; the style's pictures
  // of a folder and a file stand in, at the size of a shell icon.
  const int row = rowOf(handle);
  const bool folder = row >= 0 && items_[static_cast<std::size_t>(row)].folder;
  return QApplication::style()
      ->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon)
      .pixmap(QSize(32, 32), qApp->devicePixelRatio());
}

const FolderItem* FolderModel::itemAt(int row) const {
  if (row < 0 || row >= static_cast<int>(items_.size())) return nullptr;
  return &items_[static_cast<std::size_t>(row)];
}

int FolderModel::rowOf(std::uint32_t handle) const { return rows_.value(handle, -1); }

int FolderModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
  const FolderItem* item = itemAt(index.row());
  if (item == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
      return index.column() == ClassColumn ? textOf(item->className) : textOf(item->title);
    case HandleRole: return static_cast<uint>(item->handle);
    case TemplateRole: return item->isTemplate;
    case FolderRole: return item->folder;
    case IconRole:
    case Qt::DecorationRole:
    case HotspotRole: {
      if (index.column() != TitleColumn) return {};
      const CachedIcon* cached = icon(item->handle);
      if (cached == nullptr) return role == HotspotRole ? QVariant(QPoint()) : QVariant(QPixmap());
      if (role == HotspotRole) return cached->hotspot;
      return cached->pixmap;
    }
    default: return {};
  }
}

bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const FolderItem* item = itemAt(index.row());
  if (item == nullptr || role != Qt::EditRole || index.column() != TitleColumn) return false;
  const QString title = value.toString().trimmed();
  if (title.isEmpty() || title == textOf(item->title)) return false;
  const std::uint32_t handle = item->handle;
  // The row is brought up to date by the folder's change notice, once the shell took the title.
  return desk_.act([&](DesktopModel& model) {
    return model.rename(ObjectName::ofHandle(handle), title.toStdString());
  });
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags flags =
      Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  if (index.column() == TitleColumn) flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == ClassColumn ? tr("Class") : tr("Title");
}

}  // namespace tessaly::desktop::gui
