#include "integration/qt_image_handler.h"

#include <QSize>
#include <cstdint>
#include <span>

#include "integration/desktop_picture.h"

namespace tessaly::integration {
namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
          static_cast<std::size_t>(bytes.size())};
}

}  // namespace

bool QtOs2IconHandler::canRead(QIODevice* device) {
  if (device == nullptr) return false;
  return startsAsOs2Icon(bytesOf(device->peek(static_cast<int>(kOs2IconSignatureBytes))));
}

bool QtOs2IconHandler::canRead() const {
  if (loaded_) return !members_.empty();
  if (!canRead(device())) return false;
  setFormat(kQtOs2IconFormat);
  return true;
}

bool QtOs2IconHandler::read(QImage* image) {
  if (!load() || current_ < 0 || static_cast<std::size_t>(current_) >= members_.size()) {
    return false;
  }
  auto decoded = decodeOs2IconMember(bytesOf(file_), members_[static_cast<std::size_t>(current_)]);
  if (!decoded) return false;
  QImage picture(decoded->width, decoded->height, QImage::Format_ARGB32);
  if (picture.isNull()) return false;
  for (int y = 0; y < decoded->height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < decoded->width; ++x) {
      const Rgba& p = decoded->at(x, y);
      row[x] = qRgba(p.red, p.green, p.blue, p.alpha);
    }
  }
  *image = picture;
  return true;
}

int QtOs2IconHandler::imageCount() const { return load() ? static_cast<int>(members_.size()) : 0; }

int QtOs2IconHandler::currentImageNumber() const { return load() ? current_ : -1; }

bool QtOs2IconHandler::jumpToImage(int imageNumber) {
  if (!load() || imageNumber < 0 || static_cast<std::size_t>(imageNumber) >= members_.size()) {
    return false;
  }
  current_ = imageNumber;
  return true;
}

bool QtOs2IconHandler::jumpToNextImage() { return jumpToImage(current_ + 1); }

bool QtOs2IconHandler::supportsOption(ImageOption option) const { return option == Size; }

QVariant QtOs2IconHandler::option(ImageOption option) const {
  if (option != Size || !load() || current_ < 0) return {};
  const Os2IconMember& m = members_[static_cast<std::size_t>(current_)];
  return QSize(m.width, m.height);
}

// Reads the whole file once and lists its members; the first image is the one a desktop shows.
bool QtOs2IconHandler::load() const {
  if (loaded_) return !members_.empty();
  loaded_ = true;
  QIODevice* in = device();
  if (in == nullptr) return false;
  file_ = in->read(static_cast<qint64>(kMaxDesktopIconFile) + 1);
  if (static_cast<std::size_t>(file_.size()) > kMaxDesktopIconFile) {
    file_.clear();
    return false;
  }
  auto members = listOs2IconMembers(bytesOf(file_));
  if (!members) return false;
  members_ = std::move(members).value();
  current_ = static_cast<int>(shownOs2IconMember(members_, kDesktopIconSide) - members_.data());
  return true;
}

}  // namespace tessaly::integration
