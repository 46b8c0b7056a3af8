// Folder windows: what they show, the popup menus and what every item of them does, renaming,
// deleting and opening with the keys, and a large folder that fetches only what it shows.
#include "desktop/gui/folder_chooser.h"
#include "desktop/gui/folder_model.h"
#include "desktop/gui/help_window.h"
#include "desktop/gui/icon_delegate.h"
#include "gui_fixture.h"
#include "library/os2_icon_encoder.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <fstream>

namespace tessaly::desktop::gui::testing {
namespace {

namespace fs = std::filesystem;
using tessaly::desktop::testing::readFile;
using tessaly::desktop::testing::runGlyphbox;

// Every pixel of the icon where the view painted it: opaque pixels exactly, transparent ones
// showing the view's background.
void expectIconPainted(const QImage& view, const QRect& at, const QImage& icon, QColor background) {
  ASSERT_EQ(at.size(), icon.size());
  int differing = 0;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QColor expected = qAlpha(icon.pixel(x, y)) == 255 ? icon.pixelColor(x, y) : background;
      if (qAlpha(icon.pixel(x, y)) != 0 && qAlpha(icon.pixel(x, y)) != 255) continue;
      if (view.pixelColor(at.x() + x, at.y() + y).rgb() != expected.rgb()) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels of the icon at " << at.x() << "," << at.y();
}

TEST_F(GuiTest, AnIconFolderShowsEveryIconAtItsRealPixelsOverTheWindow) {
  FolderWindow* window = openIconFolder("Icons", "mylib.qrx");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Icons - Icon View");
  ASSERT_EQ(window->itemModel().rowCount(), 2);
  const QImage view = painted(window);
  const QColor background = window->itemView()->viewport()->palette().color(QPalette::Base);
  for (const char* title : {"disk", "folder"}) {
    const std::uint32_t handle = handleOf(std::string("Icons/") + title);
    const QImage icon = modelPicture(handle);
    ASSERT_FALSE(icon.isNull()) << title;
    // The sample icons have transparent pixels: they must show the window, not black.
    EXPECT_TRUE(icon.hasAlphaChannel());
    expectIconPainted(view, iconRect(window, handle), icon, background);
  }
  // The Icon Folder itself, on the desktop, shows the class icon of QRX.
  FolderWindow* desktop = desk().windows().desktopWindow();
  waitForIcons(desktop);
  const std::uint32_t folder = handleOf("Icons");
  expectIconPainted(painted(desktop), iconRect(desktop, folder), modelPicture(folder), background);
}

// A true-colour icon of one member, side x side, drawn in blocks of `block` pixels, each block a
// colour of its own.
void writeBlockIcon(const fs::path& file, int side, int block) {
  Os2IconDrawing member;
  member.width = member.height = side;
  member.bitsPerPixel = 24;
  member.hotspotX = member.hotspotY = side / 2;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      member.colours.push_back({static_cast<std::uint8_t>(8 * (x / block)),
                                static_cast<std::uint8_t>(8 * (y / block)), 128, 255});
    }
  }
  const auto bytes = encodeOs2Icon(std::span<const Os2IconDrawing>(&member, 1));
  ASSERT_TRUE(bytes.ok());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.value().data()),
             static_cast<std::streamsize>(bytes.value().size()));
}

