#pragma once
// Paints an object of a folder window: its icon in a box of the system icon size (one icon pixel
// to one device pixel, its transparent pixels showing the window behind; FolderModel scales a
// larger icon down to the box), its title under it in the icon view and beside it in the details
// view. Icon and title never overlap.

#include "library/os2_icon.h"

#include <QStyledItemDelegate>

namespace tessaly::desktop::gui {

class IconDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  enum class Layout { Icons, Details };
  // Room for the icon: the system icon size.
  static constexpr int kIconBox = kDesktopIconSide;
  static constexpr int kCellWidth = 100;

  IconDelegate(Layout layout, QObject* parent);

  // The cell of one object in the icon view.
  static QSize iconCell(const QFontMetrics& metrics);
  // Where the icon of `pixmapSize` stands in a cell.
  static QRect iconRect(const QRect& cell, QSize pixmapSize, Layout layout);
  // Where the title stands in a cell.
  static QRect titleRect(const QRect& cell, const QFontMetrics& metrics, Layout layout);

  void setDropTarget(const QModelIndex& index) { dropTarget_ = index; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 private:
  Layout layout_;
  QPersistentModelIndex dropTarget_;
};

}  // namespace tessaly::desktop::gui
