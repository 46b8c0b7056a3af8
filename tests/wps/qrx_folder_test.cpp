// The Icon Folder and its icon objects driven through the stand-in shell with the real module
// loaded, on real library files: filling, deleting, closing, renaming, drops, menus, settings
// pages, views and the setup collector.
#include "library/library_format.h"
#include "platform/drg.h"
#include "platform/pm_host.h"
#include "platform/shell_desktop.h"
#include "platform/wpfolder.h"
#include "tests/wps/qrx_core_support.h"
#include "tests/wps/qrx_ui_desk.h"
#include "wps/library_access.h"
#include "wps/qrxfold.h"
#include "wps/qrxicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>

namespace {

using namespace qrxcore;
namespace shell = tessaly::shell;

QRXFolderData* dataOfFolder(WPObject* folder) {
  static const auto* cdata = moduleExportAs<QRXFolderCClassDataStructure>("QRXFolderCClassData");
  return static_cast<QRXFolderData*>(somDataResolve(folder, cdata->instanceDataToken));
}
QRXTransIconData* dataOfIcon(WPObject* icon) {
  static const auto* cdata =
      moduleExportAs<QRXTransIconCClassDataStructure>("QRXTransIconCClassData");
  return static_cast<QRXTransIconData*>(somDataResolve(icon, cdata->instanceDataToken));
}

std::vector<std::string> titles(const std::vector<WPObject*>& objects) {
  std::vector<std::string> names;
  for (WPObject* o : objects) names.push_back(_wpQueryTitle(o));
  return names;
}

class QrxFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    qrxui::desk();
    qrxui::clearDesktop();
  }
  void TearDown() override {
    shell::setDeleteConfirmation(nullptr);
    qrxui::clearDesktop();
    // Whatever the folder did to a library, glyphbox still reads it.
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.path().extension() != ".qrx") continue;
      std::string output;
      EXPECT_EQ(runProgram({glyphboxProgram(), entry.path().string(), "-v"}, &output), 0)
          << entry.path() << "\n"
          << output;
    }
  }
  fs::path library(const std::vector<RecordContents>& records, const char* name = "lib.qrx") {
    const fs::path path = dir_ / name;
    writeFile(path, libraryBytes("Lib", records));
    return path;
  }
  TestDirectory dir_;
};

TEST_F(QrxFolder, ShowsOneObjectPerLiveRecordInFileOrderAndReadsTheLibraryOnce) {
  const fs::path path =
      library({{"Skull", skull()}, {"Gone", note(), true}, {"Note", note()}, {"Floppy", floppy()}});
  const LibraryView view = viewLibrary(path);
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  const std::vector<WPObject*> icons = qrxui::iconObjects(folder);
  ASSERT_EQ(titles(icons), (std::vector<std::string>{"Skull", "Note", "Floppy"}));
  const std::size_t recordOf[] = {0, 2, 3};
  for (std::size_t i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(i);
    const StoredRecord& record = view.records[recordOf[i]];
    EXPECT_EQ(shell::iconBytesOf(icons[i]), record.icon);
    QRXTransIconData* data = dataOfIcon(icons[i]);
    EXPECT_EQ(data->ulEntryOffset, record.offset);
    EXPECT_EQ(static_cast<WPObject*>(data->pFolder), folder);
    EXPECT_NE(data->hptrIcon, NULLHANDLE) << "the pointer builder made its icon";
    EXPECT_EQ(shell::iconPointerOf(icons[i]), data->hptrIcon);
    EXPECT_TRUE(_wpQueryStyle(icons[i]) & OBJSTYLE_NOTDEFAULTICON);
  }
  QRXFolderData* data = dataOfFolder(folder);
  EXPECT_TRUE(data->fPopulated);
  EXPECT_EQ(data->ulObjectCount, 3u);

  // A record added behind the folder's back is not read again while the folder is filled.
  IconBlock block(skull());
  PICONINFO info = block.header();
  ASSERT_TRUE(qrx::appendIcon(path.c_str(), "Later", info));
  _wpPopulate(folder, 0, nullptr, FALSE);
  EXPECT_EQ(titles(qrxui::iconObjects(folder)),
            (std::vector<std::string>{"Skull", "Note", "Floppy"}));
  EXPECT_EQ(dataOfFolder(folder)->ulObjectCount, 3u);
}

