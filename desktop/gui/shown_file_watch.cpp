#include "desktop/gui/shown_file_watch.h"

#include "desktop/gui/model_gateway.h"

#include <QFileInfo>

namespace tessaly::desktop::gui {
namespace {

constexpr int kSettleMilliseconds = 150;

}  // namespace

ShownFileWatch::ShownFileWatch(ModelGateway& gateway, std::uint32_t folder, QObject* parent)
    : QObject(parent), gateway_(gateway), folder_(folder) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMilliseconds);
  connect(&settle_, &QTimer::timeout, this, &ShownFileWatch::changed);
  // A file replaced whole (as glyphbox saves) leaves the watch on the old one: its directory is
  // watched too.
  connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
  update();
}

void ShownFileWatch::update() {
  auto shown = gateway_.call(
      [this](DesktopModel& model) { return model.shownFile(ObjectName::ofHandle(folder_)); });
  const QString path =
      shown.ok() && shown.value() ? QString::fromStdString(*shown.value()) : QString();
  if (path == path_ && (path.isEmpty() || watcher_.files().contains(path))) return;
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  path_ = path;
  if (path_.isEmpty()) return;
  const QFileInfo file(path_);
  watcher_.addPath(file.absolutePath());
  if (file.exists()) watcher_.addPath(path_);
}

void ShownFileWatch::changed() {
  if (gateway_.busy()) {
    settle_.start();  // once the call that waits for the person is done
    return;
  }
  gateway_.act(
      [this](DesktopModel& model) { return model.fileChanged(ObjectName::ofHandle(folder_)); });
  update();
}

}  // namespace tessaly::desktop::gui
