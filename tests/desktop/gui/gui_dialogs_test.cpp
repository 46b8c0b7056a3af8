// The settings notebook's "~Library" page, the product information dialog, the file dialog of
// Extract... and the icon editor round trip, as a person at the screen uses them.
#include "desktop/gui/dialog_form.h"
#include "desktop/gui/folder_model.h"
#include "desktop/gui/help_window.h"
#include "desktop/gui/modal_dialog.h"
#include "gui_fixture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <sys/stat.h>
#include <unistd.h>

namespace tessaly::desktop::gui::testing {
namespace {

using tessaly::desktop::testing::readFile;

// Gives nullptr when the form has no such control or the control is not a push button, since
// qobject_cast takes a null pointer as well.
QPushButton* buttonOf(DialogForm* form, std::uint32_t id) {
  return qobject_cast<QPushButton*>(form->control(id));
}

TEST_F(GuiTest, TheLibraryPageTakesAPathWhenItsFieldLosesTheFocus) {
  ASSERT_TRUE(model([](DesktopModel& m) {
    return m.create("QRXFolder", "Fresh", ObjectName::objectId("<WP_DESKTOP>"), std::nullopt);
  }));
  // A folder without a library opens its settings, whatever view was asked for.
  ASSERT_TRUE(
      model([](DesktopModel& m) { return m.open(ObjectName::titlePath("Fresh"), kViewContents); }));
  NotebookWindow* notebook = notebookWindow("Fresh");
  ASSERT_NE(notebook, nullptr);
  ASSERT_EQ(notebook->tabs()->count(), 1) << "only pages with a dialog";
  EXPECT_EQ(notebook->tabs()->tabText(0), "&Library");
  DialogForm* page = notebook->page("~Library");
  ASSERT_NE(page, nullptr);
  auto* field = qobject_cast<QLineEdit*>(page->control(103));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->maxLength(), 255);
  notebook->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(notebook));

  const std::string path = (scratch_ / "mylib.qrx").string();
  field->setFocus();
  QTest::keyClicks(field, QString::fromStdString(path));
  QTest::keyClick(field, Qt::Key_Tab);  // the focus goes on to "~Undo"
  ASSERT_TRUE(
      model([](DesktopModel& m) { return m.open(ObjectName::titlePath("Fresh"), kViewContents); }));
  FolderWindow* window = folderWindow("Fresh");
  ASSERT_NE(window, nullptr) << "the folder took its library";
  EXPECT_EQ(window->itemModel().rowCount(), 2);

  // A path the folder refuses stays in the field until "~Undo" puts the folder's back.
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "/no/such/directory/x.qrx");
  QTest::mouseClick(buttonOf(page, 105), Qt::LeftButton);
  EXPECT_EQ(field->text().toStdString(), path);
  EXPECT_EQ(window->itemModel().rowCount(), 2);

  QTest::mouseClick(buttonOf(page, 106), Qt::LeftButton);
  ASSERT_NE(desk().dialogs().helpWindow(), nullptr);
  EXPECT_EQ(desk().dialogs().helpWindow()->windowTitle(), "Help - Library page");
}

