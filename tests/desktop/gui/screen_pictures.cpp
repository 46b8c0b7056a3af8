#include "screen_pictures.h"

#include "desktop/desktop_model.h"
#include "desktop/gui/pictures.h"
#include "tests/support/host_runner.h"

namespace tessaly::desktop::gui::testing {

namespace fs = std::filesystem;
using tessaly::desktop::testing::runProgram;

QImage screenshot(const std::string& display, const fs::path& scratch) {
  const fs::path file = scratch / "screen.png";
  fs::remove(file);
  runProgram({{"/usr/bin/import", "-display", display, "-window", "root", file.string()}, scratch});
  return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGBA8888);
}

QImage shellPictureOf(const fs::path& icon, const fs::path& desk) {
  DesktopOptions options;
  options.directory = desk.string();
  options.modulePath = {QRX_MODULE_DIR};
  auto started = DesktopModel::start(options, nullptr);
  if (!started.ok()) return {};
  DesktopModel& model = *started.value();
  const std::string title = "probe " + icon.filename().string();
  if (!model.create("WPProgram", title, ObjectName::objectId("<WP_DESKTOP>"),
                    "ICONFILE=" + icon.string())) {
    return {};
  }
  auto icons = model.icons({ObjectName::titlePath(title)}, IconKind::Normal);
  if (!icons.ok() || !icons.value().front().picture) return {};
  return imageOf(*icons.value().front().picture);
}

std::vector<QPoint> findPicture(const QImage& screen, const QImage& picture, const QRect& area) {
  std::vector<QPoint> opaque;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qAlpha(picture.pixel(x, y)) == 255) opaque.emplace_back(x, y);
  std::vector<QPoint> found;
  if (opaque.empty()) return found;
  const QRect within = area.intersected(screen.rect());
  for (int top = within.top(); top + picture.height() <= within.bottom() + 1; ++top) {
    for (int left = within.left(); left + picture.width() <= within.right() + 1; ++left) {
      bool all = true;
      for (const QPoint& at : opaque) {
        if (screen.pixel(left + at.x(), top + at.y()) != picture.pixel(at.x(), at.y())) {
          all = false;
          break;
        }
      }
      if (all) found.emplace_back(left, top);
    }
  }
  return found;
}

}  // namespace tessaly::desktop::gui::testing
