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

struct DragPayload {
  std::vector<ObjectName> objects;
  bool fromFiles = false;
};

// Drag data for objects of this desktop, by handle.
QMimeData* mimeDataFor(const std::vector<std::uint32_t>& objects);
// What drag data carries that a drop here can take: objects made by this process, or local
// files. Nothing for anything else.
std::optional<DragPayload> payloadOf(const QMimeData* data);

DragOperation operationFor(Qt::KeyboardModifiers modifiers);
// The action Qt's drag source is told. Files dragged in are only ever copied: the file manager
// must never delete a file whose icon went into a library.
Qt::DropAction dropActionFor(DragOperation operation, bool fromFiles);

}  // namespace tessaly::desktop::gui
