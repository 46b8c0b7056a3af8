// The gdk-pixbuf loader of OS/2 icons and pointers: GTK programs (image viewers, file managers'
// thumbnails) get the member a desktop shows at 32x32, with its transparency. It runs inside
// other people's programs, so a damaged file is an error for that file and nothing more: the
// decoder reads nothing outside the bytes it is given, and the bytes are capped.

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "integration/desktop_picture.h"
#include "library/os2_icon.h"

namespace {

struct LoadContext {
  GdkPixbufModuleSizeFunc sizeFunction = nullptr;
  GdkPixbufModulePreparedFunc preparedFunction = nullptr;
  GdkPixbufModuleUpdatedFunc updatedFunction = nullptr;
  gpointer userData = nullptr;
  std::vector<std::uint8_t> bytes;
  bool tooLarge = false;
};

void setError(GError** error, int code, const char* text) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, code, text);
}

gpointer beginLoad(GdkPixbufModuleSizeFunc sizeFunction, GdkPixbufModulePreparedFunc prepared,
                   GdkPixbufModuleUpdatedFunc updated, gpointer userData, GError** error) {
  auto* context = new (std::nothrow) LoadContext;
  if (context == nullptr) {
    setError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory to load the icon");
    return nullptr;
  }
  context->sizeFunction = sizeFunction;
  context->preparedFunction = prepared;
  context->updatedFunction = updated;
  context->userData = userData;
  return context;
}

gboolean loadIncrement(gpointer data, const guchar* buffer, guint size, GError** error) {
  auto* context = static_cast<LoadContext*>(data);
  if (context->tooLarge ||
      size > tessaly::integration::kMaxDesktopIconFile - context->bytes.size()) {
    context->tooLarge = true;
    setError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "The file is too large for an OS/2 icon");
    return FALSE;
  }
  try {
    context->bytes.insert(context->bytes.end(), buffer, buffer + size);
  } catch (const std::bad_alloc&) {
    setError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory to load the icon");
    return FALSE;
  }
  return TRUE;
}

gboolean stopLoad(gpointer data, GError** error) {
  auto* context = static_cast<LoadContext*>(data);
  gboolean loaded = FALSE;
  if (context->tooLarge) {
    setError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "The file is too large for an OS/2 icon");
  } else if (auto picture = tessaly::integration::desktopPicture(context->bytes); !picture) {
    setError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, picture.error().c_str());
  } else {
    int width = picture->width;
    int height = picture->height;
    // The caller may ask for another size; gdk-pixbuf scales what the loader gives.
    if (context->sizeFunction != nullptr) context->sizeFunction(&width, &height, context->userData);
    GdkPixbuf* pixbuf = width == 0 || height == 0 ? nullptr
                                                  : gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8,
                                                                   picture->width, picture->height);
    if (width == 0 || height == 0) {
      // The caller only wanted the size.
      loaded = TRUE;
    } else if (pixbuf == nullptr) {
      setError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "Not enough memory to load the icon");
    } else {
      guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
      const int stride = gdk_pixbuf_get_rowstride(pixbuf);
      for (int y = 0; y < picture->height; ++y) {
        guchar* row = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < picture->width; ++x) {
          const tessaly::Rgba& p = picture->at(x, y);
          row[4 * x] = p.red;
          row[4 * x + 1] = p.green;
          row[4 * x + 2] = p.blue;
          row[4 * x + 3] = p.alpha;
        }
      }
      if (context->preparedFunction != nullptr) {
        context->preparedFunction(pixbuf, nullptr, context->userData);
      }
      if (context->updatedFunction != nullptr) {
        context->updatedFunction(pixbuf, 0, 0, picture->width, picture->height, context->userData);
      }
      g_object_unref(pixbuf);
      loaded = TRUE;
    }
  }
  delete context;
  return loaded;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->begin_load = beginLoad;
  module->stop_load = stopLoad;
  module->load_increment = loadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  // Only used where gdk-pixbuf sniffs without the shared MIME database: the four member
  // signatures, and a bitmap array whose first member is an icon or pointer of the first header
  // form. The MIME database's magic looks further.
  static GdkPixbufModulePattern signature[] = {
      {const_cast<char*>("BA(xxx"), const_cast<char*>("   zzz"), 80},
      {const_cast<char*>("CI\x1a"), nullptr, 60},
      {const_cast<char*>("IC\x1a"), nullptr, 60},
      {const_cast<char*>("CP\x1a"), nullptr, 60},
      {const_cast<char*>("PT\x1a"), nullptr, 60},
      {nullptr, nullptr, 0},
  };
  static const gchar* mimeTypes[] = {"image/x-os2-ico", "image/x-os2-graphics",
                                     "image/x-ibm-pointer", nullptr};
  static const gchar* extensions[] = {"ico", "ptr", nullptr};
  info->name = const_cast<gchar*>("os2-ico");
  info->signature = signature;
  info->description = const_cast<gchar*>("OS/2 icon");
  info->mime_types = const_cast<gchar**>(mimeTypes);
  info->extensions = const_cast<gchar**>(extensions);
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("MIT");
}

}  // extern "C"
