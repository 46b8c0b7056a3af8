#include "desktop/gui/object_menus.h"

#include "desktop/gui/model_gateway.h"
#include "desktop/gui/pictures.h"
#include "desktop/gui/status_line.h"

#include <QMenu>

#include <vector>

namespace tessaly::desktop::gui {

std::unique_ptr<QMenu> ObjectMenus::build(std::uint32_t object, QWidget* parent) {
  const ObjectName name = ObjectName::ofHandle(object);
  auto items = gateway_.call([&](DesktopModel& model) { return model.menu(name); });
  if (!items.ok()) {
    status_.show(textOf(items.error()));
    return nullptr;
  }
  auto menu = std::make_unique<QMenu>(parent);
  std::vector<QMenu*> levels{menu.get()};
  for (const PopupItem& item : items.value()) {
    if (item.inert) continue;
    levels.resize(std::min(levels.size(), static_cast<std::size_t>(item.depth) + 1));
    QMenu* into = levels.back();
    if (item.separator) {
      into->addSeparator();  // the menu drops separators that end up first, last or doubled
    } else if (item.cascade) {
      levels.push_back(into->addMenu(mnemonicText(item.text)));
    } else {
      QAction* action = into->addAction(mnemonicText(item.text));
      action->setEnabled(item.enabled);
      if (item.checked) {
        action->setCheckable(true);
        action->setChecked(true);
      }
      const PopupChoice choice = PopupChoice::byId(item.id);
      ModelGateway* gateway = &gateway_;
      QObject::connect(action, &QAction::triggered, menu.get(), [gateway, name, choice] {
        gateway->act([&](DesktopModel& model) { return model.select(name, choice); });
      });
    }
  }
  return menu;
}

void ObjectMenus::popUp(std::uint32_t object, const QPoint& globalPos, QWidget* window) {
  std::unique_ptr<QMenu> menu = build(object, window);
  if (menu) menu->exec(globalPos);
}

}  // namespace tessaly::desktop::gui