TEST_F(GuiTest, TheLibraryPageSaysWhyItRefusesAPathGrowsWithItsWindowAndCompletesFileNames) {
  namespace fs = std::filesystem;
  const std::string library = (scratch_ / "mylib.qrx").string();
  fs::copy_file(scratch_ / "mylib.qrx", scratch_ / "other.qrx");
  scratch_.write("notes.txt", "not a library\n");
  fs::create_directory(scratch_ / "adir");
  ASSERT_TRUE(model([&](DesktopModel& m) {
    return m.create("QRXFolder", "Icons", ObjectName::objectId("<WP_DESKTOP>"),
                    "GLYPHBOXRARY=" + library);
  }));
  ASSERT_TRUE(
      model([](DesktopModel& m) { return m.open(ObjectName::titlePath("Icons"), kViewSettings); }));
  NotebookWindow* notebook = notebookWindow("Icons");
  ASSERT_NE(notebook, nullptr);
  notebook->show();
  notebook->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(notebook));
  auto* field = qobject_cast<QLineEdit*>(notebook->page("~Library")->control(103));
  ASSERT_NE(field, nullptr);

  // The field shows the whole path it holds, and grows with the window.
  EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->text()))
      << "the path field is narrower than its path";
  const int before = field->width();
  notebook->resize(notebook->width() + 200, notebook->height() + 100);
  EXPECT_TRUE(waitUntil([&] { return field->width() >= before + 150; }))
      << "the field kept its width in a wider window";

  // A refused path is answered in the page: what the folder keeps, and why.
  const struct {
    std::string path;
    std::string why;
  } refused[] = {
      {"/no/such/directory/x.qrx", "the directory /no/such/directory does not exist"},
      {(scratch_ / "adir").string(), (scratch_ / "adir").string() + " is a directory"},
      {(scratch_ / "notes.txt").string(),
       (scratch_ / "notes.txt").string() + " is not an icon library"},
  };
  for (const auto& c : refused) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(c.path));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(notebook->statusText().toStdString(),
              "\"Icons\" keeps its library " + library + ": " + c.why);
  }

  // File names complete from the file system; a chosen completion reaches the folder.
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QString::fromStdString((scratch_ / "oth").string()));
  QCompleter* completer = field->completer();
  ASSERT_NE(completer, nullptr) << "the path field completes no file names";
  ASSERT_TRUE(waitUntil([&] {
    return completer->popup()->isVisible() && completer->completionCount() == 1;
  })) << "no completion of "
      << (scratch_ / "oth").string();
  // Escape puts the names away, and they stay away while the directory is read again.
  QTest::keyClick(completer->popup(), Qt::Key_Escape);
  scratch_.write("new.txt", "a file that comes meanwhile\n");
  EXPECT_FALSE(waitUntil([&] { return completer->popup()->isVisible(); }, 500))
      << "the names came back after Escape";
  QTest::keyClicks(field, "e");
  ASSERT_TRUE(waitUntil([&] { return completer->popup()->isVisible(); }));
  QTest::keyClick(field, Qt::Key_Backspace);
  completer->popup()->setCurrentIndex(completer->completionModel()->index(0, 0));
  QTest::keyClick(completer->popup(), Qt::Key_Return);
  EXPECT_EQ(field->text().toStdString(), (scratch_ / "other.qrx").string());
  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_EQ(notebook->statusText(), "");
  QTest::mouseClick(buttonOf(notebook->page("~Library"), 105), Qt::LeftButton);  // Undo
  EXPECT_EQ(field->text().toStdString(), (scratch_ / "other.qrx").string())
      << "the folder did not take the completed path";
}