TEST_F(QrxFolder, AMissingLibraryIsCreatedUnderTheFolderTitle) {
  const fs::path path = dir_ / "new.qrx";
  WPObject* folder = qrxui::openIconFolder(path, "Fresh Icons");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(qrxui::iconObjects(folder).empty());
  EXPECT_TRUE(dataOfFolder(folder)->fPopulated);
  const LibraryView view = viewLibrary(path);
  EXPECT_EQ(fs::file_size(path), 140u);
  EXPECT_EQ(view.signature, tessaly::LibrarySignature);
  EXPECT_EQ(view.libraryName, "Fresh Icons");
}

TEST_F(QrxFolder, DeletingAnIconObjectMarksExactlyItsRecordUnlessTheUserCancels) {
  const fs::path path = library({{"Skull", skull()}, {"Note", note()}, {"Floppy", floppy()}});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  const Bytes before = readFile(path);
  std::vector<WPObject*> icons = qrxui::iconObjects(folder);
  ASSERT_EQ(icons.size(), 3u);
  const ULONG offset = dataOfIcon(icons[1])->ulEntryOffset;

  shell::setDeleteConfirmation([](WPObject*) { return false; });
  EXPECT_NE(shell::deleteObject(icons[1]), OK_DELETE);
  EXPECT_EQ(readFile(path), before) << "a cancelled deletion keeps the record";
  EXPECT_EQ(qrxui::iconObjects(folder).size(), 3u);

  shell::setDeleteConfirmation([](WPObject*) { return true; });
  EXPECT_EQ(shell::deleteObject(icons[1]), OK_DELETE);
  Bytes expected = before;
  expected[offset] = 0xFF;
  EXPECT_EQ(readFile(path), expected);
  EXPECT_EQ(titles(qrxui::iconObjects(folder)), (std::vector<std::string>{"Skull", "Floppy"}));
}

TEST_F(QrxFolder, ClosingOrDeletingTheFolderKeepsEveryRecord) {
  const fs::path path = library({{"Skull", skull()}, {"Note", note()}});
  const Bytes before = readFile(path);
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(qrxui::iconObjects(folder).size(), 2u);

  shell::closeObject(folder);
  EXPECT_TRUE(qrxui::iconObjects(folder).empty());
  EXPECT_FALSE(dataOfFolder(folder)->fPopulated);
  EXPECT_EQ(dataOfFolder(folder)->ulObjectCount, 0u);
  EXPECT_EQ(readFile(path), before);

  shell::openView(folder, OPEN_CONTENTS);
  EXPECT_EQ(titles(qrxui::iconObjects(folder)), (std::vector<std::string>{"Skull", "Note"}));

  // Closing its contents view empties the folder as well.
  for (const shell::OpenView& v : shell::openViews(folder)) {
    if (v.view == OPEN_CONTENTS) shell::closeView(folder, v.handle);
  }
  EXPECT_TRUE(qrxui::iconObjects(folder).empty());
  shell::openView(folder, OPEN_CONTENTS);
  ASSERT_EQ(qrxui::iconObjects(folder).size(), 2u);

  EXPECT_EQ(shell::deleteObject(folder), OK_DELETE);
  EXPECT_EQ(readFile(path), before);
}

