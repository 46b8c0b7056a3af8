#pragma once
// Pictures on an X display, for the tests that run the graphical desktop on a real one: the
// screen as ImageMagick's `import` takes it, the picture the shell makes of an icon file, and where
// a picture's opaque pixels stand on the screen.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::desktop::gui::testing {

// The whole screen of the display (":N"), or a null image.
QImage screenshot(const std::string& display, const std::filesystem::path& scratch);

// The picture the shell shows for an icon file, made on a desktop of its own in `desk`.
QImage shellPictureOf(const std::filesystem::path& icon, const std::filesystem::path& desk);

// Every place within `area` of the screen where each opaque pixel of the picture is found
// exactly (transparent pixels may show anything); the top left corner of the picture.
std::vector<QPoint> findPicture(const QImage& screen, const QImage& picture, const QRect& area);

}  // namespace tessaly::desktop::gui::testing
