#include "desktop/gui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tessaly::desktop::gui {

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
}

}  // namespace tessaly::desktop::gui
