#include "desktop/gui/desk.h"

#include "desktop/gui/folder_window.h"

#include <QCoreApplication>

namespace tessaly::desktop::gui {

Desk::Desk()
    : windows_(*this, gateway_),
      status_([this] { return windows_.desktopWindow(); }),
      dialogs_(status_, [this]() -> QWidget* { return windows_.desktopWindow(); }),
      menus_(gateway_, status_),
      person_(windows_, status_, dialogs_) {
  gateway_.setUpToDate([this] { windows_.bringUpToDate(); });
  gateway_.setFailureShown([this](const QString& text) { status_.show(text); });
}

Desk::~Desk() {
  quitting_ = true;
  dialogs_.endQuestions();
  // The windows hold the desk: they go first, without telling the shell (it keeps no views).
  windows_.closeAll();
  dialogs_.closeAll();
  gateway_.shutDown();
}

Status Desk::start(const DesktopOptions& options) {
  if (Status started = gateway_.start(options, &person_); !started) return started;
  if (!windows_.openDesktopWindow([this] {
        if (!quitting_) quit();
      })) {
    return failure("the desktop folder cannot be opened");
  }
  return Done{};
}

void Desk::quit() {
  quitting_ = true;
  dialogs_.endQuestions();
  // (QCoreApplication::quit() would first ask every window to close, and a dialog the shell still
  // runs refuses: the program would not end.)
  QCoreApplication::exit(0);
}

}  // namespace tessaly::desktop::gui
