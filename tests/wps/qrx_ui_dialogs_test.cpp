// The "~Library" settings page and the product information dialog, driven by their messages in
// the stand-in shell with the real module.
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"
#include "tests/support/scripted_user.h"
#include "tests/wps/qrx_ui_desk.h"
#include "wps/resources/qrx_resource_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace qrxui {
namespace {

using tessaly::pm::actOnDialog;
using tessaly::pm::describeDialog;
using tessaly::pm::DialogAction;

std::optional<tessaly::pm::ControlView> control(HWND dialog, ULONG id) {
  auto view = describeDialog(dialog);
  if (!view) return std::nullopt;
  for (const auto& c : view->controls) {
    if (c.id == id) return c;
  }
  return std::nullopt;
}

std::string fieldText(HWND page) {
  auto field = control(page, QRX_DID_LIBRARY_PATH);
  return field ? field->text : "<no field>";
}

// The "~Library" page of the folder's settings notebook, turned to.
HWND libraryPage(WPObject* folder) {
  for (const auto& page : tessaly::shell::settingsPages(folder)) {
    if (page.tab == "~Library") return tessaly::shell::turnToPage(folder, page.pageId);
  }
  return NULLHANDLE;
}

// What a person does: type into the field, then leave it.
void enterPath(HWND page, const std::string& path) {
  ASSERT_TRUE(actOnDialog(page, DialogAction::type(QRX_DID_LIBRARY_PATH, path)));
  ASSERT_TRUE(actOnDialog(page, DialogAction::focus(QRX_DID_UNDO)));
}

class QrxUiLibraryPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk();
    dir_ = testDirectory();
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    libraryA_ = makeLibrary(dir_ / "a", {drawnIconPath(101), drawnIconPath(107)});
    libraryB_ = makeLibrary(dir_ / "b", {drawnIconPath(112)});
    folder_ = openIconFolder(libraryA_);
    ASSERT_EQ(iconObjects(folder_).size(), 2u);
    page_ = libraryPage(folder_);
    ASSERT_NE(page_, NULLHANDLE);
  }
  void TearDown() override { clearDesktop(); }

  fs::path dir_, libraryA_, libraryB_;
  WPObject* folder_ = nullptr;
  HWND page_ = NULLHANDLE;
};

TEST_F(QrxUiLibraryPageTest, PageShowsTheFolderPathInAFieldOf255Characters) {
  auto field = control(page_, QRX_DID_LIBRARY_PATH);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text, libraryA_.string());
  EXPECT_EQ(field->textLimit, 255u);
}

TEST_F(QrxUiLibraryPageTest, ExistingLibraryRebindsTheFolderAndTheOldOneKeepsEveryRecord) {
  const std::vector<BYTE> oldLibrary = readFile(libraryA_);

  enterPath(page_, libraryB_.string());

  // The open contents view is refreshed at once, from the new library.
  const auto refreshed = iconObjects(folder_);
  ASSERT_EQ(refreshed.size(), 1u);
  EXPECT_EQ(tessaly::shell::iconBytesOf(refreshed[0]), drawnIcon(112));
  EXPECT_EQ(readFile(libraryA_), oldLibrary) << "no record of the old library is marked";
  tessaly::shell::closeObject(folder_);
  tessaly::shell::openView(folder_, OPEN_CONTENTS);
  const auto shown = iconObjects(folder_);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(tessaly::shell::iconBytesOf(shown[0]), drawnIcon(112));
}

TEST_F(QrxUiLibraryPageTest, MissingFileInAnExistingDirectoryIsCreatedAtTheNextOpen) {
  const fs::path fresh = dir_ / "b" / "fresh.qrx";
  // A closed folder: the path waits for the next open.
  tessaly::shell::closeObject(folder_);
  page_ = libraryPage(folder_);

  enterPath(page_, fresh.string());
  EXPECT_FALSE(fs::exists(fresh)) << "nothing is made before the folder is opened";
  tessaly::shell::closeObject(folder_);
  tessaly::shell::openView(folder_, OPEN_CONTENTS);

  const std::vector<BYTE> bytes = readFile(fresh);
  ASSERT_EQ(bytes.size(), 140u);
  EXPECT_EQ(bytes[0], 'L');
  EXPECT_EQ(bytes[1], 'I');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 10)), "Icons");
  EXPECT_TRUE(iconObjects(folder_).empty());
}

