#pragma once
// What a drag carries in the graphical desktop, as Qt's drag data: objects of this desktop (by
// handle, valid only in the process that made the drag), or files dragged in from a Linux file
// manager (text/uri-list), each of which stands in as an icon file object for the drop. And the
// keys of the drag: Ctrl copies, Shift moves, both link, none asks for the default operation.

#include "desktop/desktop_model.h"

#include <Qt>

#include <cstdint>
#include <optional>
#include <vector>

class QMimeData;

namespace tessaly::desktop::gui {

inline constexpr char kObjectsMimeType[] = "application/x-qrxdesk-objects";

struct DraggedObject {
  std::uint32_t handle = 0;
  bool isTemplate = false;
};

struct DragPayload {
  std::vector<ObjectName> objects;
  std::vector<std::uint32_t> handles;  // the objects of this desktop (empty for files)
  bool fromFiles = false;
  bool allTemplates = false;  // every object is a template
};

// Drag data for objects of this desktop.
QMimeData* mimeDataFor(const std::vector<DraggedObject>& objects);
// What drag data carries that a drop here can take: objects made by this process, or local
// files. Nothing for anything else.
std::optional<DragPayload> payloadOf(const QMimeData* data);

DragOperation operationFor(Qt::KeyboardModifiers modifiers);
// The action Qt's drag source is told. Files dragged in are only ever copied: the file manager
// must never delete a file whose icon went into a library.
Qt::DropAction dropActionFor(DragOperation operation, bool fromFiles);

}  // namespace tessaly::desktop::gui