TEST_F(GuiTest, LargeIconsAreScaledDownToTheCellAndNeverCoverTheirTitles) {
  writeBlockIcon(scratch_ / "big64.ico", 64, 2);
  writeBlockIcon(scratch_ / "big80.ico", 80, 5);
  writeBlockIcon(scratch_ / "big40.ico", 40, 4);
  ASSERT_EQ(
      runGlyphbox(scratch_, {"large", "big64.ico", "big80.ico", "big40.ico", "disk.ico"}).status,
      0);
  FolderWindow* window = openIconFolder("Large", "large.qrx");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->itemModel().rowCount(), 4);
  const QImage view = painted(window);
  for (const char* title : {"big64", "big80", "big40", "disk"}) {
    const std::uint32_t handle = handleOf(std::string("Large/") + title);
    const QModelIndex index = window->itemModel().index(window->itemModel().rowOf(handle), 0);
    const QRect cell = window->itemView()->visualRect(index);
    const QRect icon = iconRect(window, handle);
    const QRect text = IconDelegate::titleRect(cell, window->itemView()->fontMetrics(),
                                               IconDelegate::Layout::Icons);
    EXPECT_LE(icon.width(), 32) << title;
    EXPECT_LE(icon.height(), 32) << title;
    EXPECT_TRUE(cell.contains(icon)) << title << " leaves its cell";
    EXPECT_FALSE(icon.intersects(text)) << title << " covers its title";
  }
  // Halved exactly: every 2 by 2 block of the 64-pixel icon is one pixel of its own colour.
  const QRect big = iconRect(window, handleOf("Large/big64"));
  ASSERT_EQ(big.size(), QSize(32, 32));
  int differing = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (view.pixelColor(big.x() + x, big.y() + y) != QColor(8 * x, 8 * y, 128)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "the 64-pixel icon is not halved crisply";
  // A 32 by 32 icon keeps its real pixels.
  const std::uint32_t disk = handleOf("Large/disk");
  expectIconPainted(view, iconRect(window, disk), modelPicture(disk),
                    window->itemView()->viewport()->palette().color(QPalette::Base));
}

TEST_F(GuiTest, MenusShowWhatTheShellAndQrxBuildAndNothingThatDoesNothing) {
  openIconFolder("Icons", "mylib.qrx");
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("WPProgram", "Editor", ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
  }));
  const struct {
    const char* object;
    QStringList items;
  } cases[] = {
      // A folder makes new objects from the desktop's templates. (An Icon Folder's order is its
      // library's: it neither sorts nor arranges.)
      {"Icons",
       {"Open", "Settings", "Icon view", "Tree view", "Details view", "Create new", "Icon Folder",
        "Folder", "Program", "Refresh now", "Help", "Product information", "General help",
        "Create another...", "Copy...", "Move...", "Create shadow...", "Delete..."}},
      // An icon object never leaves its folder: no Copy... or Move...
      {"Icons/disk",
       {"Open", "Icon Editor", "Settings", "Help", "General help", "Delete...", "Extract..."}},
      {"Editor",
       {"Open", "Settings", "Help", "General help", "Create another...", "Copy...", "Move...",
        "Create shadow...", "Delete..."}},
  };
  for (const auto& expected : cases) {
    const QStringList shown = menuTexts(handleOf(expected.object));
    EXPECT_EQ(shown, expected.items) << expected.object << ": " << shown.join(", ").toStdString();
  }
  // The desktop is never deleted, and no folder can take it: no Delete..., Copy..., Move...
  EXPECT_EQ(menuTexts(desk().windows().desktopWindow()->folder()),
            (QStringList{"Open", "Settings", "Icon view", "Tree view", "Details view", "Create new",
                         "Icon Folder", "Folder", "Program", "Refresh now", "Help", "General help",
                         "Sort", "Arrange"}));
}

// What a file manager offers: a new folder or program from the desktop's templates, where the
// menu was asked for, and the folder's objects sorted by title or arranged by kind.
TEST_F(GuiTest, NewObjectsFromTemplatesAndSortAndArrangeFromTheFoldersMenu) {
  const std::uint32_t desktop = desk().windows().desktopWindow()->folder();
  chooseMenuItem(desktop, "Program");
  chooseMenuItem(desktop, "Folder");
  const auto titles = [this] {
    QStringList shown;
    FolderModel& folder = desk().windows().desktopWindow()->itemModel();
    for (int row = 0; row < folder.rowCount(); ++row)
      shown << folder.index(row, 0).data().toString();
    return shown;
  };
  EXPECT_EQ(titles(), (QStringList{"Tessaly", "Templates", "Program", "Folder"}));
  EXPECT_NE(handleOf("Templates/Program"), 0u) << "the template stays";
  chooseMenuItem(desktop, "Sort");
  EXPECT_EQ(titles(), (QStringList{"Folder", "Program", "Templates", "Tessaly"}));
  chooseMenuItem(desktop, "Arrange");
  EXPECT_EQ(titles(), (QStringList{"Folder", "Templates", "Tessaly", "Program"}));
}

