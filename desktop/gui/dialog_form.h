#pragma once
// A dialog or settings page of the shell as Qt widgets: every control of its template where the
// template puts it (dialog units from the lower left corner, as the platform counts them: a unit
// across is a quarter of the font's average character, a unit up an eighth of its height), in
// the template's fonts, with icons at their real pixel size. The form is at least as large as
// its template and grows with its window: the template's top left stays in place, and entry
// fields widen with the form and start wide enough for the text they hold (within three
// quarters of the screen). A field that holds a file's path completes file names. The form only
// shows and reports; what a press, an edit or a move of the focus does is the shell's, through
// whoever holds the form.

#include "desktop/desktop_person.h"

#include <QWidget>

#include <cstdint>
#include <vector>

namespace tessaly::desktop::gui {

class DialogForm : public QWidget {
  Q_OBJECT

 public:
  DialogForm(const ShownDialog& dialog, QWidget* parent);

  // Brings texts up to date with the dialog as the shell has it now (an entry field the person
  // is typing in keeps its cursor when its text is the same).
  void refresh(const ShownDialog& dialog);
  // The control's identifier, or nothing when the widget is none of the form's controls.
  std::optional<std::uint32_t> controlOf(const QWidget* widget) const;
  QWidget* control(std::uint32_t id) const;
  bool isEntry(std::uint32_t id) const;
  // Gives the Qt focus to the control the shell says has it.
  void takeShellFocus(const ShownDialog& dialog);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void pressed(std::uint32_t id);
  void edited(std::uint32_t id, const QString& text);
  // The focus came to one of the form's controls, or left the form from one of them.
  void focusEntered(std::uint32_t id);
  void focusLeft(std::uint32_t id);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Shown {
    ShownControl control;
    QWidget* widget = nullptr;
    QRect placed;  // where the template puts it
  };
  void layOut();

  std::vector<Shown> controls_;
  QSize templateSize_;
};

}  // namespace tessaly::desktop::gui
