// Drops on folder windows, carrying the data a real drag carries: objects of this desktop as the
// folder windows drag them, and files as a file manager drags them (text/uri-list), with the keys
// held. The shell's drag-over answer decides whether the drop is taken.
#include "desktop/gui/folder_model.h"
#include "desktop/gui/object_drag.h"
#include "gui_fixture.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

namespace tessaly::desktop::gui::testing {
namespace {

using tessaly::desktop::testing::digestOf;

constexpr Qt::DropActions kAllActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

class GuiDropTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    star_ = scratch_.sampleIcon("star", "STAR.ICO");
    icons_ = openIconFolder("Icons", "mylib.qrx");
    ASSERT_NE(icons_, nullptr);
    ASSERT_TRUE(model([](DesktopModel& m) {
      return m.create("WPProgram", "Editor", ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
    }));
    waitForIcons(desk().windows().desktopWindow());
  }

  QPoint centreOf(FolderWindow* window, std::uint32_t handle) {
    return iconRect(window, handle).center();
  }
  // A point of the window's background, where no object stands.
  QPoint background(FolderWindow* window) {
    return window->itemView()->viewport()->rect().bottomRight() - QPoint(10, 10);
  }

  // Drags `data` over the point and drops it there when the window takes it; answers whether it
  // was taken.
  bool dropOn(FolderWindow* window, const QPoint& at, QMimeData* data,
              Qt::KeyboardModifiers keys = Qt::NoModifier) {
    std::unique_ptr<QMimeData> owned(data);
    QWidget* viewport = window->itemView()->viewport();
    QDragEnterEvent enter(at, kAllActions, data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, kAllActions, data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &move);
    if (!move.isAccepted()) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(viewport, &leave);
      return false;
    }
    QDropEvent drop(at, kAllActions, data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &drop);
    // Files dropped are never moved away from their file manager.
    if (data->hasUrls()) {
      EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
    return true;
  }

  static QMimeData* files(const std::vector<std::filesystem::path>& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data->setUrls(urls);
    return data;
  }
  QMimeData* objects(const std::vector<const char*>& titles) {
    std::vector<std::uint32_t> dragged;
    for (const char* title : titles) dragged.push_back(handleOf(title));
    return mimeDataFor(dragged);
  }

  // The digest `list` shows for an object of the desktop.
  std::string digestShown(const std::string& title) {
    auto digests =
        model([&](DesktopModel& m) { return m.digests({ObjectName::titlePath(title)}); });
    return digests.ok() ? digests.value().front() : "(none)";
  }

  std::filesystem::path star_;
  FolderWindow* icons_ = nullptr;
};

TEST_F(GuiDropTest, AProgramDroppedOnAnIconObjectTakesItsIcon) {
  const std::uint32_t disk = handleOf("Icons/disk");
  EXPECT_TRUE(dropOn(icons_, centreOf(icons_, disk), objects({"Editor"})));
  EXPECT_EQ(digestShown("Editor"), digestOf(scratch_ / "disk.ico"));
  // The desktop window shows the program's new icon without being asked.
  FolderWindow* desktop = desk().windows().desktopWindow();
  waitForIcons(desktop);
  const std::uint32_t editor = handleOf("Editor");
  EXPECT_EQ(desktop->itemModel()
                .index(desktop->itemModel().rowOf(editor), 0)
                .data(FolderModel::IconRole)
                .value<QPixmap>()
                .toImage()
                .convertToFormat(QImage::Format_RGBA8888),
            modelPicture(disk).convertToFormat(QImage::Format_RGBA8888));
}

TEST_F(GuiDropTest, WhatTheShellRefusesIsNotTaken) {
  const QPoint disk = centreOf(icons_, handleOf("Icons/disk"));
  // An icon file, or another icon object, onto an icon object: the class refuses both.
  EXPECT_FALSE(dropOn(icons_, disk, files({star_})));
  EXPECT_FALSE(dropOn(icons_, disk, objects({"Icons/folder"})));
  // Files that are not local, and objects of another process, are nothing a drop here can take.
  auto* remote = new QMimeData;
  remote->setUrls({QUrl("https://example.org/star.ico")});
  EXPECT_FALSE(dropOn(icons_, background(icons_), remote));
  auto* foreign = new QMimeData;
  foreign->setData(kObjectsMimeType, "qrxdesk 1\n5\n");
  EXPECT_FALSE(dropOn(icons_, background(icons_), foreign));
  EXPECT_EQ(libraryNames("mylib"), (std::vector<std::string>{"disk", "folder"}));
}

TEST_F(GuiDropTest, IconFilesDroppedOnAnIconFolderJoinItsLibraryAndItsWindow) {
  EXPECT_TRUE(dropOn(icons_, background(icons_), files({star_})));
  EXPECT_EQ(libraryNames("mylib"), (std::vector<std::string>{"disk", "folder", "Star"}));
  ASSERT_EQ(icons_->itemModel().rowCount(), 3);
  EXPECT_EQ(icons_->itemModel().itemAt(2)->title, "Star");
  // The new object is the one selected, and in view.
  const QModelIndex star = icons_->itemModel().index(2, 0);
  EXPECT_EQ(icons_->itemView()->currentIndex(), star);
  EXPECT_EQ(icons_->itemView()->selectionModel()->selectedRows(), QModelIndexList{star});
  waitForIcons(icons_);
  // Dropped on the folder's object in the desktop window, the same.
  FolderWindow* desktop = desk().windows().desktopWindow();
  EXPECT_TRUE(dropOn(desktop, centreOf(desktop, handleOf("Icons")), files({star_})));
  EXPECT_EQ(libraryNames("mylib").size(), 4u);
}

TEST_F(GuiDropTest, CtrlCopiesAFoldersOpenIcon) {
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("WPFolder", "Projects", ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
  }));
  const std::uint32_t folder = handleOf("Icons/folder");
  EXPECT_TRUE(dropOn(icons_, centreOf(icons_, folder), objects({"Projects"}), Qt::ControlModifier));
  // The copy operation gives a folder its second icon, the one it shows while it is open.
  EXPECT_EQ(modelPicture(handleOf("Projects"), IconKind::Open), modelPicture(folder));
  EXPECT_EQ(digestShown("Projects"), "-") << "its own icon stays as it was";
}

TEST_F(GuiDropTest, ATemplateDraggedOntoAFolderMakesANewObjectThatAsksForItsLibrary) {
  // QRX puts its template into "Tessaly" once per process; this desktop gets one of its own.
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("QRXFolder", "Icon Folder", ObjectName::objectId("<QRX_ICONS>"),
                    "TEMPLATE=YES");
  }));
  auto* data = mimeDataFor({handleOf("Tessaly/Icon Folder")});
  FolderWindow* desktop = desk().windows().desktopWindow();
  EXPECT_TRUE(dropOn(desktop, background(desktop), data));
  EXPECT_NE(handleOf("Icon Folder"), 0u);
  ASSERT_NE(notebookWindow("Icon Folder"), nullptr) << "a new Icon Folder opens its settings";
  EXPECT_NE(handleOf("Tessaly/Icon Folder"), 0u) << "the template stays";
}

}  // namespace
}  // namespace tessaly::desktop::gui::testing
