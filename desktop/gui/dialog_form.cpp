#include "desktop/gui/dialog_form.h"

#include "desktop/gui/pictures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessaly::desktop::gui {
namespace {

// A dialog unit across is a quarter of the font's average character, one up is an eighth of its
// height.
QRect placed(const ShownControl& control, int dialogHeight, const QFontMetricsF& metrics) {
  const qreal across = metrics.averageCharWidth() / 4.0;
  const qreal up = metrics.height() / 8.0;
  const int left = static_cast<int>(std::lround(control.x * across));
  const int top = static_cast<int>(std::lround((dialogHeight - control.y - control.cy) * up));
  const int width = static_cast<int>(std::lround(control.cx * across));
  const int height = static_cast<int>(std::lround(control.cy * up));
  return {left, top, std::max(width, 1), std::max(height, 1)};
}

// Escape on the offered file names: they are put away, also those still being read.
class EscapeWatch : public QObject {
 public:
  EscapeWatch(std::shared_ptr<QString> asked, QObject* parent)
      : QObject(parent), asked_(std::move(asked)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
      asked_->clear();
    return false;
  }

 private:
  std::shared_ptr<QString> asked_;
};

}  // namespace

DialogForm::DialogForm(const ShownDialog& dialog, QWidget* parent) : QWidget(parent) {
  const QFont font = presentationFont(dialog.font, QApplication::font());
  setFont(font);
  const QFontMetricsF metrics(font);
  ShownControl frame;
  frame.cx = dialog.cx;
  frame.cy = dialog.cy;
  templateSize_ = placed(frame, dialog.cy, metrics).size();
  for (const ShownControl& control : dialog.controls) {
    QWidget* widget = nullptr;
    const std::uint32_t id = control.id;
    if (control.kind == ControlKind::Entry) {
      auto* entry = new QLineEdit(textOf(control.text), this);
      if (control.textLimit > 0) entry->setMaxLength(static_cast<int>(control.textLimit));
      connect(entry, &QLineEdit::textEdited, this,
              [this, id](const QString& text) { emit edited(id, text); });
      if (control.filePath) {
        auto* completer = new QCompleter(entry);
        auto* files = new QFileSystemModel(completer);
        files->setRootPath(QString());
        completer->setModel(files);
        entry->setCompleter(completer);
        // The file system is read in the background, a directory when it is first asked for:
        // the one the person types in is asked for at each key, and what it holds is offered
        // once it is known, without waiting for the next key. Once only: the model tells of a
        // directory again as it reads more of it or sees it change, and names the person put
        // away with Escape stay away until the next key.
        auto asked = std::make_shared<QString>();
        connect(entry, &QLineEdit::textEdited, files, [files, asked](const QString& text) {
          *asked = QFileInfo(text).path();
          files->index(*asked);
        });
        connect(files, &QFileSystemModel::directoryLoaded, entry,
                [entry, completer, asked](const QString& directory) {
                  if (directory != *asked || !entry->hasFocus()) return;
                  asked->clear();
                  completer->setCompletionPrefix(entry->text());
                  completer->complete();
                });
        auto* putAway = new EscapeWatch(asked, completer->popup());
        completer->popup()->installEventFilter(putAway);
        // A chosen completion is typed into the field as far as the shell is concerned.
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
                [this, id, entry] { emit edited(id, entry->text()); });
      }
      widget = entry;
    } else if (control.kind == ControlKind::Button) {
      auto* button = new QPushButton(mnemonicText(control.text), this);
      button->setAutoDefault(false);
      button->setDefault(control.defaultButton);
      connect(button, &QPushButton::clicked, this, [this, id] { emit pressed(id); });
      widget = button;
    } else if (control.kind == ControlKind::Group) {
      widget = new QGroupBox(textOf(control.text), this);
    } else if (control.kind == ControlKind::Icon) {
      auto* icon = new QLabel(this);
      if (control.picture) icon->setPixmap(pixmapOf(*control.picture, devicePixelRatioF()));
      icon->setAlignment(Qt::AlignCenter);
      widget = icon;
    } else {
      auto* label = new QLabel(textOf(control.text), this);
      label->setAlignment((control.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
      widget = label;
    }
    if (!control.font.empty()) widget->setFont(presentationFont(control.font, font));
    widget->setEnabled(control.enabled);
    QRect at = placed(control, dialog.cy, metrics);
    if (control.kind == ControlKind::Icon && control.picture) {
      // An icon is shown whole, however small its control.
      at.setWidth(std::max(at.width(), control.picture->width));
      at.setHeight(std::max(at.height(), control.picture->height));
    }
    controls_.push_back({control, widget, at});
  }
  layOut();
  // Group boxes lie under the controls they frame.
  for (const Shown& shown : controls_)
    if (shown.control.kind == ControlKind::Group) shown.widget->lower();

  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    const std::optional<std::uint32_t> from = controlOf(old);
    const std::optional<std::uint32_t> to = controlOf(now);
    if (to) emit focusEntered(*to);
    if (from && !to) emit focusLeft(*from);
  });
}

