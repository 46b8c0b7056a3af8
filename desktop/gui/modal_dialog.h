#pragma once
// A modal dialog the shell runs (the product information dialog, for one), as a real modal
// window built from its template. The shell asks for the person's next step on it; the window
// waits in an event loop of its own until the person takes one (presses a button, types, moves
// the focus, presses Enter or Escape, closes the window), answers it, and stays on the screen
// until the shell dismisses the dialog.

#include "desktop/desktop_person.h"

#include <QDialog>

#include <optional>

class QEventLoop;

namespace tessaly::desktop::gui {

class DialogForm;

class ModalDialog : public QDialog {
  Q_OBJECT

 public:
  ModalDialog(const ShownDialog& dialog, QWidget* parent);
  ~ModalDialog() override;

  std::uint32_t dialogId() const { return id_; }
  DialogForm* form() const { return form_; }
  void refresh(const ShownDialog& dialog);
  // Shows the window when it is not shown yet and waits for the person's next step; nothing
  // when the program is ending.
  std::optional<DialogStep> nextStep();

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void take(DialogStep step);

  std::uint32_t id_ = 0;
  DialogForm* form_ = nullptr;
  std::optional<DialogStep> step_;
  std::optional<std::uint32_t> shellFocus_;
  bool waiting_ = false;
  QEventLoop* loop_ = nullptr;
};

}  // namespace tessaly::desktop::gui
