#include "desktop/gui/icon_cache.h"

#include "desktop/gui/icon_delegate.h"
#include "desktop/gui/model_gateway.h"
#include "desktop/gui/pictures.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace tessaly::desktop::gui {

IconCache::IconCache(ModelGateway& gateway, QObject* parent) : QObject(parent), gateway_(gateway) {}

const IconCache::Icon* IconCache::find(std::uint32_t handle) {
  const auto found = icons_.constFind(handle);
  if (found == icons_.constEnd()) {
    queue(handle);
    return nullptr;
  }
  if (found->stale) queue(handle);
  return &found.value();
}

void IconCache::want(std::uint32_t handle) {
  const auto found = icons_.constFind(handle);
  if (found == icons_.constEnd() || found->stale) queue(handle);
}

void IconCache::changed(const std::set<std::uint32_t>& handles) {
  for (std::uint32_t handle : handles) {
    const auto found = icons_.find(handle);
    if (found != icons_.end()) found->stale = true;
  }
}

void IconCache::forget(std::uint32_t handle) { icons_.remove(handle); }

void IconCache::queue(std::uint32_t handle) {
  if (std::find(wanted_.begin(), wanted_.end(), handle) == wanted_.end()) wanted_.push_back(handle);
  if (fetchScheduled_) return;
  fetchScheduled_ = true;
  // One batch for everything a paint asks for.
  QTimer::singleShot(0, this, &IconCache::fetchWanted);
}

void IconCache::fetchWanted() {
  fetchScheduled_ = false;
  if (wanted_.empty() || gateway_.busy()) return;  // asked again once the model is done
  std::vector<ObjectName> names;
  names.reserve(wanted_.size());
  for (std::uint32_t handle : wanted_) names.push_back(ObjectName::ofHandle(handle));
  wanted_.clear();
  auto icons =
      gateway_.call([&](DesktopModel& model) { return model.icons(names, IconKind::Shown); });
  if (!icons.ok()) return;
  fetched_ += static_cast<int>(icons.value().size());
  const qreal ratio = qApp->devicePixelRatio();
  for (const ObjectIcon& found : icons.value()) {
    Icon icon;
    if (found.picture) {
      // The cell holds an icon of the system icon size; a larger one is scaled down to it.
      const Picture shown =
          pictureWithin(*found.picture, static_cast<int>(IconDelegate::kIconBox * ratio));
      icon.pixmap = pixmapOf(shown, ratio);
      icon.hotspot = QPoint(found.hotspotX * shown.width / found.picture->width,
                            found.hotspotY * shown.height / found.picture->height);
    }
    icons_.insert(found.handle, icon);
    emit arrived(found.handle);
  }
}

}  // namespace tessaly::desktop::gui
