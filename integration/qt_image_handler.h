#pragma once
// The reader of OS/2 icons behind the Qt image plug-in (qt_image_plugin.cpp), built for Qt 6 and
// for Qt 5: the first image is the member a desktop shows at 32x32, with its transparency, and
// every member of the file is an image of it (imageCount, jumpToImage), in chain order. It runs
// inside other people's programs, so a damaged file is an error for that file: nothing is read
// beyond the cap, and the decoder reads nothing outside the bytes.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QVariant>
#include <vector>

#include "library/os2_icon.h"

namespace tessaly::integration {

// The format name the plug-in answers to.
inline constexpr const char* kQtOs2IconFormat = "os2ico";

class QtOs2IconHandler : public QImageIOHandler {
 public:
  // Whether the device's next bytes start as an OS/2 icon (it is only peeked at).
  static bool canRead(QIODevice* device);

  bool canRead() const override;
  bool read(QImage* image) override;
  int imageCount() const override;
  int currentImageNumber() const override;
  bool jumpToImage(int imageNumber) override;
  bool jumpToNextImage() override;
  bool supportsOption(ImageOption option) const override;
  QVariant option(ImageOption option) const override;

 private:
  bool load() const;

  mutable bool loaded_ = false;
  mutable QByteArray file_;
  mutable std::vector<Os2IconMember> members_;
  mutable int current_ = -1;
};

}  // namespace tessaly::integration
