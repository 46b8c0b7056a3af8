#include "desktop/gui/dialog_form.h"

#include "desktop/gui/pictures.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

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

}  // namespace

DialogForm::DialogForm(const ShownDialog& dialog, QWidget* parent) : QWidget(parent) {
  const QFont font = presentationFont(dialog.font, QApplication::font());
  setFont(font);
  const QFontMetricsF metrics(font);
  ShownControl frame;
  frame.cx = dialog.cx;
  frame.cy = dialog.cy;
  setFixedSize(placed(frame, dialog.cy, metrics).size());
  for (const ShownControl& control : dialog.controls) {
    QWidget* widget = nullptr;
    const std::uint32_t id = control.id;
    if (control.kind == ControlKind::Entry) {
      auto* entry = new QLineEdit(textOf(control.text), this);
      if (control.textLimit > 0) entry->setMaxLength(static_cast<int>(control.textLimit));
      connect(entry, &QLineEdit::textEdited, this,
              [this, id](const QString& text) { emit edited(id, text); });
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
    widget->setGeometry(at);
    controls_.push_back({control, widget});
  }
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
