#pragma once
// Where the desktop's secondary windows stand and how they are framed: a dialog or help window
// comes up centred over the window it belongs to, moved as little as needed to stand wholly on
// that window's screen; a dialog's frame has a title, its system menu and Close, but nothing
// to minimise or maximise, and a modal dialog minimised all the same comes back at once.

#include <QPoint>

class QWidget;

namespace tessaly::desktop::gui {

// Moves `window`, sized already, over `owner`; over the middle of the screen without one.
void placeOver(QWidget* window, const QWidget* owner);

// Moves `window`, sized already, to `at` on the screen of `owner` (its frame's top left corner),
// moved and made smaller as little as needed to stand wholly on that screen.
void placeAt(QWidget* window, QPoint at, const QWidget* owner);

// Gives a dialog window the frame of a dialog, and keeps it in sight while it is modal.
void frameAsDialog(QWidget* dialog);

}  // namespace tessaly::desktop::gui
