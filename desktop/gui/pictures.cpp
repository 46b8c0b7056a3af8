#include "desktop/gui/pictures.h"

#include "library/picture_scaling.h"

#include <QStringDecoder>

#include <algorithm>

#include <charconv>

namespace tessaly::desktop::gui {

QImage imageOf(const Picture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
  for (int y = 0; y < picture.height; ++y) {
    auto* line = image.scanLine(y);
    for (int x = 0; x < picture.width; ++x) {
      const Rgba& pixel = picture.at(x, y);
      line[4 * x] = pixel.red;
      line[4 * x + 1] = pixel.green;
      line[4 * x + 2] = pixel.blue;
      line[4 * x + 3] = pixel.alpha;
    }
  }
  return image;
}

Picture pictureWithin(const Picture& picture, int side) {
  if (picture.width <= side && picture.height <= side) return picture;
  const int longer = std::max(picture.width, picture.height);
  const int width = std::max(1, picture.width * side / longer);
  const int height = std::max(1, picture.height * side / longer);
  return scalePicture(picture, width, height);
}

QPixmap pixmapOf(const Picture& picture, qreal devicePixelRatio) {
  QPixmap pixmap = QPixmap::fromImage(imageOf(picture));
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

QString textOf(const std::string& text) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (!utf8.hasError()) return decoded;
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString mnemonicText(const std::string& text) {
  QString shown = textOf(text);
  shown.replace('&', "&&");
  shown.replace('~', '&');
  return shown;
}

QFont presentationFont(const std::string& font, const QFont& fallback) {
  const auto dot = font.find('.');
  if (dot == std::string::npos) return fallback;
  int points = 0;
  const auto [end, error] = std::from_chars(font.data(), font.data() + dot, points);
  if (error != std::errc{} || end != font.data() + dot || points <= 0 || points > 72) {
    return fallback;
  }
  const std::string face = font.substr(dot + 1);
  QFont chosen = fallback;
  chosen.setPointSize(points);
  // The faces of the platform's own fonts, by the kind of face a Linux desktop has for each.
  if (face == "Tms Rmn" || face == "Times New Roman") {
    chosen.setFamily("Serif");
    chosen.setStyleHint(QFont::Serif);
  } else if (face == "Helv" || face == "Helvetica") {
    chosen.setFamily("Sans Serif");
    chosen.setStyleHint(QFont::SansSerif);
  } else if (face == "Courier" || face == "System Monospaced") {
    chosen.setFamily("Monospace");
    chosen.setStyleHint(QFont::Monospace);
  }
  return chosen;
}

}  // namespace tessaly::desktop::gui