TEST_F(QrxFolder, RenamingTheFolderRenamesItsLibraryOnly) {
  const fs::path path = library({{"Skull", skull()}});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  Bytes expected = readFile(path);
  ASSERT_TRUE(shell::renameObject(folder, "Renamed"));
  std::memcpy(expected.data() + 10, "Renamed", 8);
  EXPECT_EQ(readFile(path), expected);
  EXPECT_STREQ(_wpQueryTitle(folder), "Renamed");

  // A folder without a library changes no file.
  TestDirectory empty;
  const fs::path cwd = fs::current_path();
  fs::current_path(empty.path());
  const HOBJECT unbound =
      WinCreateObject("QRXFolder", "Unbound", "", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  ASSERT_NE(unbound, 0u);
  EXPECT_TRUE(shell::renameObject(shell::objectFromHandle(unbound), "Still unbound"));
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

TEST_F(QrxFolder, SetupStringAndSavedStateCarryThePath) {
  const fs::path path = library({{"Skull", skull()}});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(shell::applySetup(folder, "ICONVIEW=FLOWED"));
  EXPECT_EQ(std::string(dataOfFolder(folder)->szLibraryPath), path.string());
  const fs::path other = dir_ / "other.qrx";
  shell::applySetup(folder, "GLYPHBOXRARY=" + other.string());
  EXPECT_EQ(std::string(dataOfFolder(folder)->szLibraryPath), other.string());

  // The path is saved under the class name, key 103.
  ASSERT_TRUE(_wpSaveState(folder));
  char saved[kLibraryPathSize] = "";
  ASSERT_TRUE(_wpRestoreString(folder, const_cast<PSZ>("QRXFolder"), 103, saved, sizeof saved));
  EXPECT_EQ(std::string(saved), other.string());
}

TEST_F(QrxFolder, DroppedIconFileObjectsAreAppendedUnderTheirName) {
  const fs::path path = library({{"Skull", skull()}});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  const Bytes folderIcon = readFile(sampleIconPath("folder.ico"));
  fs::create_directory(dir_ / "drop");
  const fs::path file = dir_ / "drop" / "FOLDER.ICO";
  writeFile(file, folderIcon);
  WPObject* fileObject =
      shell::createFileObject(file.string(), shell::objectFromId("<WP_NOWHERE>"));
  ASSERT_NE(fileObject, nullptr);

  EXPECT_TRUE(shell::drop({fileObject}, folder, DO_DEFAULT));
  EXPECT_TRUE(shell::drop({fileObject}, folder, DO_DEFAULT));
  const LibraryView view = viewLibrary(path);
  EXPECT_EQ(view.recordCount, 3);
  ASSERT_EQ(liveNames(view), (std::vector<std::string>{"Skull", "Folder", "Folder"}));
  EXPECT_EQ(view.records[1].icon, folderIcon);
  const std::vector<WPObject*> icons = qrxui::iconObjects(folder);
  ASSERT_EQ(titles(icons), (std::vector<std::string>{"Skull", "Folder", "Folder"}));
  EXPECT_EQ(dataOfIcon(icons[1])->ulEntryOffset, view.records[1].offset);
  EXPECT_EQ(dataOfIcon(icons[2])->ulEntryOffset, view.records[2].offset);
  EXPECT_EQ(shell::iconBytesOf(icons[1]), folderIcon);
  EXPECT_TRUE(fs::exists(file)) << "the dropped file stays where it was";
}

// A copy drop takes an object's second icon where the shell keeps one (this shell's version is
// 20.45); other drops take its normal icon. A shadow stands for its object.
TEST_F(QrxFolder, CopyDropsTakeTheSecondIconAndShadowsStandForTheirObject) {
  const fs::path path = library({});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  WPObject* desktop = shell::objectFromId("<WP_DESKTOP>");
  WPObject* program =
      shell::objectFromHandle(WinCreateObject("WPProgram", "EDITOR.ICO", "", "<WP_DESKTOP>", 0));
  ASSERT_NE(program, nullptr);
  auto setIcon = [&](const Bytes& icon, std::optional<ULONG> index) {
    std::vector<std::uint8_t> block(sizeof(ICONINFO) + icon.size());
    auto* info = reinterpret_cast<PICONINFO>(block.data());
    info->cb = static_cast<ULONG>(block.size());
    info->fFormat = ICON_DATA;
    info->cbIconData = static_cast<ULONG>(icon.size());
    info->pIconData = block.data() + sizeof(ICONINFO);
    std::memcpy(info->pIconData, icon.data(), icon.size());
    return index ? _wpSetIconDataN(program, info, *index) : _wpSetIconData(program, info);
  };
  ASSERT_TRUE(setIcon(skull(), std::nullopt));
  ASSERT_TRUE(setIcon(note(), 1));
  WPObject* shadow = _wpCreateShadowObject(program, desktop, FALSE);
  ASSERT_NE(shadow, nullptr);

  EXPECT_TRUE(shell::drop({program}, folder, DO_COPY));
  EXPECT_TRUE(shell::drop({program}, folder, DO_MOVE));
  EXPECT_TRUE(shell::drop({shadow}, folder, DO_COPY));
  EXPECT_TRUE(shell::drop({shadow}, folder, DO_DEFAULT));
  const LibraryView view = viewLibrary(path);
  EXPECT_EQ(liveNames(view), (std::vector<std::string>{"Editor", "Editor", "Editor", "Editor"}));
  ASSERT_EQ(view.records.size(), 4u);
  EXPECT_EQ(view.records[0].icon, note());
  EXPECT_EQ(view.records[1].icon, skull());
  EXPECT_EQ(view.records[2].icon, note());
  EXPECT_EQ(view.records[3].icon, skull());
  EXPECT_NE(shell::objectFromHandle(shell::handleOfObject(program)), nullptr)
      << "only icon objects move";
}

TEST_F(QrxFolder, AnIconTooLargeToTakeSoundsTheToneAndChangesNothing) {
  const fs::path path = library({{"Skull", skull()}});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  const Bytes before = readFile(path);
  Bytes big = realIcon("fm2/dir.ico");
  big.resize(24973, 0);
  fs::create_directory(dir_ / "drop");
  const fs::path file = dir_ / "drop" / "BIG.ICO";
  writeFile(file, big);
  WPObject* fileObject =
      shell::createFileObject(file.string(), shell::objectFromId("<WP_NOWHERE>"));
  ASSERT_NE(fileObject, nullptr);
  const std::size_t beepsBefore = qrxui::desk().user->beeps().size();
  shell::drop({fileObject}, folder, DO_DEFAULT);
  const auto beeps = qrxui::desk().user->beeps();
  ASSERT_EQ(beeps.size(), beepsBefore + 1);
  EXPECT_EQ(beeps.back().frequency, 220u);
  EXPECT_EQ(beeps.back().duration, 250u);
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(qrxui::iconObjects(folder).size(), 1u);
}

TEST_F(QrxFolder, MovingAnIconObjectMovesItsIconAndCopyingDoesNot) {
  const fs::path source = library({{"Skull", skull()}, {"Note", note()}}, "source.qrx");
  const fs::path target = library({}, "target.qrx");
  WPObject* from = qrxui::openIconFolder(source, "From");
  WPObject* to = qrxui::openIconFolder(target, "To");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  std::vector<WPObject*> icons = qrxui::iconObjects(from);
  ASSERT_EQ(icons.size(), 2u);
  const Bytes sourceBefore = readFile(source);

  EXPECT_TRUE(shell::drop({icons[0]}, to, DO_COPY));
  EXPECT_EQ(readFile(source), sourceBefore) << "a copy leaves the source library alone";
  EXPECT_EQ(titles(qrxui::iconObjects(from)), (std::vector<std::string>{"Skull", "Note"}));

  EXPECT_TRUE(shell::drop({icons[1]}, to, DO_MOVE));
  EXPECT_EQ(liveNames(viewLibrary(source)), (std::vector<std::string>{"Skull"}));
  EXPECT_EQ(titles(qrxui::iconObjects(from)), (std::vector<std::string>{"Skull"}));
  const LibraryView moved = viewLibrary(target);
  EXPECT_EQ(liveNames(moved), (std::vector<std::string>{"Skull", "Note"}));
  EXPECT_EQ(moved.records[1].icon, note());
  EXPECT_EQ(titles(qrxui::iconObjects(to)), (std::vector<std::string>{"Skull", "Note"}));
}

TEST_F(QrxFolder, AFolderWithoutLibraryRefusesDropsAndOpensItsSettings) {
  const HOBJECT handle =
      WinCreateObject("QRXFolder", "Unbound", "", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  WPObject* folder = shell::objectFromHandle(handle);
  ASSERT_NE(folder, nullptr);
  const HOBJECT program =
      WinCreateObject("WPProgram", "Program", "", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  WPObject* programObject = shell::objectFromHandle(program);
  EXPECT_EQ(LONGFROMMR(shell::dragOver({programObject}, folder, DO_DEFAULT)), 0xBFFE0003u);
  EXPECT_FALSE(shell::drop({programObject}, folder, DO_DEFAULT));

  for (const ULONG view : {ULONG{OPEN_CONTENTS}, ULONG{OPEN_DETAILS}, ULONG{OPEN_DEFAULT}}) {
    SCOPED_TRACE(view);
    _wpOpen(folder, NULLHANDLE, view, 0);
    const auto views = shell::openViews(folder);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].view, static_cast<ULONG>(OPEN_SETTINGS));
    shell::closeObject(folder);
  }
  EXPECT_EQ(std::string(dataOfFolder(folder)->szLibraryPath), "");
}

TEST_F(QrxFolder, TreeAndDetailsViewsShowTheContents) {
  const fs::path path = library({{"Skull", skull()}});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  shell::closeObject(folder);
  EXPECT_EQ(_wpViewObject(folder, NULLHANDLE, OPEN_TREE, 0), NULLHANDLE);
  EXPECT_EQ(_wpViewObject(folder, NULLHANDLE, OPEN_DETAILS, 0), NULLHANDLE);
  EXPECT_TRUE(shell::openViews(folder).empty());
  EXPECT_NE(_wpOpen(folder, NULLHANDLE, OPEN_DETAILS, 0), NULLHANDLE);
  const auto views = shell::openViews(folder);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].view, static_cast<ULONG>(OPEN_CONTENTS));
  EXPECT_EQ(qrxui::iconObjects(folder).size(), 1u);
}

