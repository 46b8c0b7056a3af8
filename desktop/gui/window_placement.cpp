#include "desktop/gui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tessaly::desktop::gui {
namespace {

// A window manager may minimise a dialog all the same (Openbox offers it, and takes the dialog's
// owner with it). A modal dialog out of sight, with no task bar to bring it back, would leave the
// desktop waiting for an answer nobody can give: it comes back at once, with its owner.
class KeptInSight : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::WindowStateChange && dialog != nullptr && dialog->isModal() &&
        dialog->isMinimized()) {
      QTimer::singleShot(0, dialog, [dialog] {
        if (QWidget* owner = dialog->parentWidget();
            owner != nullptr && owner->window()->isMinimized())
          unminimise(owner->window());
        unminimise(dialog);
        dialog->raise();
        dialog->activateWindow();
      });
    }
    return false;
  }

 private:
  static void unminimise(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
  }
};

}  // namespace

void placeOver(QWidget* window, const QWidget* owner) {
  const QWidget* over = owner != nullptr ? owner->window() : nullptr;
  QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  // Before the window manager has framed a new window its frame is not known: it will have the
  // frame its owner has.
  QSize frame = window->frameGeometry().size();
  if (!window->isVisible() && over != nullptr)
    frame = window->size() + (over->frameGeometry().size() - over->size());
  QRect placed(QPoint(), frame);
  placed.moveCenter(over != nullptr ? over->frameGeometry().center() : room.center());
  placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() + 1 - frame.width())));
  placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - frame.height())));
  window->move(placed.topLeft());  // a window's position is that of its frame
}

void frameAsDialog(QWidget* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog->installEventFilter(new KeptInSight(dialog));
}

}  // namespace tessaly::desktop::gui
