// The gdk-pixbuf loader and the Qt image plug-in's reader, which run inside other people's
// programs, take any bytes fed in any pieces without reading outside them or crashing, and
// every image they give is whole.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "integration/qt_image_handler.h"

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

void loadWithGdkPixbuf(const std::uint8_t* data, std::size_t size) {
  static GdkPixbufModule module = [] {
    GdkPixbufModule m{};
    fill_vtable(&m);
    return m;
  }();
  GdkPixbuf* loaded = nullptr;
  GError* error = nullptr;
  gpointer context = module.begin_load(
      nullptr,
      [](GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer out) {
        *static_cast<GdkPixbuf**>(out) = GDK_PIXBUF(g_object_ref(pixbuf));
      },
      nullptr, &loaded, &error);
  if (context == nullptr) __builtin_trap();
  // Pieces of a size the input's first byte chooses, as a loader fed from a stream gets them.
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
  bool ok = true;
  for (std::size_t at = 0; ok && at < size; at += piece) {
    ok = module.load_increment(context, data + at, static_cast<guint>(std::min(piece, size - at)),
                               &error);
  }
  ok = module.stop_load(context, ok ? &error : nullptr) && ok;
  if (ok != (loaded != nullptr) || ok == (error != nullptr)) __builtin_trap();
  if (error != nullptr) g_error_free(error);
  if (loaded != nullptr) {
    // Every byte of the picture was written: reading them all is checked by the sanitizer.
    unsigned sum = 0;
    const guchar* pixels = gdk_pixbuf_get_pixels(loaded);
    for (gsize i = 0; i < gdk_pixbuf_get_byte_length(loaded); ++i) sum += pixels[i];
    if (sum == 0xFFFFFFFFu) __builtin_trap();
    g_object_unref(loaded);
  }
}

void readWithQt(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  tessaly::integration::QtOs2IconHandler handler;
  handler.setDevice(&buffer);
  handler.canRead();
  const int count = handler.imageCount();
  for (int k = -1; k <= count; ++k) {
    if (k >= 0 && handler.jumpToImage(k) != (k < count)) __builtin_trap();
    QImage image;
    if (handler.read(&image) && (image.isNull() || image.width() < 1)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loadWithGdkPixbuf(data, size);
  readWithQt(data, size);
  return 0;
}
