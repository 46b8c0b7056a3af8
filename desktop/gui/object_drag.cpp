#include "desktop/gui/object_drag.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QTextStream>
#include <QUrl>

namespace tessaly::desktop::gui {
namespace {

QByteArray processTag() {
  return "qrxdesk " + QByteArray::number(QCoreApplication::applicationPid());
}

}  // namespace

QMimeData* mimeDataFor(const std::vector<std::uint32_t>& objects) {
  // One line for the process, then one per object: its handle.
  QByteArray text = processTag() + "\n";
  for (std::uint32_t object : objects) text += QByteArray::number(object) + "\n";
  auto* data = new QMimeData;
  data->setData(kObjectsMimeType, text);
  return data;
}

std::optional<DragPayload> payloadOf(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  DragPayload payload;
  if (data->hasFormat(kObjectsMimeType)) {
    const QList<QByteArray> lines = data->data(kObjectsMimeType).split('\n');
    if (lines.isEmpty() || lines.front() != processTag()) return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      if (lines[i].isEmpty()) continue;
      bool number = false;
      const uint handle = lines[i].toUInt(&number);
      if (!number || handle == 0) return std::nullopt;
      payload.objects.push_back(ObjectName::ofHandle(handle));
    }
  } else if (data->hasUrls()) {
    payload.fromFiles = true;
    for (const QUrl& url : data->urls()) {
      if (!url.isLocalFile()) return std::nullopt;
      payload.objects.push_back(ObjectName::file(url.toLocalFile().toStdString()));
    }
  }
  if (payload.objects.empty()) return std::nullopt;
  return payload;
}

DragOperation operationFor(Qt::KeyboardModifiers modifiers) {
  const bool control = (modifiers & Qt::ControlModifier) != 0;
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  if (control && shift) return DragOperation::Link;
  if (control) return DragOperation::Copy;
  if (shift) return DragOperation::Move;
  return DragOperation::Default;
}

Qt::DropAction dropActionFor(DragOperation operation, bool fromFiles) {
  if (fromFiles) return Qt::CopyAction;
  switch (operation) {
    case DragOperation::Copy: return Qt::CopyAction;
    case DragOperation::Link: return Qt::LinkAction;
    case DragOperation::Move:
    case DragOperation::Default: break;
  }
  return Qt::MoveAction;
}

}  // namespace tessaly::desktop::gui