// A desktop that cannot be opened says why in a window: started from a file manager ("Open with"
// while another qrxdesk runs) or a menu, nobody reads its standard error.
TEST_F(GuiTest, ADesktopThatCannotBeOpenedSaysWhyInAWindow) {
  Desk second;
  DesktopOptions options;
  options.directory = (scratch_ / "desk").string();
  options.modulePath = {QRX_MODULE_DIR};
  const Status started = second.start(options);
  ASSERT_FALSE(started);
  QString said;
  whenShown<QMessageBox>([&](QMessageBox* box) {
    said = box->text() + "\n" + box->informativeText();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  second.dialogs().tellCannotStart(started.error());
  EXPECT_EQ(said.toStdString(), "The desktop cannot be opened.\nThe desktop directory " +
                                    options.directory + " is in use by another qrxdesk (process " +
                                    std::to_string(::getpid()) + ").");
}

TEST_F(GuiTest, ProductInformationIsAModalDialogBuiltFromItsTemplate) {
  openIconFolder("Icons", "mylib.qrx");
  const int windowsBefore = static_cast<int>(desk().windows().viewWindows().size());
  bool shown = false;
  whenShown<ModalDialog>([&](ModalDialog* dialog) {
    shown = true;
    EXPECT_EQ(dialog->windowTitle(), "Product Information");
    EXPECT_TRUE(dialog->isModal());
    QStringList texts;
    int icons = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->pixmap().isNull()) {
        ++icons;
        EXPECT_EQ(label->pixmap().size(), QSize(32, 32)) << "icons at their real size";
      } else {
        texts << label->text();
      }
      if (label->text() == "Tessaly") {
        EXPECT_EQ(label->font().pointSize(), 14);
      }
    }
    EXPECT_EQ(icons, 4);
    EXPECT_TRUE(texts.contains("Tessaly") && texts.contains("Version 1.13"));
    ASSERT_NE(dialog->findChild<QGroupBox*>(), nullptr);
    EXPECT_EQ(dialog->findChild<QGroupBox*>()->title(), "About");
    // "Help" shows the dialog's help panel and leaves the dialog open; Escape ends it.
    QTest::mouseClick(buttonOf(dialog->form(), 106), Qt::LeftButton);
    QTimer::singleShot(200, [this] {
      ASSERT_NE(desk().dialogs().helpWindow(), nullptr);
      EXPECT_TRUE(desk().dialogs().helpWindow()->isVisible());
      EXPECT_EQ(desk().dialogs().helpWindow()->windowTitle(), "Help - Product information");
      ASSERT_NE(desk().dialogs().modalDialog(), nullptr) << "the dialog stays";
      // Escape closes the help window first, then the dialog.
      QTest::keyClick(desk().dialogs().helpWindow(), Qt::Key_Escape);
      QTest::keyClick(desk().dialogs().modalDialog(), Qt::Key_Escape);
    });
  });
  chooseMenuItem(handleOf("Icons"), "Product information");
  EXPECT_TRUE(shown);
  EXPECT_TRUE(waitUntil([this] { return desk().dialogs().modalDialog() == nullptr; }));
  ASSERT_NE(desk().dialogs().helpWindow(), nullptr);
  EXPECT_FALSE(desk().dialogs().helpWindow()->isVisible()) << "the closed help window came back";
  EXPECT_EQ(static_cast<int>(desk().windows().viewWindows().size()), windowsBefore)
      << "no view opened";
}

// The window stands wholly on the screen, and centred over `owner` as far as the screen allows.
void expectPlacedOver(QWidget* window, QWidget* owner) {
  const QRect screen = owner->screen()->availableGeometry();
  const QRect frame = window->frameGeometry();
  EXPECT_TRUE(screen.contains(frame)) << "the window leaves the screen: " << frame.x() << ","
                                      << frame.y() << " " << frame.width() << "x" << frame.height();
  QRect wanted(QPoint(), frame.size());
  wanted.moveCenter(owner->frameGeometry().center());
  wanted.moveLeft(std::clamp(wanted.left(), screen.left(), screen.right() - wanted.width() + 1));
  wanted.moveTop(std::clamp(wanted.top(), screen.top(), screen.bottom() - wanted.height() + 1));
  EXPECT_LE((frame.topLeft() - wanted.topLeft()).manhattanLength(), 2)
      << "not over its owner: at " << frame.x() << "," << frame.y() << " instead of " << wanted.x()
      << "," << wanted.y();
}