TEST_F(QrxFolder, MenusCarryTheirItemsAndFilters) {
  const fs::path path = library({{"Skull", skull()}});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  WPObject* icon = qrxui::iconObjects(folder).at(0);
  const auto* folderCData = moduleExportAs<QRXFolderCClassDataStructure>("QRXFolderCClassData");
  const auto* iconCData = moduleExportAs<QRXTransIconCClassDataStructure>("QRXTransIconCClassData");
  for (const ULONG flags : {0x0u, 0xFFFFFFFFu, 0x00006000u, 0x00400411u}) {
    SCOPED_TRACE(flags);
    const ULONG folderParent = reinterpret_cast<somTD_WPObject_wpFilterPopupMenu>(
        somParentNumResolve(folderCData->parentMtab, 1, WPObjectClassData.wpFilterPopupMenu))(
        folder, flags, NULLHANDLE, FALSE);
    EXPECT_EQ(_wpFilterPopupMenu(folder, flags, NULLHANDLE, FALSE),
              (folderParent | 0x0001u) & ~0x6000u);
    const ULONG iconParent = reinterpret_cast<somTD_WPObject_wpFilterPopupMenu>(
        somParentNumResolve(iconCData->parentMtab, 1, WPObjectClassData.wpFilterPopupMenu))(
        icon, flags, NULLHANDLE, FALSE);
    EXPECT_EQ(_wpFilterPopupMenu(icon, flags, NULLHANDLE, FALSE), iconParent & ~0x00400410u);
  }

  // The folder: "~Product information" after a separator at the top of the Help cascade.
  const std::vector<shell::MenuEntry> folderMenu = shell::popupMenu(folder);
  auto help = std::find_if(folderMenu.begin(), folderMenu.end(), [](const shell::MenuEntry& e) {
    return e.cascade && e.id == WPMENUID_HELP;
  });
  ASSERT_NE(help, folderMenu.end());
  ASSERT_GE(folderMenu.end() - help, 3);
  EXPECT_TRUE(help[1].separator);
  EXPECT_EQ(help[1].id, 0xFFFFu);
  EXPECT_EQ(help[1].attribute, 0x4000u);
  EXPECT_EQ(help[2].text, "~Product information");
  EXPECT_EQ(help[2].id, 0x6501u);
  for (const shell::MenuEntry& e : folderMenu) {
    EXPECT_NE(e.id, static_cast<ULONG>(WPMENUID_SORT));
    EXPECT_NE(e.id, static_cast<ULONG>(WPMENUID_ARRANGE));
  }

  // The icon object: "E~xtract..." fifth in the main menu, "Icon Editor" first in Open.
  const std::vector<shell::MenuEntry> iconMenu = shell::popupMenu(icon);
  std::vector<shell::MenuEntry> main;
  for (const shell::MenuEntry& e : iconMenu) {
    if (e.depth == 0) main.push_back(e);
    EXPECT_NE(e.id, static_cast<ULONG>(WPMENUID_PRINT));
    EXPECT_NE(e.id, static_cast<ULONG>(WPMENUID_CREATESHADOW));
    EXPECT_NE(e.id, static_cast<ULONG>(WPMENUID_PICKUP));
  }
  ASSERT_GE(main.size(), 5u);
  EXPECT_EQ(main[4].text, "E~xtract...");
  EXPECT_EQ(main[4].id, 0x6502u);
  auto open = std::find_if(iconMenu.begin(), iconMenu.end(), [](const shell::MenuEntry& e) {
    return e.cascade && e.id == WPMENUID_OPEN;
  });
  ASSERT_NE(open, iconMenu.end());
  ASSERT_GE(iconMenu.end() - open, 2);
  EXPECT_EQ(open[1].text, "Icon Editor");
  EXPECT_EQ(open[1].id, 0x6503u);
}