QSize DialogForm::minimumSizeHint() const { return templateSize_; }

QSize DialogForm::sizeHint() const {
  // Wide enough that every entry field shows its whole text, within the screen.
  int width = templateSize_.width();
  const int most = screen() != nullptr ? screen()->availableGeometry().width() * 3 / 4 : 640;
  for (const Shown& shown : controls_) {
    const auto* entry = qobject_cast<const QLineEdit*>(shown.widget);
    if (entry == nullptr) continue;
    const int text = entry->fontMetrics().horizontalAdvance(entry->text()) + 16;
    width = std::max(width, std::min(most, 2 * shown.placed.left() + text));
  }
  return {width, templateSize_.height()};
}

void DialogForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void DialogForm::layOut() {
  for (const Shown& shown : controls_) {
    QRect at = shown.placed;
    // An entry field takes the width the form has, with as much room on its right as on its left.
    if (qobject_cast<QLineEdit*>(shown.widget) != nullptr)
      at.setWidth(std::max(at.width(), width() - 2 * at.left()));
    shown.widget->setGeometry(at);
  }
}

void DialogForm::refresh(const ShownDialog& dialog) {
  if (dialog.controls.size() != controls_.size()) return;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const ShownControl& now = dialog.controls[i];
    Shown& shown = controls_[i];
    if (now.text == shown.control.text) continue;
    shown.control.text = now.text;
    if (auto* entry = qobject_cast<QLineEdit*>(shown.widget)) {
      if (entry->text() != textOf(now.text)) entry->setText(textOf(now.text));
    } else if (auto* label = qobject_cast<QLabel*>(shown.widget)) {
      if (now.kind != ControlKind::Icon) label->setText(textOf(now.text));
    } else if (auto* button = qobject_cast<QPushButton*>(shown.widget)) {
      button->setText(mnemonicText(now.text));
    } else if (auto* group = qobject_cast<QGroupBox*>(shown.widget)) {
      group->setTitle(textOf(now.text));
    }
  }
}

std::optional<std::uint32_t> DialogForm::controlOf(const QWidget* widget) const {
  if (widget == nullptr) return std::nullopt;
  for (const Shown& shown : controls_) {
    if (shown.widget == widget || shown.widget->isAncestorOf(widget)) return shown.control.id;
  }
  return std::nullopt;
}

QWidget* DialogForm::control(std::uint32_t id) const {
  for (const Shown& shown : controls_)
    if (shown.control.id == id) return shown.widget;
  return nullptr;
}

bool DialogForm::isEntry(std::uint32_t id) const {
  return qobject_cast<QLineEdit*>(control(id)) != nullptr;
}

void DialogForm::takeShellFocus(const ShownDialog& dialog) {
  for (const ShownControl& control : dialog.controls) {
    if (!control.focused) continue;
    if (QWidget* widget = this->control(control.id)) widget->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace tessaly::desktop::gui
