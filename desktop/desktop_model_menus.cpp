// The desktop model's popup menus: an object's menu as its class builds it, and choosing an item.
#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "desktop/quoted_words.h"
#include "platform/pm_resource.h"

namespace tessaly::desktop {

std::string PopupChoice::spelling() const { return id ? std::to_string(*id) : quoted(text); }

Result<std::vector<PopupItem>> DesktopModel::menu(const ObjectName& object) {
  Parts& p = *parts_;
  return p.read<Result<std::vector<PopupItem>>>([&]() -> Result<std::vector<PopupItem>> {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    std::vector<PopupItem> items;
    for (const shell::MenuEntry& entry : shell::popupMenu(obj.value())) {
      items.push_back({entry.text, entry.id, entry.depth, entry.separator, entry.cascade,
                       (entry.attribute & MIA_DISABLED) == 0, (entry.attribute & MIA_CHECKED) != 0,
                       entry.inert});
    }
    return items;
  });
}

Status DesktopModel::select(const ObjectName& object, const PopupChoice& item) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<WPObject*> obj = p.names.resolve(object);
    if (!obj) return failure(obj.error());
    for (const shell::MenuEntry& entry : shell::popupMenu(obj.value())) {
      if (entry.separator || entry.cascade) continue;
      if (item.id ? entry.id != *item.id : !sameItemText(entry.text, item.text)) continue;
      // What the object answers tells only whether it handled the item itself; a chosen item
      // that it passed on (or that does its work quietly) is no error of the user's.
      shell::selectMenuItem(obj.value(), entry.id);
      return Done{};
    }
    return failure("the menu of " + object.spelling() + " has no item " + item.spelling());
  });
}

}  // namespace tessaly::desktop