TEST_F(QrxFolder, SettingsNotebookStartsWithTheLibraryPageAndKeepsSort) {
  const fs::path path = library({});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> tabs;
  for (const shell::SettingsPage& page : shell::settingsPages(folder)) tabs.push_back(page.tab);
  ASSERT_FALSE(tabs.empty());
  EXPECT_EQ(tabs.front(), "~Library");
  EXPECT_EQ(std::count(tabs.begin(), tabs.end(), "~Library"), 1);
  EXPECT_EQ(std::count(tabs.begin(), tabs.end(), "~Sort"), 1);
  for (const char* removed : {"View 2", "View 3", "~Include"}) {
    EXPECT_EQ(std::count(tabs.begin(), tabs.end(), removed), 0) << removed;
  }
  const shell::SettingsPage first = shell::settingsPages(folder).front();
  EXPECT_EQ(first.info.dlgid, 102);
  EXPECT_EQ(first.info.usPageStyleFlags, BKA_MAJOR);
  EXPECT_EQ(first.info.pCreateParams, folder);
}

TEST_F(QrxFolder, IconDataIsHandedOutWholeOrNotAtAll) {
  const fs::path path = library({{"Note", note()}});
  WPObject* folder = qrxui::openIconFolder(path);
  ASSERT_NE(folder, nullptr);
  WPObject* icon = qrxui::iconObjects(folder).at(0);
  const ULONG whole = static_cast<ULONG>(sizeof(ICONINFO) + note().size());
  EXPECT_EQ(_wpQueryIconData(icon, nullptr), whole) << "no buffer: the size one needs";

  for (const ULONG cb : {whole - 1, whole, whole + 100}) {
    SCOPED_TRACE(cb);
    std::vector<std::uint8_t> buffer(whole + 100, 0xAB);
    auto* info = reinterpret_cast<PICONINFO>(buffer.data());
    info->cb = cb;
    info->fFormat = 0x77;
    info->pszFileName = reinterpret_cast<PSZ>(0x1);
    info->hmod = 0x55;
    info->resid = 0x66;
    info->pIconData = nullptr;
    const ULONG answer = _wpQueryIconData(icon, info);
    EXPECT_EQ(info->fFormat, static_cast<ULONG>(ICON_DATA));
    EXPECT_EQ(info->pszFileName, nullptr);
    EXPECT_EQ(info->hmod, NULLHANDLE);
    EXPECT_EQ(info->resid, 0u);
    EXPECT_EQ(info->cbIconData, note().size());
    EXPECT_EQ(info->cb, cb) << "the caller's size stays";
    if (cb < whole) {
      EXPECT_EQ(answer, 0u);
      EXPECT_EQ(info->pIconData, nullptr);
      EXPECT_EQ(buffer[sizeof(ICONINFO)], 0xAB);
    } else {
      EXPECT_EQ(answer, whole);
      ASSERT_EQ(info->pIconData, buffer.data() + sizeof(ICONINFO));
      EXPECT_EQ(Bytes(buffer.begin() + sizeof(ICONINFO), buffer.begin() + whole), note());
    }
  }

  // A second icon replaces the first, block and pointer.
  const HPOINTER oldPointer = dataOfIcon(icon)->hptrIcon;
  IconBlock block(skull());
  PICONINFO info = block.header();
  EXPECT_TRUE(_wpSetIconData(icon, info));
  block.memory.assign(block.memory.size(), 0);
  EXPECT_EQ(shell::iconBytesOf(icon), skull()) << "the object keeps its own copy";
  EXPECT_NE(dataOfIcon(icon)->hptrIcon, oldPointer);
  EXPECT_FALSE(tessaly::pm::queryPointerImage(oldPointer)) << "the old pointer was destroyed";
  EXPECT_TRUE(tessaly::pm::queryPointerImage(dataOfIcon(icon)->hptrIcon));

  // The classes describe their class icons as pointer resources of the module.
  for (const auto& [object, resource] : {std::pair{icon, 107u}, std::pair{folder, 101u}}) {
    SOMClass* cls = _somGetClass(object);
    EXPECT_EQ(_wpclsQueryIconData(cls, nullptr), sizeof(ICONINFO));
    ICONINFO classIcon{};
    classIcon.cb = 12345;
    EXPECT_EQ(_wpclsQueryIconData(cls, &classIcon), sizeof(ICONINFO));
    EXPECT_EQ(classIcon.fFormat, static_cast<ULONG>(ICON_RESOURCE));
    EXPECT_EQ(classIcon.resid, resource);
    EXPECT_NE(classIcon.hmod, NULLHANDLE);
    EXPECT_EQ(classIcon.cb, 12345u);
  }
}

