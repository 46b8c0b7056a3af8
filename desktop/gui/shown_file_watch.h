#pragma once
// The file a folder window's folder shows (an Icon Folder's library), watched on disk: when a
// program outside the desktop changes it (glyphbox adds, deletes or sorts icons), the model is
// told, and the folder shows the file as it is now. The model tells the desktop's own changes
// apart, so a watch that fires for them changes nothing.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace tessaly::desktop::gui {

class ModelGateway;

class ShownFileWatch : public QObject {
  Q_OBJECT

 public:
  ShownFileWatch(ModelGateway& gateway, std::uint32_t folder, QObject* parent);

  // Asks the model again which file the folder shows: its library may be another one now.
  void update();
  const QString& path() const { return path_; }

 private:
  void changed();

  ModelGateway& gateway_;
  std::uint32_t folder_;
  QFileSystemWatcher watcher_;
  QTimer settle_;  // a program writes in several steps; the folder reads the file once after them
  QString path_;
};

}  // namespace tessaly::desktop::gui