// An object the menu makes in a folder is selected and scrolled into view, as a dropped one is:
// in a long folder it comes at the end, out of sight.
TEST_F(GuiTest, AnObjectTheMenuMakesIsSelectedAndShown) {
  const ObjectName desktop = ObjectName::objectId("<WP_DESKTOP>");
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(model([&](DesktopModel& m) {
      return m.create("WPProgram", "Program " + std::to_string(i), desktop, std::nullopt);
    }));
  }
  FolderWindow* window = desk().windows().desktopWindow();
  window->resize(320, 240);
  QAbstractItemView* view = window->itemView();
  ASSERT_TRUE(waitUntil([&] { return view->verticalScrollBar()->maximum() > 0; }));
  view->scrollToTop();
  chooseMenuItem(window->folder(), "Folder");
  const std::uint32_t made = handleOf("Folder");
  ASSERT_NE(made, 0u);
  const QModelIndex index = window->itemModel().index(window->itemModel().rowOf(made), 0);
  EXPECT_TRUE(waitUntil([&] {
    return view->selectionModel()->isSelected(index) &&
           view->viewport()->rect().contains(view->visualRect(index));
  })) << "the new object is not shown";
}

TEST_F(GuiTest, OpenItemsOpenViewsAndClosingAWindowClosesItsView) {
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("WPFolder", "Projects", ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
  }));
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("WPFolder", "Old", ObjectName::titlePath("Projects"), std::nullopt);
  }));
  const std::uint32_t projects = handleOf("Projects");
  chooseMenuItem(projects, "Details view");
  FolderWindow* details = folderWindow("Projects");
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->windowTitle(), "Projects - Details View");
  EXPECT_EQ(details->itemModel().rowCount(), 1);
  details->close();
  EXPECT_EQ(folderWindow("Projects"), nullptr);
  auto views = model([](DesktopModel& m) { return m.openViews(); });
  for (const OpenViewOf& view : views.value()) EXPECT_NE(view.object, projects);

  // The tree's top is the folder itself, whatever its title holds.
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.rename(ObjectName::titlePath("Projects"), "Projects - 2024");
  }));
  chooseMenuItem(projects, "Tree view");
  FolderWindow* tree = folderWindow("Projects - 2024");
  ASSERT_NE(tree, nullptr);
  auto* folders = qobject_cast<QTreeView*>(tree->itemView());
  ASSERT_NE(folders, nullptr);
  const QModelIndex root = folders->model()->index(0, 0);
  EXPECT_EQ(root.data().toString(), "Projects - 2024");
  EXPECT_EQ(folders->model()->index(0, 0, root).data().toString(), "Old");
  tree->close();
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.rename(ObjectName::titlePath("Projects - 2024"), "Projects");
  }));

  chooseMenuItem(projects, "Settings");
  EXPECT_NE(notebookWindow("Projects"), nullptr);
  chooseMenuItem(projects, "Icon view");
  ASSERT_NE(folderWindow("Projects"), nullptr);
  EXPECT_EQ(folderWindow("Projects")->windowTitle(), "Projects - Icon View");
  chooseMenuItem(projects, "Refresh now");
  EXPECT_EQ(folderWindow("Projects")->itemModel().rowCount(), 1);

  // An Icon Folder empties itself when its window closes, and fills itself again.
  FolderWindow* icons = openIconFolder("Icons", "mylib.qrx");
  ASSERT_EQ(icons->itemModel().rowCount(), 2);
  icons->close();
  auto listed = model([](DesktopModel& m) { return m.list(ObjectName::titlePath("Icons")); });
  EXPECT_TRUE(listed.value().empty());
  QAbstractItemView* desktop = desk().windows().desktopWindow()->itemView();
  desktop->setCurrentIndex(desktop->model()->index(
      desk().windows().desktopWindow()->itemModel().rowOf(handleOf("Icons")), 0));
  QTest::keyClick(desktop, Qt::Key_Return);
  ASSERT_NE(folderWindow("Icons"), nullptr);
  EXPECT_EQ(folderWindow("Icons")->itemModel().rowCount(), 2);
  // An Icon Folder shows only its icon view: the other views say so instead of doing nothing.
  for (const char* item : {"Tree view", "Details view"}) {
    desk().status().setActingWindow(folderWindow("Icons"));
    chooseMenuItem(handleOf("Icons"), item);
    EXPECT_EQ(folderWindow("Icons")->statusBar()->currentMessage(),
              QString("\"Icons\" has no %1 to open").arg(QString(item).toLower()));
  }
}