// A collector of setup strings, as a desktop backup tool passes one: any object that answers
// "addSetup" by name.
std::vector<std::pair<std::string, std::string>> collected;
SOMClass* collectorClass = nullptr;

ULONG collectorAddSetup(SOMObject*, PSZ key, PSZ value) {
  collected.emplace_back(key, value);
  return 1;
}

void initializeCollector(SOMClass* parent, SOMClass* metaclass) {
  auto* cls = static_cast<SOMClass*>(_somNew(metaclass));
  _somInitClass(cls, "QrxTestSetupCollector", parent, 0, 1, 1, 0);
  _somAddStaticMethod(cls, somIdFromString("addSetup"), somIdFromString("----"),
                      reinterpret_cast<somMethodPtr>(collectorAddSetup), nullptr, nullptr);
  _somClassReady(cls);
  collectorClass = cls;
}

TEST_F(QrxFolder, DeskManagerCollectsTheLibraryPathByName) {
  if (collectorClass == nullptr) {
    somConstructClass(initializeCollector, SOMObjectClassData.classObject,
                      SOMClassClassData.classObject, &collectorClass);
  }
  ASSERT_NE(collectorClass, nullptr);
  SOMObject* collector = _somNew(collectorClass);
  const auto* classData = moduleExportAs<QRXFolderClassDataStructure>("QRXFolderClassData");
  auto query = [&](WPObject* folder) {
    return reinterpret_cast<somTD_QRXFolder_DeskMan2QuerySetup>(somResolve(
        folder, classData->DeskMan2QuerySetup))(static_cast<QRXFolder*>(folder), collector);
  };

  const fs::path path = library({});
  WPObject* bound = qrxui::openIconFolder(path);
  WPObject* unbound =
      shell::objectFromHandle(WinCreateObject("QRXFolder", "Unbound", "", "<WP_DESKTOP>", 0));
  ASSERT_NE(bound, nullptr);
  ASSERT_NE(unbound, nullptr);
  collected.clear();
  EXPECT_EQ(query(bound), 0u);
  EXPECT_EQ(query(unbound), 0u);
  EXPECT_EQ(collected, (std::vector<std::pair<std::string, std::string>>{
                           {"GLYPHBOXRARY", path.string()}, {"GLYPHBOXRARY", ""}}));
  _somFree(collector);
}

}  // namespace