TEST_F(QrxUiLibraryPageTest, RefusedOrSamePathChangesNothingAndUndoRestoresTheField) {
  writeFile(dir_ / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
  writeFile(dir_ / "almost.qrx", {'L', 'X', 0, 1});
  const std::vector<BYTE> oldLibrary = readFile(libraryA_);
  const std::string cases[] = {
      (dir_ / "notes.txt").string(),            // a text file
      (dir_ / "almost.qrx").string(),           // starts with anything but "LI"
      (dir_ / "a").string(),                    // a directory
      (dir_ / "missing" / "new.qrx").string(),  // a directory that does not exist
      "",                                       // the field cleared
      libraryA_.string(),                       // the path the folder has
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    enterPath(page_, path);
    EXPECT_EQ(iconObjects(folder_).size(), 2u) << "the folder keeps its objects";
    EXPECT_EQ(fieldText(page_), path) << "the field keeps what was typed";
    ASSERT_TRUE(actOnDialog(page_, DialogAction::press(QRX_DID_UNDO)));
    EXPECT_EQ(fieldText(page_), libraryA_.string());
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_EQ(readFile(libraryA_), oldLibrary);
}

TEST_F(QrxUiLibraryPageTest, EnterAndEscapeKeepThePageAndHelpShowsItsPanel) {
  tessaly::pm::ScriptedUser& user = *desk().user;
  const std::size_t helpBefore = user.helpPanels().size();

  for (const DialogAction& key : {DialogAction::enter(), DialogAction::escape()}) {
    ASSERT_TRUE(actOnDialog(page_, key));
    EXPECT_TRUE(describeDialog(page_).has_value()) << "the page is still there";
  }
  ASSERT_TRUE(actOnDialog(page_, DialogAction::press(QRX_DID_HELP)));

  EXPECT_TRUE(describeDialog(page_).has_value());
  const auto help = user.helpPanels();
  ASSERT_EQ(help.size(), helpBefore + 1);
  EXPECT_EQ(help.back().panel, QRX_HELP_LIBRARY_PAGE);
  EXPECT_TRUE(help.back().found) << help.back().library;
  EXPECT_EQ(fs::path(help.back().library).filename(), "QRX.hlp");
}

TEST_F(QrxUiLibraryPageTest, NewPathSurvivesARestartOfTheShell) {
  const HOBJECT handle = tessaly::shell::handleOfObject(folder_);
  enterPath(page_, libraryB_.string());

  // No explicit save: the page saved the folder when it took the path.
  tessaly::shell::closeDesktop();
  const auto opened = tessaly::shell::openDesktop(desk().desktopDir.string());
  ASSERT_TRUE(opened) << opened.error();

  WPObject* restored = tessaly::shell::objectFromHandle(handle);
  ASSERT_NE(restored, nullptr);
  folder_ = restored;
  HWND page = libraryPage(restored);
  ASSERT_NE(page, NULLHANDLE);
  EXPECT_EQ(fieldText(page), libraryB_.string());
}

// ---- Product information ------------------------------------------------------------------

class QrxUiProductInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk();
    dir_ = testDirectory();
    folder_ = openIconFolder(makeLibrary(dir_, {drawnIconPath(101)}));
    tessaly::shell::closeObject(folder_);
  }
  void TearDown() override { clearDesktop(); }

  fs::path dir_;
  WPObject* folder_ = nullptr;
};

TEST_F(QrxUiProductInfoTest, MenuItemShowsTheDialogAndOpensNoFolderWindow) {
  tessaly::pm::ScriptedUser& user = *desk().user;
  const std::size_t shownBefore = user.dialogsShown().size();
  const std::size_t helpBefore = user.helpPanels().size();
  user.answerNextDialog({DialogAction::press(QRX_DID_HELP), DialogAction::escape()});

  tessaly::shell::selectMenuItem(folder_, QRX_MENUID_PRODUCTINFO);

  EXPECT_TRUE(tessaly::shell::openViews(folder_).empty()) << "no folder window";
  const auto shown = user.dialogsShown();
  ASSERT_EQ(shown.size(), shownBefore + 1);
  const tessaly::pm::DialogView& dialog = shown.back();
  EXPECT_EQ(dialog.id, QRX_DLG_PRODUCT_INFO);
  EXPECT_TRUE(dialog.modal);
  EXPECT_EQ(dialog.title, "Product Information");
  int pointers = 0;
  bool name = false, version = false;
  for (const auto& c : dialog.controls) {
    if (c.text.rfind("#1", 0) == 0 && c.pointer != NULLHANDLE) ++pointers;
    if (c.text == "Tessaly" && c.font == "14.Tms Rmn") name = true;
    if (c.text == "Version 1.13") version = true;
  }
  EXPECT_EQ(pointers, 4) << "the folder's class icon and the three at the foot";
  EXPECT_TRUE(name);
  EXPECT_TRUE(version);

  // Help shows its panel and leaves the dialog open: Escape, which came after it, ended it.
  const auto help = user.helpPanels();
  ASSERT_EQ(help.size(), helpBefore + 1);
  EXPECT_EQ(help.back().panel, QRX_HELP_PRODUCT_INFO);
  EXPECT_TRUE(help.back().found);
  const auto dismissed = user.dismissals();
  ASSERT_FALSE(dismissed.empty());
  EXPECT_EQ(dismissed.back().id, QRX_DLG_PRODUCT_INFO);
  EXPECT_EQ(dismissed.back().result, static_cast<ULONG>(DID_CANCEL));
}

TEST_F(QrxUiProductInfoTest, SystemMenuCloseEndsTheDialog) {
  tessaly::pm::ScriptedUser& user = *desk().user;
  const std::size_t dismissedBefore = user.dismissals().size();
  user.answerNextDialog({DialogAction::close()});

  tessaly::shell::selectMenuItem(folder_, QRX_MENUID_PRODUCTINFO);

  const auto dismissed = user.dismissals();
  ASSERT_EQ(dismissed.size(), dismissedBefore + 1);
  EXPECT_EQ(dismissed.back().id, QRX_DLG_PRODUCT_INFO);
  EXPECT_EQ(dismissed.back().result, static_cast<ULONG>(DID_CANCEL));
}

}  // namespace
}  // namespace qrxui
