#pragma once
// The help window: a help panel's title and text, as the shell's help display shows them. The
// panels are written as plain text in lines of their own; the window joins the lines of each
// paragraph again, so that the text fills whatever width the window has. Escape closes it.

#include "desktop/desktop_person.h"

#include <QWidget>

class QLabel;
class QTextBrowser;

namespace tessaly::desktop::gui {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  // Shows the panel; a window not on the screen yet comes up over `owner`.
  void showPanel(const notices::HelpPanel& panel, const QWidget* owner);
  QString panelText() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QTextBrowser* text_ = nullptr;
};

}  // namespace tessaly::desktop::gui