namespace {

TEST_F(QrxFolder, LibrariesPassBetweenGlyphboxAndTheFolderBothWays) {
  ASSERT_FALSE(glyphboxProgram().empty());
  const fs::path library = dir_ / "mylib.qrx";
  std::string output;
  for (const char* name : {"arrow", "disk", "star"}) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    fs::copy_file(sampleIconPath(std::string(name) + ".ico"), dir_ / (upper + ".ICO"));
  }
  ASSERT_EQ(runProgram({glyphboxProgram(), "mylib", "ARROW.ICO", "DISK.ICO", "STAR.ICO"}, &output,
                       dir_.path()),
            0)
      << output;

  // Read by the folder: every icon, in order, byte for byte.
  WPObject* folder = qrxui::openIconFolder(library, "Samples");
  ASSERT_NE(folder, nullptr);
  std::vector<WPObject*> icons = qrxui::iconObjects(folder);
  ASSERT_EQ(titles(icons), (std::vector<std::string>{"Arrow", "Disk", "Star"}));
  EXPECT_EQ(shell::iconBytesOf(icons[0]), readFile(sampleIconPath("arrow.ico")));
  EXPECT_EQ(shell::iconBytesOf(icons[1]), readFile(sampleIconPath("disk.ico")));
  EXPECT_EQ(shell::iconBytesOf(icons[2]), readFile(sampleIconPath("star.ico")));

