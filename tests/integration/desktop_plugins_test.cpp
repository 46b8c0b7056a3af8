// The desktop's plug-ins as built: the Qt 6 image plug-in loaded by QImageReader from its
// folder, and the gdk-pixbuf loader module opened and driven the way gdk-pixbuf drives a
// loader, on real OS/2 icons and on damaged ones. (The installed package is tried with the real
// programs by the test run.)

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND
#include <gmodule.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <string>
#include <vector>

#include "library/os2_icon.h"
#include "tests/support/test_files.h"

namespace {

using tessaly::tests::Bytes;

const char* const kRealIcons[] = {"fm2/app.ico",       "fm2/stick1.ico",   "fm2/dir.ico",
                                  "lucide/Lucide.ico", "gbmv2/gbmed2.ICO", "sysload/cpu.ico"};

tessaly::Os2IconImage shownPicture(const Bytes& file) {
  const auto members = tessaly::listOs2IconMembers(file);
  EXPECT_TRUE(members);
  return tessaly::decodeOs2IconMember(file, *tessaly::shownOs2IconMember(members.value())).value();
}

// ---- Qt 6 ----------------------------------------------------------------------------------

class QtPlugin : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QCoreApplication::addLibraryPath(QStringLiteral(TESSALY_BINARY_DIR "/integration/qt6"));
  }
};

QByteArray asQt(const Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

void expectSamePixels(const QImage& image, const tessaly::Picture& picture) {
  ASSERT_EQ(image.width(), picture.width);
  ASSERT_EQ(image.height(), picture.height);
  int different = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const QRgb q = image.pixel(x, y);
      const tessaly::Rgba& p = picture.at(x, y);
      if (qAlpha(q) != p.alpha ||
          (p.alpha != 0 && (qRed(q) != p.red || qGreen(q) != p.green || qBlue(q) != p.blue))) {
        ++different;
      }
    }
  }
  EXPECT_EQ(different, 0);
}

TEST_F(QtPlugin, ReadsTheShownMemberFirstAndOffersEveryMember) {
  for (const char* name : kRealIcons) {
    SCOPED_TRACE(name);
    const Bytes file = tessaly::tests::readBytes(tessaly::tests::realIconPath(name));
    const auto members = tessaly::listOs2IconMembers(file);
    ASSERT_TRUE(members);
    QByteArray bytes = asQt(file);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // No name to go by: the contents decide, as in a viewer reading from memory.
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("os2ico"));
    ASSERT_EQ(reader.imageCount(), static_cast<int>(members->size()));
    const QImage first = reader.read();
    ASSERT_FALSE(first.isNull()) << reader.errorString().toStdString();
    EXPECT_TRUE(first.hasAlphaChannel());
    expectSamePixels(first, shownPicture(file));
    for (std::size_t k = 0; k < members->size(); ++k) {
      ASSERT_TRUE(reader.jumpToImage(static_cast<int>(k)));
      EXPECT_EQ(reader.currentImageNumber(), static_cast<int>(k));
      const QImage member = reader.read();
      EXPECT_EQ(member.width(), (*members)[k].width);
      EXPECT_EQ(member.height(), (*members)[k].height);
    }
    EXPECT_FALSE(reader.jumpToImage(static_cast<int>(members->size())));
  }
}

TEST_F(QtPlugin, RefusesTextAndDamagedIconsWithoutHarm) {
  const Bytes file = tessaly::tests::readBytes(tessaly::tests::realIconPath("fm2/app.ico"));
  for (const std::string text : {"CI is not an icon\n", "BA(\n", "IC\x1a"}) {
    QByteArray bytes(text.data(), static_cast<int>(text.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "os2ico");
    EXPECT_TRUE(reader.read().isNull()) << text;
  }
  // Every cut of a real icon is read or refused; the sanitizer build sees that nothing is read
  // outside the bytes.
  int refused = 0;
  for (std::size_t length = 0; length < file.size(); length += 97) {
    QByteArray bytes = asQt(Bytes(file.begin(), file.begin() + static_cast<long>(length)));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "os2ico");
    if (reader.read().isNull()) ++refused;
  }
  EXPECT_GT(refused, 0);
}

// ---- gdk-pixbuf ----------------------------------------------------------------------------