TEST_F(GuiTest, HelpOpensOverItsOwnerOnTheScreenReflowsAndClosesWithEscape) {
  openIconFolder("Icons", "mylib.qrx");
  FolderWindow* owner = desk().windows().desktopWindow();
  const QRect screen = owner->screen()->availableGeometry();
  for (const QPoint at : {QPoint(40, 40), screen.bottomRight() - QPoint(120, 90)}) {
    owner->move(at);
    owner->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
    desk().status().setActingWindow(owner);
    chooseMenuItem(handleOf("Icons"), "General help");
    HelpWindow* help = desk().dialogs().helpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());
    expectPlacedOver(help, owner);
    // Escape closes the help window.
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible()) << "Escape left the help window open";
  }
  // The panel's lines are joined into paragraphs that take the window's width.
  const QString text = desk().dialogs().helpWindow()->panelText();
  EXPECT_TRUE(text.contains("(a .qrx file) as icon objects, one for every icon"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Choosing the library\n")) << "headings keep their own line";
  auto* browser = desk().dialogs().helpWindow()->findChild<QTextBrowser*>();
  ASSERT_NE(browser, nullptr);
  desk().dialogs().helpWindow()->show();
  desk().dialogs().helpWindow()->resize(320, 400);
  QTest::qWait(50);
  EXPECT_EQ(browser->horizontalScrollBar()->maximum(), 0) << "the text does not reflow";
}

TEST_F(GuiTest, ModalDialogsOpenOverTheirOwnerOnTheScreenAndCloseWithAButton) {
  openIconFolder("Icons", "mylib.qrx");
  FolderWindow* owner = desk().windows().desktopWindow();
  const QRect screen = owner->screen()->availableGeometry();
  owner->move(screen.bottomRight() - QPoint(150, 100));
  owner->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
  bool shown = false;
  whenShown<ModalDialog>([&](ModalDialog* dialog) {
    shown = true;
    expectPlacedOver(dialog, owner);
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // A window manager that minimises it all the same (Openbox does, and its owner with it) does
    // not take it out of sight: the desktop would wait for an answer nobody could give.
    owner->setWindowState(Qt::WindowMinimized);
    dialog->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(waitUntil([&] { return !dialog->isMinimized() && !owner->isMinimized(); }, 2000));
    // The template has no button that ends the dialog: the window adds one.
    QPushButton* close = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text().remove('&') == "Close") close = button;
    if (close == nullptr) {
      ADD_FAILURE() << "no Close button";
      QTest::keyClick(dialog, Qt::Key_Escape);
      return;
    }
    QTest::mouseClick(close, Qt::LeftButton);
  });
  chooseMenuItem(handleOf("Icons"), "Product information");
  EXPECT_TRUE(shown);
  EXPECT_TRUE(waitUntil([this] { return desk().dialogs().modalDialog() == nullptr; }));
}