// glyphbox changes the library of an open Icon Folder: the window shows the change by itself.
// Folder windows cascade below the desktop window, each wholly on the screen, however many.
TEST_F(GuiTest, FolderWindowsCascadeWithinTheScreen) {
  const QRect screen = desk().windows().desktopWindow()->screen()->availableGeometry();
  for (int i = 0; i < 9; ++i) {
    const std::string title = "Folder " + std::to_string(i);
    ASSERT_TRUE(model([&](DesktopModel& m) {
      return m.create("WPFolder", title, ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
    }));
    ASSERT_TRUE(model(
        [&](DesktopModel& m) { return m.open(ObjectName::titlePath(title), kViewContents); }));
    FolderWindow* window = folderWindow(title);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << title << " stands at " << window->frameGeometry().x() << ","
        << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
        << window->frameGeometry().height() << ", off the screen";
  }
}

// A view that is open already comes to the front when it is opened again, from the desktop or from
// the object's Open cascade.
TEST_F(GuiTest, OpeningAnOpenViewAgainBringsItsWindowToTheFront) {
  FolderWindow* icons = openIconFolder("Icons", "mylib.qrx");
  ASSERT_NE(icons, nullptr);
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("WPFolder", "Projects", ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
  }));
  const std::uint32_t projects = handleOf("Projects");
  chooseMenuItem(projects, "Icon view");
  FolderWindow* shown = folderWindow("Projects");
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(waitUntil([shown] { return QApplication::activeWindow() == shown; }));

  desk().windows().desktopWindow()->openObject(handleOf("Icons"));
  EXPECT_TRUE(waitUntil([icons] { return QApplication::activeWindow() == icons; }));
  chooseMenuItem(projects, "Icon view");
  EXPECT_TRUE(waitUntil([shown] { return QApplication::activeWindow() == shown; }));
  EXPECT_EQ(desk().windows().viewWindows().size(), 3u) << "no second window of a view";
}

TEST_F(GuiTest, AnOpenIconFolderShowsWhatAnotherProgramDidToItsLibrary) {
  FolderWindow* window = openIconFolder("Icons", "mylib.qrx");
  ASSERT_NE(window, nullptr);
  scratch_.sampleIcon("star", "star.ico");
  ASSERT_EQ(runGlyphbox(scratch_, {"mylib", "star.ico"}).status, 0);
  EXPECT_TRUE(waitUntil([window] { return window->itemModel().rowCount() == 3; }))
      << window->itemModel().rowCount() << " objects shown";
}

TEST_F(GuiTest, HelpItemsShowTheirPanelsInTheHelpWindow) {
  openIconFolder("Icons", "mylib.qrx");
  chooseMenuItem(handleOf("Icons"), "General help");
  ASSERT_NE(desk().dialogs().helpWindow(), nullptr);
  EXPECT_TRUE(desk().dialogs().helpWindow()->isVisible());
  EXPECT_EQ(desk().dialogs().helpWindow()->windowTitle(), "Help - Icon Folder");
  EXPECT_TRUE(desk().dialogs().helpWindow()->panelText().contains("Choosing the library"));
}

