#pragma once
// The help window: a help panel's title and text, as the shell's help display shows them.

#include "desktop/desktop_person.h"

#include <QWidget>

class QLabel;
class QTextBrowser;

namespace tessaly::desktop::gui {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void showPanel(const notices::HelpPanel& panel);
  QString panelText() const;

 private:
  QLabel* title_ = nullptr;
  QTextBrowser* text_ = nullptr;
};

}  // namespace tessaly::desktop::gui
