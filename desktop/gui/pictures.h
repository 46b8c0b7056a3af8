#pragma once
// The model's pictures and texts as Qt shows them.

#include "library/picture.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <string>

namespace tessaly::desktop::gui {

// Every pixel as it is, transparency kept: shown at this size, one picture pixel to one screen
// pixel, an icon stays crisp.
QImage imageOf(const Picture& picture);
// The picture within side x side pixels: as it is when it fits, else scaled down with its
// proportions (by a whole factor, each block of pixels averaged, so that pixel art stays crisp).
Picture pictureWithin(const Picture& picture, int side);
// The same as a pixmap for a screen of `devicePixelRatio` device pixels per logical pixel, so
// that it is still drawn one picture pixel to one device pixel.
QPixmap pixmapOf(const Picture& picture, qreal devicePixelRatio);

// A title or name: UTF-8 when it is valid UTF-8, else the bytes of an older code page taken one
// character each.
QString textOf(const std::string& text);
// A menu item's, button's or tab's text with the shell's mnemonic marker '~' as Qt's '&'.
QString mnemonicText(const std::string& text);

// A presentation font such as "14.Tms Rmn" (points, then the face); `fallback` for "" or a
// face that is not known.
QFont presentationFont(const std::string& font, const QFont& fallback);

}  // namespace tessaly::desktop::gui