TEST_F(GuiTest, F2RenamesInPlaceAndAnIconFoldersLibraryTakesTheName) {
  openIconFolder("Icons", "mylib.qrx");
  FolderWindow* desktop = desk().windows().desktopWindow();
  QAbstractItemView* view = desktop->itemView();
  view->setCurrentIndex(view->model()->index(desktop->itemModel().rowOf(handleOf("Icons")), 0));
  QTest::keyClick(view, Qt::Key_F2);
  auto* editor = view->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The text being edited stands where the title stood: its first line, centred under the icon.
  const QRect title = IconDelegate::titleRect(view->visualRect(view->currentIndex()),
                                              view->fontMetrics(), IconDelegate::Layout::Icons);
  EXPECT_EQ(editor->geometry(),
            QRect(title.topLeft(), QSize(title.width(), view->fontMetrics().lineSpacing())));
  EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_FALSE(editor->hasFrame());
  editor->selectAll();
  QTest::keyClicks(editor, "Sample icons");
  QTest::keyClick(editor, Qt::Key_Return);
  // The editor hands its text over once the key is handled.
  EXPECT_TRUE(waitUntil([this] { return handleOf("Sample icons") != 0; }));
  EXPECT_NE(folderWindow("Sample icons"), nullptr) << "the folder's window took its new title";
  // The library's own name (bytes 10 on in its header) follows the folder's title.
  EXPECT_EQ(readFile(scratch_ / "mylib.qrx").substr(10, 12), std::string("Sample icons"));
}

// Whether a title editor is open in the view.
bool renaming(QAbstractItemView* view) {
  for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return true;
  return false;
}

// A title the model keeps as it is (an object that takes no other title) gets no editor.
TEST_F(GuiTest, NoEditorOpensForATitleThatCannotChange) {
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("WPProgram", "Fixed", ObjectName::objectId("<WP_DESKTOP>"), "NORENAME=YES");
  }));
  FolderWindow* desktop = desk().windows().desktopWindow();
  QAbstractItemView* view = desktop->itemView();
  view->setCurrentIndex(view->model()->index(desktop->itemModel().rowOf(handleOf("Fixed")), 0));
  QTest::keyClick(view, Qt::Key_F2);
  EXPECT_FALSE(renaming(view));
}

// Shift+F10 pops up the current object's menu, as the desktop shell has it (Qt itself takes the
// keyboard's Menu key).
TEST_F(GuiTest, ShiftF10PopsUpTheCurrentObjectsMenu) {
  openIconFolder("Icons", "mylib.qrx");
  FolderWindow* desktop = desk().windows().desktopWindow();
  QAbstractItemView* view = desktop->itemView();
  view->setCurrentIndex(view->model()->index(desktop->itemModel().rowOf(handleOf("Icons")), 0));
  QStringList shown;
  whenShown<QMenu>([&](QMenu* menu) {
    for (QAction* action : menu->actions()) shown << action->text().remove('&');
    menu->close();
  });
  QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 2000)) << "no menu";
  EXPECT_TRUE(shown.contains("Create another...") && shown.contains("Delete..."))
      << shown.join(", ").toStdString();
}

