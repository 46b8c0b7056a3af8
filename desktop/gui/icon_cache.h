#pragma once
// The icons of a folder window's objects as the folder shows them now. An icon is fetched from the
// model only when a view asks for it to paint, together with everything else asked for meanwhile
// in one call, and kept: scrolling back and forth asks the model for nothing more. An icon that
// changed stays shown until its new one has come.

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPoint>

#include <cstdint>
#include <set>
#include <vector>

namespace tessaly::desktop::gui {

class ModelGateway;

class IconCache : public QObject {
  Q_OBJECT

 public:
  struct Icon {
    QPixmap pixmap;  // within the system icon size; null for an object without an icon
    QPoint hotspot;  // from the icon's top left corner
    bool stale = false;
  };

  IconCache(ModelGateway& gateway, QObject* parent);

  // The object's icon as last fetched; nothing when it has not come yet. Either way an icon not
  // fetched yet, or changed since, is fetched with the next batch.
  const Icon* find(std::uint32_t handle);
  // Fetches the icon with the next batch, if it was not fetched before.
  void want(std::uint32_t handle);
  // These objects show other icons now; the ones shown stay until the new ones come.
  void changed(const std::set<std::uint32_t>& handles);
  void forget(std::uint32_t handle);
  // Fetches the icons asked for while the model was busy (or now).
  void fetchWanted();
  // How many icons were fetched from the desktop model so far.
  int fetched() const { return fetched_; }

 signals:
  void arrived(std::uint32_t handle);

 private:
  void queue(std::uint32_t handle);

  ModelGateway& gateway_;
  QHash<std::uint32_t, Icon> icons_;
  std::vector<std::uint32_t> wanted_;
  bool fetchScheduled_ = false;
  int fetched_ = 0;
};

}  // namespace tessaly::desktop::gui
