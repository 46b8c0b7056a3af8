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

// The frame a window will have: before the window manager has framed a new window its frame is
// not known, and it will have the frame its owner has.
QSize frameOf(const QWidget* window, const QWidget* owner) {
  if (window->isVisible() || owner == nullptr) return window->frameGeometry().size();
  return window->size() + (owner->frameGeometry().size() - owner->size());
}

// The frame moved as little as needed to stand in `room`.
QPoint within(QRect frame, const QRect& room) {
  frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
  frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
  return frame.topLeft();
}

QRect roomFor(const QWidget* owner) {
  QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

void placeOver(QWidget* window, const QWidget* owner) {
  const QWidget* over = owner != nullptr ? owner->window() : nullptr;
  const QRect room = roomFor(over);
  if (room.isEmpty()) return;
  QRect placed(QPoint(), frameOf(window, over));
  placed.moveCenter(over != nullptr ? over->frameGeometry().center() : room.center());
  window->move(within(placed, room));  // a window's position is that of its frame
}

void placeAt(QWidget* window, QPoint at, const QWidget* owner) {
  const QWidget* like = owner != nullptr ? owner->window() : nullptr;
  const QRect room = roomFor(like);
  if (room.isEmpty()) return;
  const QSize frame = frameOf(window, like);
  const QSize border = frame - window->size();
  const QSize fits = frame.boundedTo(room.size());
  if (fits != frame) window->resize(fits - border);
  window->move(within(QRect(at, fits), room));
}

void frameAsDialog(QWidget* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog->installEventFilter(new KeptInSight(dialog));
}

}  // namespace tessaly::desktop::gui