struct Loaded {
  GdkPixbuf* pixbuf = nullptr;
  int askedWidth = 0;
  int askedHeight = 0;
  ~Loaded() {
    if (pixbuf != nullptr) g_object_unref(pixbuf);
  }
};

class PixbufLoader : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = g_module_open(TESSALY_BINARY_DIR "/integration/libpixbufloader-os2ico.so",
                            G_MODULE_BIND_LOCAL);
    ASSERT_NE(module_, nullptr) << g_module_error();
    gpointer fill = nullptr;
    ASSERT_TRUE(g_module_symbol(module_, "fill_vtable", &fill));
    reinterpret_cast<void (*)(GdkPixbufModule*)>(fill)(&vtable_);
    gpointer info = nullptr;
    ASSERT_TRUE(g_module_symbol(module_, "fill_info", &info));
    reinterpret_cast<void (*)(GdkPixbufFormat*)>(info)(&format_);
  }

  // Feeds the bytes in pieces of `piece`, as a GdkPixbufLoader does; the error text otherwise.
  static bool load(const Bytes& bytes, std::size_t piece, Loaded& loaded, std::string& why) {
    GError* error = nullptr;
    gpointer context = vtable_.begin_load(
        [](gint* width, gint* height, gpointer data) {
          static_cast<Loaded*>(data)->askedWidth = *width;
          static_cast<Loaded*>(data)->askedHeight = *height;
        },
        [](GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
          static_cast<Loaded*>(data)->pixbuf = GDK_PIXBUF(g_object_ref(pixbuf));
        },
        nullptr, &loaded, &error);
    bool ok = context != nullptr;
    for (std::size_t at = 0; ok && at < bytes.size(); at += piece) {
      const std::size_t n = std::min(piece, bytes.size() - at);
      ok = vtable_.load_increment(context, bytes.data() + at, static_cast<guint>(n), &error);
    }
    if (context != nullptr) ok = vtable_.stop_load(context, ok ? &error : nullptr) && ok;
    if (error != nullptr) {
      why = error->message;
      g_error_free(error);
    }
    return ok;
  }

  static GModule* module_;
  static GdkPixbufModule vtable_;
  static GdkPixbufFormat format_;
};
GModule* PixbufLoader::module_ = nullptr;
GdkPixbufModule PixbufLoader::vtable_{};
GdkPixbufFormat PixbufLoader::format_{};

TEST_F(PixbufLoader, GivesTheShownMemberWithItsTransparency) {
  EXPECT_STREQ(format_.mime_types[0], "image/x-os2-ico");
  for (const char* name : kRealIcons) {
    SCOPED_TRACE(name);
    const Bytes file = tessaly::tests::readBytes(tessaly::tests::realIconPath(name));
    const tessaly::Os2IconImage expected = shownPicture(file);
    Loaded loaded;
    std::string why;
    ASSERT_TRUE(load(file, 1000, loaded, why)) << why;
    ASSERT_NE(loaded.pixbuf, nullptr);
    EXPECT_EQ(loaded.askedWidth, expected.width);
    ASSERT_EQ(gdk_pixbuf_get_width(loaded.pixbuf), expected.width);
    ASSERT_EQ(gdk_pixbuf_get_height(loaded.pixbuf), expected.height);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(loaded.pixbuf));
    const guchar* pixels = gdk_pixbuf_get_pixels(loaded.pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(loaded.pixbuf);
    int different = 0;
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        const guchar* p = pixels + y * stride + 4 * x;
        const tessaly::Rgba& e = expected.at(x, y);
        if (p[0] != e.red || p[1] != e.green || p[2] != e.blue || p[3] != e.alpha) ++different;
      }
    }
    EXPECT_EQ(different, 0);
  }
}

TEST_F(PixbufLoader, ADamagedFileIsAnErrorForThatFile) {
  const Bytes file = tessaly::tests::readBytes(tessaly::tests::realIconPath("fm2/app.ico"));
  const std::vector<Bytes> damaged = {
      {}, Bytes{'C', 'I', ' ', 't', 'e', 'x', 't'}, Bytes(file.begin(), file.begin() + 40)};
  for (const Bytes& bytes : damaged) {
    Loaded loaded;
    std::string why;
    EXPECT_FALSE(load(bytes, 7, loaded, why));
    EXPECT_EQ(loaded.pixbuf, nullptr);
    EXPECT_NE(why.find("OS/2 icon"), std::string::npos) << why;
  }
}

}  // namespace
