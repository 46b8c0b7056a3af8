#pragma once
// What a folder window shows: the folder's objects in the shell's order, each with its title,
// class and icon (kept by an IconCache, which fetches only what a view paints). When the folder's
// contents change, the rows are brought up to date one by one, so that the view keeps its place
// and selection and the icons of objects still there are kept.

#include "desktop/desktop_model.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>

#include <set>
#include <vector>

namespace tessaly::desktop::gui {

class IconCache;
class ModelGateway;

class FolderModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { TitleColumn, ClassColumn, ColumnCount };
  enum Role {
    HandleRole = Qt::UserRole + 1,  // std::uint32_t as uint
    IconRole,                       // QPixmap within the system icon size; null until fetched
    HotspotRole,                    // QPoint: the icon's hot spot from its top left corner
    FolderRole,                     // bool
  };

  FolderModel(ModelGateway& gateway, std::uint32_t folder, QObject* parent = nullptr);

  std::uint32_t folder() const { return folder_; }
  // Lists the folder again and changes only the rows that differ.
  void reload();
  // These objects show other icons now (or show their open icon, or no longer).
  void iconsChanged(const std::set<std::uint32_t>& handles);
  // Fetches the icons asked for while the model was busy.
  void fetchWanted();
  // Asks for the icons of the first rows before any paint does, so that a window opened by a
  // call shows them even when the next call waits for the person (a modal dialog) at once.
  void wantFirst(int rows);

  const FolderItem* itemAt(int row) const;
  int rowOf(std::uint32_t handle) const;
  // How many icons were fetched from the desktop model so far.
  int iconsFetched() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void reindex();
  void replaceAll(std::vector<FolderItem> items);
  void iconArrived(std::uint32_t handle);

  ModelGateway& gateway_;
  std::uint32_t folder_;
  std::vector<FolderItem> items_;
  QHash<std::uint32_t, int> rows_;
  IconCache* icons_ = nullptr;
  // What stands in for the shell's own folders and programs, which have no icon of their own here.
  QPixmap folderPlaceholder_;
  QPixmap objectPlaceholder_;
};

}  // namespace tessaly::desktop::gui
