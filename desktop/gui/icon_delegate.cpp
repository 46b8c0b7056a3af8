#include "desktop/gui/icon_delegate.h"

#include "desktop/gui/folder_model.h"

#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>

namespace tessaly::desktop::gui {
namespace {

constexpr int kMargin = 4;
constexpr int kTitleLines = 2;

// The title in at most `lines` lines of `width`, the last one cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, int width, int lines) {
  const QFontMetrics metrics(font);
  QStringList out;
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (out.size() == lines - 1) {
      out << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

}  // namespace

IconDelegate::IconDelegate(Layout layout, QObject* parent)
    : QStyledItemDelegate(parent), layout_(layout) {}

QSize IconDelegate::iconCell(const QFontMetrics& metrics) {
  return {kCellWidth, kMargin + kIconBox + kMargin + kTitleLines * metrics.lineSpacing() + kMargin};
}

QRect IconDelegate::iconRect(const QRect& cell, QSize size, Layout layout) {
  if (layout == Layout::Details) {
    const int top = cell.top() + std::max(0, (cell.height() - size.height()) / 2);
    return {QPoint(cell.left() + kMargin + std::max(0, (kIconBox - size.width()) / 2), top), size};
  }
  const int left = cell.left() + (cell.width() - size.width()) / 2;
  const int top = cell.top() + kMargin + std::max(0, (kIconBox - size.height()) / 2);
  return {QPoint(left, top), size};
}

QRect IconDelegate::titleRect(const QRect& cell, const QFontMetrics& metrics, Layout layout) {
  if (layout == Layout::Details) return cell.adjusted(kMargin + kIconBox + kMargin, 0, -kMargin, 0);
  return {cell.left() + 2, cell.top() + kMargin + kIconBox + kMargin, cell.width() - 4,
          kTitleLines * metrics.lineSpacing()};
}

void IconDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  if (index.column() != FolderModel::TitleColumn) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  painter->save();
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QPalette& palette = option.palette;
  const QPixmap pixmap = index.data(FolderModel::IconRole).value<QPixmap>();
  const QRect icon =
      iconRect(option.rect,
               pixmap.isNull() ? QSize(32, 32) : pixmap.deviceIndependentSize().toSize(), layout_);
  if (!pixmap.isNull()) painter->drawPixmap(icon.topLeft(), pixmap);
  if (selected) {
    // A frame round the icon, so that the icon's own pixels stay as they are.
    painter->setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DotLine));
    painter->drawRect(icon.adjusted(-2, -2, 1, 1));
  }
  if (dropTarget_.isValid() && dropTarget_ == index) {
    painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
  }

  const QRect text = titleRect(option.rect, option.fontMetrics, layout_);
  // While the title is edited, the editor stands in its place.
  if ((option.state & QStyle::State_Editing) != 0) {
    painter->restore();
    return;
  }
  const QString title = index.data(Qt::DisplayRole).toString();
  QStringList lines;
  if (layout_ == Layout::Details) {
    lines << option.fontMetrics.elidedText(title, Qt::ElideRight, text.width());
  } else {
    lines = wrapped(title, option.font, text.width(), kTitleLines);
  }
  const int spacing = option.fontMetrics.lineSpacing();
  const int height = static_cast<int>(lines.size()) * spacing;
  const int top =
      layout_ == Layout::Details ? text.top() + (text.height() - height) / 2 : text.top();
  for (int i = 0; i < lines.size(); ++i) {
    const int width = option.fontMetrics.horizontalAdvance(lines[i]) + 4;
    const int left = layout_ == Layout::Details ? text.left() : text.center().x() - width / 2 + 1;
    const QRect line(left, top + i * spacing, width, spacing);
    if (selected) painter->fillRect(line, palette.color(QPalette::Highlight));
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(line, Qt::AlignCenter, lines[i]);
  }
  if ((option.state & QStyle::State_HasFocus) != 0 && height > 0) {
    painter->setPen(QPen(palette.color(QPalette::Text), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(text.left(), top, text.width(), height).adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

QSize IconDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (layout_ == Layout::Icons) return iconCell(option.fontMetrics);
  if (index.column() != FolderModel::TitleColumn)
    return QStyledItemDelegate::sizeHint(option, index);
  const QString title = index.data(Qt::DisplayRole).toString();
  return {kMargin + kIconBox + kMargin + option.fontMetrics.horizontalAdvance(title) + kMargin,
          kIconBox + 2};
}

QWidget* IconDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  // The text stands where the title stood: no frame, no margins, centred under the icon in the
  // icon view as the title is.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setFrame(false);
    line->setTextMargins(0, 0, 0, 0);
    line->setAlignment((layout_ == Layout::Icons ? Qt::AlignHCenter : Qt::AlignLeft) |
                       Qt::AlignVCenter);
  }
  return editor;
}

void IconDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const {
  QRect text = titleRect(option.rect, option.fontMetrics, layout_);
  // The first line of the title in the icon view; the whole row's height in the details view.
  if (layout_ == Layout::Icons) text.setHeight(option.fontMetrics.lineSpacing());
  editor->setGeometry(text);
}

}  // namespace tessaly::desktop::gui
