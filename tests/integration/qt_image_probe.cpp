// A Qt program reading an image as image viewers do, built for Qt 6 and for Qt 5: the test run
// points it at OS/2 icons and at os2icon's Windows icons, with the installed plug-ins. It prints
// what QImageReader offers and writes the image it reads first as a PNG.
//
//   qt_image_probe FILE [OUT.png [K]]
//
// prints "mime TYPE" (what QMimeDatabase names the file), "format F", "images N", "current K" and
// one line "K: WxH" for every image it can jump to, and writes the first image read (or image K) to
// OUT.png; exit status 0 when it was read and written, 1 otherwise.

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qt_image_probe FILE [OUT.png]\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  std::printf("mime %s\n", qPrintable(QMimeDatabase().mimeTypeForFile(path).name()));
  QImageReader reader(path);
  // What a viewer that trusts the contents over the name does (Dolphin's thumbnails, Gwenview).
  reader.setDecideFormatFromContent(true);
  QImage first = reader.read();
  std::printf("format %s\n", reader.format().constData());
  std::printf("images %d\n", reader.imageCount());
  std::printf("current %d\n", reader.currentImageNumber());
  if (first.isNull()) {
    std::fprintf(stderr, "qt_image_probe: %s\n", qPrintable(reader.errorString()));
    return 1;
  }
  const int wanted = argc > 3 ? std::atoi(argv[3]) : -1;
  QImage saved = first;
  for (int i = 0; i < reader.imageCount(); ++i) {
    if (!reader.jumpToImage(i)) break;
    const QImage image = reader.read();
    std::printf("%d: %dx%d\n", i, image.width(), image.height());
    if (i == wanted) saved = image;
  }
  if (argc > 2 && (saved.isNull() || !saved.save(QString::fromLocal8Bit(argv[2]), "PNG"))) {
    return 1;
  }
  // QImage given only the name, as most programs open a file.
  const QImage byName(path);
  std::printf("by name: %dx%d\n", byName.width(), byName.height());
  return 0;
}
