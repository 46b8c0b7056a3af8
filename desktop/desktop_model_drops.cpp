// The desktop model's drag and drop: what a target answers while objects are dragged over it, and
// what their drop does. Two rules are the model's own. The shell's for templates: dragged with the
// default operation onto a folder, they stay where they are and make a new object each there.
// And files from outside the desktop, which stand in as file objects only for the drop, go only
// into folders: one given an icon (dropped on an icon object) would keep nothing of it.
#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "desktop/library_path.h"
#include "desktop/quoted_words.h"
#include "library/library_format.h"
#include "platform/drg.h"

#include <algorithm>
#include <set>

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

std::uint32_t replyValue(MRESULT reply) { return static_cast<std::uint32_t>(LONGFROMMR(reply)); }

bool makesFromTemplates(const std::vector<WPObject*>& objects, WPObject* target,
                        DragOperation how) {
  return how == DragOperation::Default && isFolder(target) && !objects.empty() &&
         std::all_of(objects.begin(), objects.end(),
                     [](WPObject* obj) { return (_wpQueryStyle(obj) & OBJSTYLE_TEMPLATE) != 0; });
}

bool filesOntoAnObject(const std::vector<ObjectName>& names, WPObject* target) {
  return !isFolder(target) && std::any_of(names.begin(), names.end(), [](const ObjectName& n) {
    return n.kind == ObjectName::Kind::File;
  });
}

std::string describe(const std::vector<WPObject*>& objects) {
  if (objects.size() == 1) return quoted(titleOf(objects.front()));
  return std::to_string(objects.size()) + " objects";
}

bool holds(WPObject* folder, WPObject* obj) {
  for (WPObject* at = obj; at != nullptr; at = shell::folderOf(at))
    if (at == folder) return true;
  return false;
}

// Why the target refused the objects, as far as the model can tell from what they are.
std::string whyRefused(const std::vector<ObjectName>& names, const std::vector<WPObject*>& objects,
                       WPObject* target, DragOperation how) {
  if (filesOntoAnObject(names, target))
    return "a file from outside the desktop goes only into a folder";
  if (!isFolder(target)) return "it takes no such drop";
  if (const std::optional<std::string> library = libraryPathOf(target); library && library->empty())
    return "it has no library yet (its Library page chooses one)";
  for (WPObject* obj : objects) {
    if (holds(obj, target)) return "nothing goes into itself";
    const ULONG style = _wpQueryStyle(obj);
    const bool moving = how == DragOperation::Default || how == DragOperation::Move;
    if (moving && (style & OBJSTYLE_NOMOVE) != 0)
      return quoted(titleOf(obj)) + " cannot be moved from where it is";
    if (how == DragOperation::Copy && (style & OBJSTYLE_NOCOPY) != 0)
      return quoted(titleOf(obj)) + " cannot be copied";
    if (how == DragOperation::Link && (style & OBJSTYLE_NOLINK) != 0)
      return "no shadow of " + quoted(titleOf(obj)) + " can be made";
  }
  return "it does not take them";
}

// Why a target that sounded the alarm tone could not take the object's icon.
std::string whyIconRefused(WPObject* obj, WPObject* target) {
  const std::vector<BYTE> icon = shell::iconBytesOf(obj);
  if (icon.empty()) return "it shows no icon that can be read";
  if (icon.size() > static_cast<std::size_t>(MaxIconSize))
    return "its icon of " + std::to_string(icon.size()) + " bytes is larger than a library holds";
  if (const std::optional<std::string> library = libraryPathOf(target)) {
    if (std::optional<std::string> why = whyNotALibrary(*library)) return *why;
  }
  return "the icon could not be added to its library";
}

std::set<WPObject*> contentsOf(WPObject* folder) {
  const std::vector<WPObject*> contents = shell::folderContents(folder);
  return {contents.begin(), contents.end()};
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
      return DragReply{replyValue(MRFROM2SHORT(DOR_DROP, DO_COPY))};
    if (filesOntoAnObject(objects, over.value()))
      return DragReply{replyValue(MRFROM2SHORT(DOR_NEVERDROP, DO_UNKNOWN))};
    return DragReply{
        replyValue(shell::dragOver(dragged.value(), over.value(), operationCode(how)))};
  });
}

Result<DropResult> DesktopModel::drop(const std::vector<ObjectName>& objects,
                                      const ObjectName& target, DragOperation how) {
  Parts& p = *parts_;
  return p.command<Result<DropResult>>([&]() -> Result<DropResult> {
    Result<std::vector<WPObject*>> dropped = p.names.resolveAll(objects);
    if (!dropped) return failure(dropped.error());
    Result<WPObject*> on = p.names.resolve(target);
    if (!on) return failure(on.error());
    WPObject* folder = isFolder(on.value()) ? on.value() : shell::folderOf(on.value());
    const std::uint32_t folderHandle = folder != nullptr ? shell::handleOfObject(folder) : 0;
    const std::set<WPObject*> before = contentsOf(folder);
    const std::string onTitle = quoted(titleOf(on.value()));
    if (makesFromTemplates(dropped.value(), on.value(), how)) {
      for (WPObject* templateObject : dropped.value()) {
        if (shell::createFromTemplate(templateObject, on.value()) == nullptr)
          return failure(quoted(titleOf(templateObject)) + " made no object");
      }
    } else if (filesOntoAnObject(objects, on.value()) ||
               !DragReply{
                   replyValue(shell::dragOver(dropped.value(), on.value(), operationCode(how)))}
                    .dropAllowed()) {
      p.user.tell(notices::Message{onTitle + " did not take " + describe(dropped.value()) + ": " +
                                   whyRefused(objects, dropped.value(), on.value(), how)});
    } else {
      // One object at a time, so that an object the target cannot take is told by name.
      const std::uint32_t targetHandle = shell::handleOfObject(on.value());
      for (WPObject* obj : dropped.value()) {
        WPObject* live = shell::objectFromHandle(targetHandle);
        if (live == nullptr) break;
        const unsigned tones = p.user.tonesSounded();
        const std::uint32_t handle = shell::handleOfObject(obj);
        shell::drop({obj}, live, operationCode(how));
        // A target that sounds the tone has taken nothing of the object, which is still there.
        WPObject* refused = shell::objectFromHandle(handle);
        live = shell::objectFromHandle(targetHandle);
        if (p.user.tonesSounded() != tones && refused != nullptr && live != nullptr) {
          p.user.tell(notices::Message{onTitle + " did not take the icon of " +
                                       quoted(titleOf(refused)) + ": " +
                                       whyIconRefused(refused, live)});
        }
      }
    }
    DropResult result;
    if (WPObject* still = shell::objectFromHandle(folderHandle); still != nullptr) {
      for (WPObject* obj : shell::folderContents(still))
        if (!before.contains(obj)) result.arrived.push_back(shell::handleOfObject(obj));
    }
    return result;
  });
}

}  // namespace tessaly::desktop
