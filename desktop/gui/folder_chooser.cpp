#include "desktop/gui/folder_chooser.h"

#include "desktop/gui/pictures.h"
#include "desktop/gui/window_placement.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace tessaly::desktop::gui {

FolderChooser::FolderChooser(const FolderRequest& request, QWidget* parent) : QDialog(parent) {
  setWindowTitle(textOf(request.action));
  frameAsDialog(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      tr("%1 \"%2\" into the folder:").arg(textOf(request.action), textOf(request.objectTitle)),
      this));
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  std::vector<QTreeWidgetItem*> parents;  // by depth
  for (const FolderNode& folder : request.folders) {
    if (folder.depth < 0) continue;
    parents.resize(std::min(parents.size(), static_cast<std::size_t>(folder.depth)));
    auto* item = parents.empty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.back());
    item->setText(0, textOf(folder.title));
    item->setData(0, Qt::UserRole, static_cast<uint>(folder.handle));
    parents.push_back(item);
  }
  tree_->expandAll();
  if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
  layout->addWidget(tree_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(textOf(request.action));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(360, 380);
}

std::optional<std::uint32_t> FolderChooser::chosen() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  if (item == nullptr) return std::nullopt;
  return item->data(0, Qt::UserRole).toUInt();
}

}  // namespace tessaly::desktop::gui
