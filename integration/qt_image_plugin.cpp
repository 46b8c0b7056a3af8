// The Qt image format plug-in of OS/2 icons and pointers (Qt 6 and Qt 5 builds of the same
// source): what it reads and how, qt_image_handler.h.

#include <QByteArray>
#include <QIODevice>
#include <QImageIOPlugin>

#include "integration/qt_image_handler.h"

using tessaly::integration::kQtOs2IconFormat;
using tessaly::integration::QtOs2IconHandler;

class Os2IconPlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "os2icon.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
    if (format == kQtOs2IconFormat) return CanRead;
    if (!format.isEmpty() || device == nullptr || !device->isOpen() || !device->isReadable()) {
      return {};
    }
    return QtOs2IconHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
  }

  QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
    auto* handler = new QtOs2IconHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray(kQtOs2IconFormat) : format);
    return handler;
  }
};

#include "qt_image_plugin.moc"