TEST_F(GuiTest, OnlyF2OrASlowClickOnTheTitleOfTheOneSelectedObjectRenames) {
  for (const char* title : {"Projects", "Archive"}) {
    ASSERT_TRUE(model([&](DesktopModel& m) {
      return m.create("WPFolder", title, ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
    }));
  }
  FolderWindow* desktop = desk().windows().desktopWindow();
  waitForIcons(desktop);
  QAbstractItemView* view = desktop->itemView();
  QWidget* viewport = view->viewport();
  const std::uint32_t projects = handleOf("Projects");
  const QRect picture = iconRect(desktop, projects);
  const QModelIndex index = view->model()->index(desktop->itemModel().rowOf(projects), 0);
  const QPoint title(picture.center().x(), view->visualRect(index).bottom() - 12);
  ASSERT_EQ(view->indexAt(title), index) << "the title lies in the object's cell";
  // A quick hand: double clicks within 150 ms. Each click comes a pause after the one before (by
  // the events' clock too), so that it stands alone.
  const int interval = QApplication::doubleClickInterval();
  QApplication::setDoubleClickInterval(150);
  const int pause = 150 + 100;

  QTest::mouseClick(viewport, Qt::LeftButton, {}, picture.center(), pause);
  QTest::qWait(pause);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, picture.center(), pause);
  QTest::qWait(pause * 2);
  EXPECT_FALSE(renaming(view)) << "a click on the picture of a selected object renamed it";
  // Enter opens the selected object.
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_NE(folderWindow("Projects"), nullptr) << "Enter did not open the object";
  desktop->activateWindow();
  QTest::qWait(pause);

  // A click on the title of the one selected object, after a pause, renames it; Escape stops.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, title, pause);
  EXPECT_FALSE(renaming(view)) << "the rename waits for a double click to come or not";
  EXPECT_TRUE(waitUntil([&] { return renaming(view); }, pause * 3));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return !renaming(view); }));

  // After Ctrl+A a click on one title of many selects it and does not rename it.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  ASSERT_GT(view->selectionModel()->selectedIndexes().size(), 1);
  QTest::qWait(pause);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, title, pause);
  QTest::qWait(pause * 2);
  EXPECT_FALSE(renaming(view)) << "a click renamed one of many selected objects";

  // F2 renames at once.
  view->setCurrentIndex(index);
  QTest::keyClick(view, Qt::Key_F2);
  EXPECT_TRUE(renaming(view));
  QApplication::setDoubleClickInterval(interval);
}

TEST_F(GuiTest, DeleteAsksFirstAndMarksTheIconDeletedInTheLibrary) {
  FolderWindow* window = openIconFolder("Icons", "mylib.qrx");
  QAbstractItemView* view = window->itemView();
  const auto select = [&](const char* title) {
    view->setCurrentIndex(view->model()->index(window->itemModel().rowOf(handleOf(title)), 0));
  };
  for (const bool confirmed : {false, true}) {
    select("Icons/disk");
    whenShown<QMessageBox>([confirmed](QMessageBox* box) {
      EXPECT_EQ(box->text(), "Delete \"disk\"?");
      if (confirmed) {
        for (QAbstractButton* button : box->buttons())
          if (box->buttonRole(button) == QMessageBox::AcceptRole) button->click();
      } else {
        box->reject();
      }
    });
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(window->itemModel().rowCount(), confirmed ? 1 : 2);
    const std::vector<std::string> left =
        confirmed ? std::vector<std::string>{"folder"} : std::vector<std::string>{"disk", "folder"};
    EXPECT_EQ(libraryNames("mylib"), left);
  }
}

// A selection of several objects is deleted after one question for all of them; the window
// counts what is left, none too.
TEST_F(GuiTest, DeletingASelectionAsksOnceAndAnEmptyFolderCountsNone) {
  FolderWindow* window = openIconFolder("Icons", "mylib.qrx");
  const auto countShown = [window] {
    QStringList texts;
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>()) texts << label->text();
    return texts.join(" ");
  };
  EXPECT_TRUE(countShown().contains("2 objects")) << countShown().toStdString();
  QAbstractItemView* view = window->itemView();
  view->selectAll();
  int asked = 0;
  // Every question is answered, however many come.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      ++asked;
      EXPECT_EQ(box->text(), "Delete these 2 objects?");
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::AcceptRole) button->click();
    }
  });
  answer.start(20);
  QTest::keyClick(view, Qt::Key_Delete);
  answer.stop();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(libraryNames("mylib").empty());
  EXPECT_EQ(window->itemModel().rowCount(), 0);
  EXPECT_TRUE(countShown().contains("0 objects")) << countShown().toStdString();

  // A folder that is empty from the start (its library is made when it opens) says so too.
  FolderWindow* empty = openIconFolder("Empty", "empty.qrx");
  ASSERT_NE(empty, nullptr);
  QStringList texts;
  for (QLabel* label : empty->statusBar()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.join(" ").contains("0 objects")) << texts.join(" ").toStdString();
}