TEST_F(GuiTest, AFolderOpenedJustBeforeAModalDialogShowsItsIconsWhileTheDialogWaits) {
  // As a script does it: the open and the dialog with no event processed between them.
  ASSERT_TRUE(model([&](DesktopModel& m) {
    return m.create("QRXFolder", "Icons", ObjectName::objectId("<WP_DESKTOP>"),
                    "GLYPHBOXRARY=" + (scratch_ / "mylib.qrx").string());
  }));
  ASSERT_TRUE(
      model([](DesktopModel& m) { return m.open(ObjectName::titlePath("Icons"), kViewContents); }));
  int withIcons = -1;
  whenShown<ModalDialog>([&](ModalDialog* dialog) {
    FolderWindow* window = folderWindow("Icons");
    withIcons = 0;
    for (int row = 0; window != nullptr && row < window->itemModel().rowCount(); ++row) {
      if (!window->itemModel().index(row, 0).data(FolderModel::IconRole).value<QPixmap>().isNull())
        ++withIcons;
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  chooseMenuItem(handleOf("Icons"), "Product information");
  EXPECT_EQ(withIcons, 2);
}

TEST_F(GuiTest, ExtractSavesTheIconWhereTheFileDialogSays) {
  openIconFolder("Icons", "mylib.qrx");
  const std::string target = (scratch_ / "saved.ico").string();
  bool shown = false;
  whenShown<QFileDialog>([&](QFileDialog* dialog) {
    shown = true;
    EXPECT_EQ(dialog->windowTitle(), "Save icon file as");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    const QStringList proposed = dialog->selectedFiles();
    // The proposal comes as a full path in whatever directory the dialog starts in, so only its
    // end is compared.
    EXPECT_TRUE(!proposed.isEmpty() && proposed.front().endsWith("/disk.ico"))
        << "the name QRX proposes";
    // Typed into the name field, as a person does. (selectFile() leaves the field alone once it
    // has the focus; the dialog would then ask whether to replace the proposed file, and wait.)
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    // Not an ASSERT, which would leave the handler at once with the dialog still open; the dialog
    // is rejected first so that the test can end.
    EXPECT_NE(name, nullptr) << "the file dialog's name field";
    if (name == nullptr) {
      dialog->reject();
      return;
    }
    name->setText(QString::fromStdString(target));
    // accept() is protected in QFileDialog but public in QDialog. The call through the base class
    // is virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  chooseMenuItem(handleOf("Icons/disk"), "Extract...");
  EXPECT_TRUE(shown);
  EXPECT_EQ(readFile(target), readFile(scratch_ / "disk.ico"));
}

TEST_F(GuiTest, AnIconEditedElsewhereChangesInTheWindowWithoutAClick) {
  // The "editor": a program that replaces the icon file with the star.
  const auto star = scratch_.sampleIcon("star", "star.ico");
  scratch_.write("editor.sh", "#!/bin/sh\nsleep 0.2\ncp '" + star.string() + "' \"$1\"\n");
  ::chmod((scratch_ / "editor.sh").c_str(), 0755);
  ASSERT_TRUE(model([&](DesktopModel& m) {
    return m.setProgram("iconedit.exe", (scratch_ / "editor.sh").string());
  }));
  ASSERT_TRUE(model([&](DesktopModel& m) { return m.setTmp(scratch_.path().string()); }));
  FolderWindow* window = openIconFolder("Icons", "mylib.qrx");
  ASSERT_TRUE(model([&](DesktopModel& m) {
    return m.create("WPProgram", "Probe", ObjectName::objectId("<WP_DESKTOP>"),
                    "ICONFILE=" + star.string());
  }));
  const QImage starPicture = modelPicture(handleOf("Probe"));
  ASSERT_FALSE(starPicture.isNull());

  const std::uint32_t disk = handleOf("Icons/disk");
  chooseMenuItem(disk, "Icon Editor");
  const auto shown = [&] {
    const int row = window->itemModel().rowOf(disk);
    window->itemView()->viewport()->repaint();
    return window->itemModel()
               .index(row, 0)
               .data(FolderModel::IconRole)
               .value<QPixmap>()
               .toImage()
               .convertToFormat(QImage::Format_RGBA8888) ==
           starPicture.convertToFormat(QImage::Format_RGBA8888);
  };
  EXPECT_FALSE(shown());
  EXPECT_TRUE(waitUntil(shown)) << "the edited icon shows once the editor has ended";
  EXPECT_EQ(libraryNames("mylib"), (std::vector<std::string>{"folder", "disk"}));
}

// Closing the desktop while the icon editor is open asks first: what the editor saves reaches the
// library only while the desktop runs.
TEST_F(GuiTest, ClosingTheDesktopWhileTheIconEditorIsOpenAsksFirst) {
  const auto star = scratch_.sampleIcon("star", "star.ico");
  scratch_.write("editor.sh", "#!/bin/sh\nsleep 0.5\ncp '" + star.string() + "' \"$1\"\n");
  ::chmod((scratch_ / "editor.sh").c_str(), 0755);
  ASSERT_TRUE(model([&](DesktopModel& m) {
    return m.setProgram("iconedit.exe", (scratch_ / "editor.sh").string());
  }));
  ASSERT_TRUE(model([&](DesktopModel& m) { return m.setTmp(scratch_.path().string()); }));
  openIconFolder("Icons", "mylib.qrx");
  const std::size_t before = readFile(scratch_ / "mylib.qrx").size();
  chooseMenuItem(handleOf("Icons/disk"), "Icon Editor");
  QString asked;
  whenShown<QMessageBox>([&](QMessageBox* box) {
    asked = box->text();
    QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
  });
  FolderWindow* desktop = desk().windows().desktopWindow();
  desktop->close();
  EXPECT_EQ(asked, "The icon editor is still open.");
  EXPECT_TRUE(desktop->isVisible() && !desk().quitting()) << "the desktop closed all the same";
  // The editor's icon arrives, as it does whenever the desktop still runs.
  EXPECT_TRUE(waitUntil([&] { return readFile(scratch_ / "mylib.qrx").size() > before; }))
      << "the edited icon did not reach the library";
}

}  // namespace
}  // namespace tessaly::desktop::gui::testing
