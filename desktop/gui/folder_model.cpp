#include "desktop/gui/folder_model.h"

#include "desktop/gui/icon_cache.h"
#include "desktop/gui/model_gateway.h"
#include "desktop/gui/pictures.h"

#include <QApplication>
#include <QSet>
#include <QStyle>

namespace tessaly::desktop::gui {
namespace {

// The style's picture of a folder or a file, at the size of a shell icon.
QPixmap placeholder(QStyle::StandardPixmap which) {
  return QApplication::style()->standardIcon(which).pixmap(QSize(32, 32), qApp->devicePixelRatio());
}

}  // namespace

FolderModel::FolderModel(ModelGateway& gateway, std::uint32_t folder, QObject* parent)
    : QAbstractTableModel(parent),
      gateway_(gateway),
      folder_(folder),
      icons_(new IconCache(gateway, this)),
      folderPlaceholder_(placeholder(QStyle::SP_DirIcon)),
      objectPlaceholder_(placeholder(QStyle::SP_FileIcon)) {
  connect(icons_, &IconCache::arrived, this, &FolderModel::iconArrived);
}

void FolderModel::reload() {
  auto listed = gateway_.call(
      [this](DesktopModel& model) { return model.list(ObjectName::ofHandle(folder_)); });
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
    for (int gone = row; gone <= last; ++gone) icons_->forget(items_[gone].handle);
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
          shown.folder != fresh[i].folder || shown.isTemplate != fresh[i].isTemplate ||
          shown.renamable != fresh[i].renamable) {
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
  for (const auto& [handle, row] : rows_.asKeyValueRange())
    if (!staying.contains(handle)) icons_->forget(handle);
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
  icons_->changed(handles);
  for (std::uint32_t handle : handles) {
    const int row = rowOf(handle);
    if (row >= 0) emit dataChanged(index(row, 0), index(row, 0), {IconRole, Qt::DecorationRole});
  }
}

void FolderModel::iconArrived(std::uint32_t handle) {
  const int row = rowOf(handle);
  if (row >= 0) emit dataChanged(index(row, 0), index(row, 0), {IconRole, Qt::DecorationRole});
}

void FolderModel::wantFirst(int rows) {
  const int last = std::min(rows, static_cast<int>(items_.size()));
  for (int row = 0; row < last; ++row) icons_->want(items_[static_cast<std::size_t>(row)].handle);
}

void FolderModel::fetchWanted() { icons_->fetchWanted(); }

int FolderModel::iconsFetched() const { return icons_->fetched(); }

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
    case FolderRole: return item->folder;
    case IconRole:
    case Qt::DecorationRole:
    case HotspotRole: {
      if (index.column() != TitleColumn) return {};
      const IconCache::Icon* cached = icons_->find(item->handle);
      if (cached == nullptr) return role == HotspotRole ? QVariant(QPoint()) : QVariant(QPixmap());
      const QPixmap& pixmap = !cached->pixmap.isNull() ? cached->pixmap
                              : item->folder           ? folderPlaceholder_
                                                       : objectPlaceholder_;
      if (role != HotspotRole) return pixmap;
      if (!cached->pixmap.isNull()) return cached->hotspot;
      return QPoint(pixmap.width() / 2, pixmap.height() / 2);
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
  return gateway_.act([&](DesktopModel& model) {
    return model.rename(ObjectName::ofHandle(handle), title.toStdString());
  });
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags flags =
      Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  // No editor opens for a title the model would keep as it is.
  const FolderItem* item = itemAt(index.row());
  if (index.column() == TitleColumn && item != nullptr && item->renamable)
    flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == ClassColumn ? tr("Class") : tr("Title");
}

}  // namespace tessaly::desktop::gui
