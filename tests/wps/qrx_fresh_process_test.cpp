// What happens once per process (the class's template, the "Dummy" object) and across a restart
// of the shell, with an icon that goes from glyphbox through an Icon Folder made from its
// template and back to glyphbox. These run in a fresh process of this program, where the module
// is loaded for the first time.
#include "library/library_format.h"
#include "platform/pm_host.h"
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"
#include "platform/wpfolder.h"
#include "tests/support/scripted_user.h"
#include "tests/support/shell_testing.h"
#include "tests/wps/qrx_core_support.h"
#include "wps/qrxfold.h"
#include "wps/qrxicon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

using namespace qrxcore;
namespace shell = tessaly::shell;

constexpr const char* kFreshVariable = "QRX_FRESH_PROCESS";

TEST(QrxProcess, FirstUseOfTheModuleInAFreshProcess) {
  setenv(kFreshVariable, "1", 1);
  std::string output;
  const int status = runProgram({"/proc/self/exe", "--gtest_filter=QrxFreshProcess.*"}, &output);
  unsetenv(kFreshVariable);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

std::vector<WPObject*> objectsOfClass(WPObject* folder, const char* className) {
  std::vector<WPObject*> found;
  for (WPObject* o : shell::folderContents(folder)) {
    if (std::string(_somGetClassName(o)) == className) found.push_back(o);
  }
  return found;
}

std::vector<std::string> titlesOf(const std::vector<WPObject*>& objects) {
  std::vector<std::string> names;
  for (WPObject* o : objects) names.push_back(_wpQueryTitle(o));
  return names;
}

QRXFolderData* dataOfFolder(WPObject* folder) {
  const auto* cdata = moduleExportAs<QRXFolderCClassDataStructure>("QRXFolderCClassData");
  return static_cast<QRXFolderData*>(somDataResolve(folder, cdata->instanceDataToken));
}

TEST(QrxFreshProcess, TemplateDummyRestartAndAnIconFromGlyphboxAndBack) {
  if (std::getenv(kFreshVariable) == nullptr) GTEST_SKIP() << "runs in a fresh process only";
  ASSERT_FALSE(glyphboxProgram().empty());
  TestDirectory root;
  WinCreateMsgQueue(WinInitialize(0), 0);
  tessaly::pm::setUserProfilePath((root / "profile.ini").string());
  tessaly::pm::setModulePath({QRX_MODULE_DIR});
  tessaly::pm::ScriptedUser user;
  tessaly::pm::setUser(&user);
  shell::startShell();
  const auto opened = shell::openDesktop((root / "desktop").string());
  ASSERT_TRUE(opened) << opened.error();

  // Without "<QRX_ICONS>" the class makes no template, and tries again later.
  ASSERT_TRUE(WinRegisterObjectClass("QRXFolder", "QRX"));
  ASSERT_TRUE(WinRegisterObjectClass("QRXTransIcon", "QRX"));
  EXPECT_EQ(shell::objectFromId("<QRX_TMPL>"), nullptr);
  SOMClass* folderClass = shell::classFromName("QRXFolder");
  ASSERT_NE(folderClass, nullptr);
  ASSERT_NE(WinCreateObject("WPFolder", "QRX Icons", "OBJECTID=<QRX_ICONS>", "<WP_DESKTOP>", 0),
            0u);
  WPObject* icons = shell::objectFromId("<QRX_ICONS>");
  const int locks = shell::lockCountOf(icons);
  EXPECT_FALSE(_wpclsCreateDefaultTemplates(folderClass, nullptr));
  WPObject* templateObject = shell::objectFromId("<QRX_TMPL>");
  ASSERT_NE(templateObject, nullptr);
  EXPECT_EQ(shell::folderOf(templateObject), icons);
  EXPECT_STREQ(_wpQueryTitle(templateObject), "Icon Folder");
  EXPECT_TRUE(_wpQueryStyle(templateObject) & OBJSTYLE_TEMPLATE);
  EXPECT_EQ(shell::lockCountOf(icons), locks) << "the folder is unlocked again";
  EXPECT_FALSE(_wpclsCreateDefaultTemplates(folderClass, nullptr));
  EXPECT_EQ(objectsOfClass(icons, "QRXFolder").size(), 1u);

  // glyphbox makes the library.
  fs::create_directory(root / "work");
  const fs::path library = root / "work" / "mylib.qrx";
  const Bytes disk = readFile(sampleIconPath("disk.ico"));
  fs::copy_file(sampleIconPath("disk.ico"), root / "work" / "DISK.ICO");
  ASSERT_EQ(runProgram({glyphboxProgram(), "mylib", "DISK.ICO"}, nullptr, root / "work"), 0);
  ASSERT_EQ(liveNames(viewLibrary(library)), (std::vector<std::string>{"Disk"}));

  // A folder from the template opens on its "~Library" page, where the path is typed.
  WPObject* desktop = shell::objectFromId("<WP_DESKTOP>");
  WPObject* folder = shell::createFromTemplate(templateObject, desktop, "My Icons");
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(shell::openViews(folder).size(), 1u);
  EXPECT_EQ(shell::openViews(folder)[0].view, static_cast<ULONG>(OPEN_SETTINGS));
  const std::vector<shell::SettingsPage> pages = shell::settingsPages(folder);
  ASSERT_FALSE(pages.empty());
  ASSERT_EQ(pages[0].tab, "~Library");
  const HWND page = shell::turnToPage(folder, pages[0].pageId);
  ASSERT_NE(page, NULLHANDLE);
  ASSERT_TRUE(
      tessaly::pm::actOnDialog(page, tessaly::pm::DialogAction::type(103, library.string())));
  ASSERT_TRUE(tessaly::pm::actOnDialog(page, tessaly::pm::DialogAction::focus(105)));
  EXPECT_EQ(std::string(dataOfFolder(folder)->szLibraryPath), library.string());
  shell::closeObject(folder);

  // Opening the folder shows the library's icon as an icon object.
  shell::openView(folder, OPEN_CONTENTS);
  std::vector<WPObject*> shown = objectsOfClass(folder, "QRXTransIcon");
  ASSERT_EQ(titlesOf(shown), (std::vector<std::string>{"Disk"}));
  EXPECT_EQ(shell::iconBytesOf(shown[0]), disk);
  EXPECT_NE(shell::iconPointerOf(shown[0]), NULLHANDLE);
  WPObject* nowhere = shell::objectFromId("<WP_NOWHERE>");
  EXPECT_EQ(titlesOf(objectsOfClass(nowhere, "QRXTransIcon")), (std::vector<std::string>{"Dummy"}));

  // A second folder's icon objects make no second "Dummy".
  const fs::path second = root / "work" / "second.qrx";
  writeFile(second, libraryBytes("Second", {{"Skull", realIcon("fm2/skull0.ico")},
                                            {"Note", realIcon("fm2/thrdnote.ico")}}));
  const std::string setup = "GLYPHBOXRARY=" + second.string();
  WPObject* other = shell::objectFromHandle(
      WinCreateObject("QRXFolder", "Second", setup.c_str(), "<WP_DESKTOP>", 0));
  ASSERT_NE(other, nullptr);
  shell::openView(other, OPEN_CONTENTS);
  EXPECT_EQ(objectsOfClass(other, "QRXTransIcon").size(), 2u);
  EXPECT_EQ(titlesOf(objectsOfClass(nowhere, "QRXTransIcon")), (std::vector<std::string>{"Dummy"}));

  // The path survives a restart of the shell.
  const HOBJECT handle = shell::handleOfObject(folder);
  const auto saved = shell::saveDesktop();
  ASSERT_TRUE(saved) << saved.error();
  shell::closeDesktop();
  const auto reopened = shell::openDesktop((root / "desktop").string());
  ASSERT_TRUE(reopened) << reopened.error();
  folder = shell::objectFromHandle(handle);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(std::string(dataOfFolder(folder)->szLibraryPath), library.string());
  EXPECT_EQ(liveNames(viewLibrary(library)), (std::vector<std::string>{"Disk"}))
      << "a restart deletes nothing";
  shell::openView(folder, OPEN_CONTENTS);
  shown = objectsOfClass(folder, "QRXTransIcon");
  ASSERT_EQ(titlesOf(shown), (std::vector<std::string>{"Disk"}));

  // Deleting the icon object marks its record; glyphbox drops it when it next saves.
  shell::setDeleteConfirmation([](WPObject*) { return true; });
  EXPECT_EQ(shell::deleteObject(shown[0]), OK_DELETE);
  const LibraryView marked = viewLibrary(library);
  ASSERT_EQ(marked.records.size(), 1u);
  EXPECT_EQ(marked.records[0].signature, tessaly::DeletedEntrySignature);
  EXPECT_TRUE(glyphboxListing(library).empty());
  ASSERT_EQ(runProgram({glyphboxProgram(), library.string(), "-nCleaned"}), 0);
  const LibraryView cleaned = viewLibrary(library);
  EXPECT_TRUE(cleaned.records.empty());
  EXPECT_EQ(cleaned.recordCount, 0);
  EXPECT_EQ(fs::file_size(library), 140u);

  // The template is made once per process: a deleted one does not come back.
  templateObject = shell::objectFromId("<QRX_TMPL>");
  ASSERT_NE(templateObject, nullptr);
  EXPECT_EQ(_wpDelete(templateObject, 0), OK_DELETE);
  EXPECT_FALSE(_wpclsCreateDefaultTemplates(folderClass, nullptr));
  EXPECT_EQ(shell::objectFromId("<QRX_TMPL>"), nullptr);
  shell::closeDesktop();
  tessaly::pm::setUser(nullptr);
}

}  // namespace
