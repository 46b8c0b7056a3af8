#include "desktop/gui/modal_dialog.h"

#include "desktop/gui/dialog_form.h"
#include "desktop/gui/pictures.h"
#include "desktop/gui/window_placement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly::desktop::gui {
namespace {

// The buttons that end a dialog by the platform's convention.
constexpr std::uint32_t kDidOk = 1;
constexpr std::uint32_t kDidCancel = 2;

}  // namespace

ModalDialog::ModalDialog(const ShownDialog& dialog, QWidget* parent)
    : QDialog(parent), id_(dialog.id) {
  setWindowTitle(textOf(dialog.title));
  frameAsDialog(this);
  setWindowModality(Qt::ApplicationModal);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  form_ = new DialogForm(dialog, this);
  layout->addWidget(form_);
  // A dialog that only Escape or its frame can end (as the product information dialog) shows
  // the frame's Close as a button too.
  const bool ends =
      std::any_of(dialog.controls.begin(), dialog.controls.end(), [](const ShownControl& c) {
        return c.kind == ControlKind::Button && (c.id == kDidOk || c.id == kDidCancel);
      });
  if (!ends) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setContentsMargins(8, 0, 8, 8);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { take(DialogStep::close()); });
    layout->addWidget(buttons);
  }
  for (const ShownControl& control : dialog.controls)
    if (control.focused) shellFocus_ = control.id;
  connect(form_, &DialogForm::pressed, this, [this](std::uint32_t id) {
    shellFocus_ = id;
    take(DialogStep::press(id));
  });
  connect(form_, &DialogForm::edited, this, [this](std::uint32_t id, const QString& text) {
    shellFocus_ = id;
    take(DialogStep::type(id, text.toStdString()));
  });
  connect(form_, &DialogForm::focusEntered, this, [this](std::uint32_t id) {
    if (shellFocus_ == id) return;
    shellFocus_ = id;
    take(DialogStep::focus(id));
  });
}

ModalDialog::~ModalDialog() { form_->disconnect(this); }

void ModalDialog::refresh(const ShownDialog& dialog) { form_->refresh(dialog); }

std::optional<DialogStep> ModalDialog::nextStep() {
  if (!isVisible()) {
    adjustSize();
    placeOver(this, parentWidget());
    show();
    raise();
    activateWindow();
  }
  step_.reset();
  QEventLoop loop;
  loop_ = &loop;
  waiting_ = true;
  loop.exec();  // until take() or the program's end
  waiting_ = false;
  loop_ = nullptr;
  return std::exchange(step_, std::nullopt);
}

void ModalDialog::take(DialogStep step) {
  if (!waiting_ || step_) return;  // nobody asked for a step: the shell is carrying one out
  step_ = std::move(step);
  if (loop_ != nullptr) loop_->quit();
}

void ModalDialog::reject() { take(DialogStep::escape()); }

void ModalDialog::closeEvent(QCloseEvent* event) {
  // The window goes only when the shell dismisses the dialog.
  event->ignore();
  take(DialogStep::close());
}

void ModalDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    take(DialogStep::enter());
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tessaly::desktop::gui