  // Changed in place: one deleted, one dropped in, the folder renamed.
  EXPECT_EQ(_wpDelete(icons[1], 0), OK_DELETE);
  WPObject* globe = shell::createFileObject(sampleIconPath("globe.ico").string(),
                                            shell::objectFromId("<WP_NOWHERE>"));
  ASSERT_NE(globe, nullptr);
  EXPECT_TRUE(shell::drop({globe}, folder, DO_DEFAULT));
  ASSERT_TRUE(shell::renameObject(folder, "Renamed"));

  // glyphbox lists it, extracts every icon unchanged, and cleans out the deleted record.
  EXPECT_EQ(glyphboxListing(library), (std::vector<std::string>{"Arrow", "Star", "globe"}));
  fs::create_directory(dir_ / "out");
  ASSERT_EQ(runProgram({glyphboxProgram(), library.string(), "-xa"}, &output, dir_ / "out"), 0)
      << output;
  EXPECT_EQ(readFile(dir_ / "out" / "Arrow.ICO"), readFile(sampleIconPath("arrow.ico")));
  EXPECT_EQ(readFile(dir_ / "out" / "Star.ICO"), readFile(sampleIconPath("star.ico")));
  EXPECT_EQ(readFile(dir_ / "out" / "globe.ICO"), readFile(sampleIconPath("globe.ico")));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "Disk.ICO"));
  EXPECT_EQ(viewLibrary(library).libraryName, "Renamed");
  ASSERT_EQ(runProgram({glyphboxProgram(), library.string(), "-nCleaned"}, &output), 0) << output;
  const LibraryView cleaned = viewLibrary(library);
  EXPECT_EQ(cleaned.records.size(), 3u);
  EXPECT_EQ(liveNames(cleaned), (std::vector<std::string>{"Arrow", "Star", "globe"}));
  EXPECT_EQ(cleaned.recordCount, 3);
  EXPECT_EQ(cleaned.libraryName, "Cleaned");
}

}  // namespace
