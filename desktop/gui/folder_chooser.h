#pragma once
// Where an object is to go (Copy..., Move..., Create shadow..., Create another...): the desktop's
// folders as a tree to choose from.

#include "desktop/desktop_person.h"

#include <QDialog>

#include <optional>

class QTreeWidget;

namespace tessaly::desktop::gui {

class FolderChooser : public QDialog {
  Q_OBJECT

 public:
  FolderChooser(const FolderRequest& request, QWidget* parent);
  std::optional<std::uint32_t> chosen() const;
  QTreeWidget* tree() const { return tree_; }

 private:
  QTreeWidget* tree_ = nullptr;
};

}  // namespace tessaly::desktop::gui
