// The desktop model's drag and drop: what a target answers while objects are dragged over it, and
// what their drop does. The one rule of the model's own is the shell's for templates: dragged with
// the default operation onto a folder, they stay where they are and make a new object each there.
#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "desktop/quoted_words.h"
#include "platform/drg.h"

#include <algorithm>

namespace tessaly::desktop {
namespace {

USHORT operationCode(DragOperation how) {
  switch (how) {
    case DragOperation::Copy: return DO_COPY;
    case DragOperation::Move: return DO_MOVE;
    case DragOperation::Link: return DO_LINK;
    case DragOperation::Default: break;
  }
  return DO_DEFAULT;
}

bool makesFromTemplates(const std::vector<WPObject*>& objects, WPObject* target,
                        DragOperation how) {
  return how == DragOperation::Default && isFolder(target) && !objects.empty() &&
         std::all_of(objects.begin(), objects.end(),
                     [](WPObject* obj) { return (_wpQueryStyle(obj) & OBJSTYLE_TEMPLATE) != 0; });
}

}  // namespace

bool DragReply::dropAllowed() const { return (value & 0xFFFF) == DOR_DROP; }

Result<DragReply> DesktopModel::drag(const std::vector<ObjectName>& objects,
                                     const ObjectName& target, DragOperation how) {
  Parts& p = *parts_;
  // Asked over and over while the person drags: a question that changes nothing.
  return p.query<Result<DragReply>>([&]() -> Result<DragReply> {
    Result<std::vector<WPObject*>> dragged = p.names.resolveAll(objects);
    if (!dragged) return failure(dragged.error());
    Result<WPObject*> over = p.names.resolve(target);
    if (!over) return failure(over.error());
    if (makesFromTemplates(dragged.value(), over.value(), how))
      return DragReply{static_cast<std::uint32_t>(LONGFROMMR(MRFROM2SHORT(DOR_DROP, DO_COPY)))};
    const MRESULT reply = shell::dragOver(dragged.value(), over.value(), operationCode(how));
    return DragReply{static_cast<std::uint32_t>(LONGFROMMR(reply))};
  });
}

Status DesktopModel::drop(const std::vector<ObjectName>& objects, const ObjectName& target,
                          DragOperation how) {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status {
    Result<std::vector<WPObject*>> dropped = p.names.resolveAll(objects);
    if (!dropped) return failure(dropped.error());
    Result<WPObject*> on = p.names.resolve(target);
    if (!on) return failure(on.error());
    if (makesFromTemplates(dropped.value(), on.value(), how)) {
      for (WPObject* templateObject : dropped.value()) {
        if (shell::createFromTemplate(templateObject, on.value()) == nullptr)
          return failure(quoted(titleOf(templateObject)) + " made no object");
      }
      return Done{};
    }
    if (!shell::drop(dropped.value(), on.value(), operationCode(how))) {
      p.user.tell(notices::Message{"drop refused by " + target.spelling()});
    }
    return Done{};
  });
}

}  // namespace tessaly::desktop