TEST_F(GuiTest, CopyMoveShadowAndCreateAnotherPlaceObjectsInTheChosenFolder) {
  for (const char* title : {"Projects", "Archive"}) {
    ASSERT_TRUE(model([&](DesktopModel& m) {
      return m.create("WPFolder", title, ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
    }));
  }
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("WPProgram", "Editor", ObjectName::titlePath("Projects"), std::nullopt);
  }));
  const auto chooseFolder = [](const char* folder) {
    whenShown<FolderChooser>([folder](FolderChooser* chooser) {
      const auto found = chooser->tree()->findItems(folder, Qt::MatchExactly | Qt::MatchRecursive);
      ASSERT_EQ(found.size(), 1);
      chooser->tree()->setCurrentItem(found.front());
      chooser->accept();
    });
  };
  const auto titlesIn = [&](const char* folder) {
    std::vector<std::string> titles;
    auto listed = model([&](DesktopModel& m) { return m.list(ObjectName::titlePath(folder)); });
    for (const FolderItem& item : listed.value())
      titles.push_back(item.title + "/" + item.className);
    return titles;
  };
  chooseFolder("Archive");
  chooseMenuItem(handleOf("Projects/Editor"), "Copy...");
  chooseFolder("Archive");
  chooseMenuItem(handleOf("Projects/Editor"), "Create shadow...");
  chooseFolder("Archive");
  chooseMenuItem(handleOf("Projects/Editor"), "Create another...");
  chooseFolder("Desktop");
  chooseMenuItem(handleOf("Projects/Editor"), "Move...");
  EXPECT_EQ(titlesIn("Archive"),
            (std::vector<std::string>{"Editor/WPProgram", "Editor/WPShadow", "Program/WPProgram"}));
  EXPECT_TRUE(titlesIn("Projects").empty());
  EXPECT_NE(handleOf("Editor"), 0u);
  // Cancelling the chooser changes nothing.
  whenShown<FolderChooser>([](FolderChooser* chooser) { chooser->reject(); });
  chooseMenuItem(handleOf("Editor"), "Move...");
  EXPECT_NE(handleOf("Editor"), 0u);
}

TEST_F(GuiTest, ALargeFolderFetchesTheIconsItShowsOnceEach) {
  // 400 entries of the two sample icons.
  std::vector<std::string> args = {"big"};
  for (int i = 0; i < 200; ++i) {
    for (const char* sample : {"disk", "folder"}) {
      const std::string name = std::string(sample) + std::to_string(i) + ".ico";
      fs::copy_file(scratch_ / (std::string(sample) + ".ico"), scratch_ / name);
      args.push_back(name);
    }
  }
  ASSERT_EQ(runGlyphbox(scratch_, args).status, 0);
  const auto made = model([&](DesktopModel& m) {
    return m.create("QRXFolder", "Big", ObjectName::objectId("<WP_DESKTOP>"),
                    "GLYPHBOXRARY=" + (scratch_ / "big.qrx").string());
  });
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE(
      model([](DesktopModel& m) { return m.open(ObjectName::titlePath("Big"), kViewContents); }));
  FolderWindow* window = folderWindow("Big");
  ASSERT_NE(window, nullptr);
  window->resize(640, 400);
  window->show();
  ASSERT_EQ(window->itemModel().rowCount(), 400);
  ASSERT_TRUE(waitUntil([&] {
    window->itemView()->viewport()->repaint();
    return window->itemModel().iconsFetched() > 0;
  }));
  const int firstScreen = window->itemModel().iconsFetched();
  EXPECT_LT(firstScreen, 100) << "only what the first screen shows";
  QScrollBar* bar = window->itemView()->verticalScrollBar();
  for (int step = 0; step <= 20; ++step) {
    bar->setValue(bar->maximum() * step / 20);
    window->itemView()->viewport()->repaint();
    QTest::qWait(1);
  }
  const int scrolled = window->itemModel().iconsFetched();
  EXPECT_LE(scrolled, 400);
  for (int step = 20; step >= 0; --step) {
    bar->setValue(bar->maximum() * step / 20);
    window->itemView()->viewport()->repaint();
    QTest::qWait(1);
  }
  EXPECT_EQ(window->itemModel().iconsFetched(), scrolled) << "scrolling back fetched icons again";
}

}  // namespace
}  // namespace tessaly::desktop::gui::testing
