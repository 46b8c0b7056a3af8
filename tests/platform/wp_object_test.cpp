// Shell objects as their callers see them: icons, setup strings, saved strings, identifiers,
// memory, templates, deletion, shadows, views, settings pages and menus.
#include "platform/pm_host.h"
#include "platform/shell_desktop.h"
#include "platform/wpfilesys.h"
#include "platform/wpprogram.h"
#include "platform/wpshadow.h"
#include "tests/platform/wp_test_fixture.h"
#include "tests/support/shell_testing.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace wptest {
namespace {

namespace shell = tessaly::shell;

using ShellObject = Shell;

// An icon block as callers build it: the header, then the icon-file bytes in the same memory.
std::vector<std::uint64_t> iconBlock(const std::vector<BYTE>& bytes, PICONINFO* out) {
  std::vector<std::uint64_t> memory((sizeof(ICONINFO) + bytes.size() + 7) / 8, 0);
  auto* info = reinterpret_cast<PICONINFO>(memory.data());
  info->cb = static_cast<ULONG>(sizeof(ICONINFO) + bytes.size());
  info->fFormat = ICON_DATA;
  info->cbIconData = static_cast<ULONG>(bytes.size());
  info->pIconData = reinterpret_cast<BYTE*>(info) + sizeof(ICONINFO);
  std::memcpy(info->pIconData, bytes.data(), bytes.size());
  *out = info;
  return memory;
}

TEST_F(ShellObject, IconBlocksGoInAsCopiesAndComeOutIntoTheCallersBuffer) {
  WPObject* program = make(WPProgramClassData.classObject, "Editor");
  std::vector<BYTE> icon = realIcon("fm2/app.ico");
  ASSERT_FALSE(icon.empty());
  PICONINFO in = nullptr;
  auto memory = iconBlock(icon, &in);
  EXPECT_EQ(_wpQueryStyle(program) & OBJSTYLE_NOTDEFAULTICON, 0u);
  ASSERT_TRUE(_wpSetIconData(program, in));
  EXPECT_NE(_wpQueryStyle(program) & OBJSTYLE_NOTDEFAULTICON, 0u);
  static_cast<BYTE*>(in->pIconData)[0] ^= 0xFF;  // the object kept a copy, not the caller's block

  const ULONG need = static_cast<ULONG>(sizeof(ICONINFO) + icon.size());
  EXPECT_EQ(_wpQueryIconData(program, nullptr), need);

  // One byte short: the header is filled in, the bytes are not handed out.
  std::vector<std::uint64_t> out((need + 7) / 8 + 1, 0);
  auto* block = reinterpret_cast<PICONINFO>(out.data());
  block->cb = need - 1;
  block->fFormat = 0xEE;
  block->pszFileName = reinterpret_cast<PSZ>(0x1);
  block->hmod = 7;
  block->resid = 9;
  block->pIconData = reinterpret_cast<PVOID>(0x2);
  EXPECT_EQ(_wpQueryIconData(program, block), 0u);
  EXPECT_EQ(block->fFormat, static_cast<ULONG>(ICON_DATA));
  EXPECT_EQ(block->pszFileName, nullptr);
  EXPECT_EQ(block->hmod, NULLHANDLE);
  EXPECT_EQ(block->resid, 0u);
  EXPECT_EQ(block->cbIconData, icon.size());
  EXPECT_EQ(block->pIconData, reinterpret_cast<PVOID>(0x2));

  block->cb = need;
  EXPECT_EQ(_wpQueryIconData(program, block), need);
  ASSERT_EQ(block->pIconData, reinterpret_cast<BYTE*>(block) + sizeof(ICONINFO));
  EXPECT_EQ(0, std::memcmp(block->pIconData, icon.data(), icon.size()));
  EXPECT_EQ(shell::iconBytesOf(program), icon);

  // The shown pointer is built from the icon.
  HPOINTER shown = _wpQueryIcon(program);
  ASSERT_NE(shown, NULLHANDLE);
  EXPECT_TRUE(tessaly::pm::queryPointerImage(shown).has_value());
}

TEST_F(ShellObject, IconsComeFromFilesAndRefusedIconsChangeNothing) {
  WPObject* program = make(WPProgramClassData.classObject, "Viewer");
  std::vector<BYTE> first = realIcon("fm2/app.ico");
  std::vector<BYTE> second = realIcon("fm2/art.ico");
  ICONINFO fromFile{};
  fromFile.cb = sizeof fromFile;
  fromFile.fFormat = ICON_FILE;
  std::string path = writeFile("art.ico", second);
  fromFile.pszFileName = path.data();
  PICONINFO block = nullptr;
  auto memory = iconBlock(first, &block);
  ASSERT_TRUE(_wpSetIconData(program, block));
  ASSERT_TRUE(_wpSetIconData(program, &fromFile));
  EXPECT_EQ(shell::iconBytesOf(program), second);

  ICONINFO refused[3] = {};
  refused[0].fFormat = ICON_DATA;  // no bytes
  refused[1].fFormat = ICON_FILE;
  std::string missing = dir("missing.ico");
  refused[1].pszFileName = missing.data();
  refused[2].fFormat = 77;  // no such form
  for (ICONINFO& r : refused) {
    r.cb = sizeof r;
    EXPECT_FALSE(_wpSetIconData(program, &r)) << r.fFormat;
  }
  EXPECT_FALSE(_wpSetIconData(program, nullptr));
  EXPECT_EQ(shell::iconBytesOf(program), second);
}

TEST_F(ShellObject, AnIconFileObjectHandsOutItsFile) {
  std::vector<BYTE> icon = realIcon("fm2/art.ico");
  std::string path = writeFile("ART.ICO", icon);
  WPObject* file = shell::createFileObject(path, desktop());
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(_somIsA(file, WPIconClassData.classObject));
  EXPECT_STREQ(_wpQueryTitle(file), "ART.ICO");
  ICONINFO info{};
  info.cb = sizeof info;
  EXPECT_EQ(_wpQueryIconData(file, &info), sizeof(ICONINFO));
  EXPECT_EQ(info.fFormat, static_cast<ULONG>(ICON_FILE));
  ASSERT_NE(info.pszFileName, nullptr);
  EXPECT_EQ(std::string(info.pszFileName), path);
  EXPECT_EQ(shell::iconBytesOf(file), icon);

  std::string text = writeFile("notes.txt", {'h', 'i'});
  WPObject* data = shell::createFileObject(text, desktop());
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(_somIsA(data, WPIconClassData.classObject));
  EXPECT_TRUE(_somIsA(data, WPDataFileClassData.classObject));
  EXPECT_EQ(shell::createFileObject(dir("nothing-here.ico"), desktop()), nullptr);
}

// The desktop shows a program's or DLL's first icon resource for its file. The book's DLL keeps
// it on plain pages: resource 300 is 5362 bytes of the file from 4608 on (from a hex dump).
TEST_F(ShellObject, AFileObjectOfAnOs2ProgramShowsItsFirstIcon) {
  const std::vector<BYTE> dll =
      tessaly::tests::readBytes(tessaly::tests::realProgramPath("wpsbook-chap13-MIE02.DLL"));
  ASSERT_EQ(dll.size(), 16291u);
  const std::vector<BYTE> first(dll.begin() + 4608, dll.begin() + 4608 + 5362);
  const std::string path = writeFile("MIE02.DLL", dll);
  WPObject* file = shell::createFileObject(path, desktop());
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(_somIsA(file, WPDataFileClassData.classObject));
  EXPECT_EQ(_wpQueryIconData(file, nullptr), sizeof(ICONINFO) + first.size());
  ICONINFO info{};
  info.cb = sizeof info;
  _wpQueryIconData(file, &info);
  EXPECT_EQ(info.fFormat, static_cast<ULONG>(ICON_DATA));
  EXPECT_EQ(info.cbIconData, first.size());
  EXPECT_EQ(shell::iconBytesOf(file), first);
  EXPECT_NE(shell::iconPointerOf(file), NULLHANDLE);

  // An icon given to the object comes first; files that are no OS/2 module show the class's.
  PICONINFO own = nullptr;
  auto memory = iconBlock(realIcon("fm2/app.ico"), &own);
  ASSERT_TRUE(_wpSetIconData(file, own));
  EXPECT_EQ(shell::iconBytesOf(file), realIcon("fm2/app.ico"));
  WPObject* text = shell::createFileObject(writeFile("notes.txt", {'h', 'i'}), desktop());
  ASSERT_NE(text, nullptr);
  const std::vector<BYTE> classIcon = shell::iconBytesOf(text);
  // A DOS program, the DLL cut short before its header, before its icon's pages.
  const std::vector<std::vector<BYTE>> others{
      {'M', 'Z'}, {dll.begin(), dll.begin() + 0x40}, {dll.begin(), dll.begin() + 4608}};
  for (std::size_t i = 0; i < others.size(); ++i) {
    WPObject* data = shell::createFileObject(
        writeFile("OTHER" + std::to_string(i) + ".DLL", others[i]), desktop());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(shell::iconBytesOf(data), classIcon) << i;
  }
}

TEST_F(ShellObject, ScanningASetupStringFindsOneKeyword) {
  WPObject* obj = make(WPProgramClassData.classObject, "Scanner");
  struct Case {
    const char* setup;
    const char* key;
    ULONG cb;
    bool found;
    const char* value;  // what the buffer holds afterwards
  };
  const Case cases[] = {
      {"A=1;GLYPHBOXRARY=/x/y.qrx", "GLYPHBOXRARY", 256, true, "/x/y.qrx"},
      {"glyphboxrary=/lower;", "GLYPHBOXRARY", 256, true, "/lower"},  // keywords ignore case
      {"XK=1;K=2", "K", 256, true, "2"},                              // whole keywords only
      {"K=;L=3", "K", 256, true, ""},
      {"TITLE=x", "GLYPHBOXRARY", 256, false, "sentinel"},
      {"K=toolong!", "K", 8, false, "sentinel"},  // never cut: left untouched
      {"K=fits123", "K", 8, true, "fits123"},
      {"", "K", 256, false, "sentinel"},
  };
  for (const Case& c : cases) {
    char buffer[256] = "sentinel";
    std::string setup = c.setup, key = c.key;
    EXPECT_EQ(_wpScanSetupString(obj, setup.data(), key.data(), buffer, c.cb) != FALSE, c.found)
        << c.setup;
    EXPECT_STREQ(buffer, c.value) << c.setup;
  }
}

TEST_F(ShellObject, SetupStringsSetTitleStyleAndIdentifier) {
  WPObject* obj = make(WPProgramClassData.classObject, "Before",
                       "TITLE=After;OBJECTID=<MY_PROG>;NODELETE=YES;OTHER=1");
  EXPECT_STREQ(_wpQueryTitle(obj), "After");
  EXPECT_EQ(shell::objectFromId("<MY_PROG>"), obj);
  EXPECT_EQ(shell::objectIdOf(obj), "<MY_PROG>");
  EXPECT_NE(_wpQueryStyle(obj) & OBJSTYLE_NODELETE, 0u);
  char setup[] = "NODELETE=NO;TEMPLATE=YES";
  EXPECT_TRUE(_wpSetup(obj, setup));
  EXPECT_EQ(_wpQueryStyle(obj) & (OBJSTYLE_NODELETE | OBJSTYLE_TEMPLATE), OBJSTYLE_TEMPLATE);

  // An identifier belongs to one object; a malformed one is refused.
  WPObject* other = make(WPProgramClassData.classObject, "Other");
  for (const char* bad :
       {"OBJECTID=<MY_PROG>", "OBJECTID=MY_PROG", "OBJECTID=<>", "NODELETE=MAYBE"}) {
    std::string s = bad;
    EXPECT_FALSE(_wpSetup(other, s.data())) << bad;
  }
  EXPECT_EQ(shell::objectFromId("<MY_PROG>"), obj);
  EXPECT_EQ(shell::objectIdOf(other), "");
}

TEST_F(ShellObject, ShellFoldersAreFoundByIdentifierWithLocking) {
  SOMClass* cls = WPProgramClassData.classObject;
  std::string desktopId = "<WP_DESKTOP>", nowhere = "<WP_NOWHERE>", unknown = "<NO_SUCH>";
  WPObject* found = _wpclsQueryFolder(cls, nowhere.data(), TRUE);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(_somIsA(found, WPFolderClassData.classObject));
  EXPECT_EQ(shell::lockCountOf(found), 1);
  EXPECT_TRUE(_wpUnlockObject(found));
  EXPECT_EQ(shell::lockCountOf(found), 0);
  EXPECT_EQ(_wpclsQueryFolder(cls, desktopId.data(), FALSE), desktop());
  EXPECT_EQ(shell::lockCountOf(desktop()), 0);
  EXPECT_EQ(_wpclsQueryFolder(cls, unknown.data(), TRUE), nullptr);
  // An identifier of an object that is no folder names no folder.
  make(cls, "Program", "OBJECTID=<A_PROGRAM>");
  std::string programId = "<A_PROGRAM>";
  EXPECT_EQ(_wpclsQueryFolder(cls, programId.data(), FALSE), nullptr);
}

TEST_F(ShellObject, SavedStringsAreKeptByClassNameAndKey) {
  WPObject* obj = make(WPProgramClassData.classObject, "Keeper");
  char a[] = "QRXFolder", b[] = "Other", value[] = "/libs/one.qrx";
  EXPECT_TRUE(_wpSaveString(obj, a, 103, value));
  char buffer[64] = "sentinel";
  EXPECT_FALSE(_wpRestoreString(obj, b, 103, buffer, sizeof buffer));
  EXPECT_FALSE(_wpRestoreString(obj, a, 104, buffer, sizeof buffer));
  EXPECT_FALSE(_wpRestoreString(obj, a, 103, buffer, 5));  // does not fit: untouched
  EXPECT_STREQ(buffer, "sentinel");
  EXPECT_TRUE(_wpRestoreString(obj, a, 103, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "/libs/one.qrx");
}

TEST_F(ShellObject, ObjectMemoryIsFreedOnceAndOnlyByItsObject) {
  WPObject* one = make(WPProgramClassData.classObject, "One");
  WPObject* two = make(WPProgramClassData.classObject, "Two");
  ULONG rc = 99;
  PBYTE p = _wpAllocMem(one, 100, &rc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(rc, static_cast<ULONG>(NO_ERROR));
  EXPECT_EQ(p[99], 0);
  EXPECT_FALSE(_wpFreeMem(two, p));
  EXPECT_TRUE(_wpFreeMem(one, p));
  EXPECT_FALSE(_wpFreeMem(one, p));
  _wpAllocMem(one, 10, nullptr);  // left to the object: released when it goes
  EXPECT_EQ(shell::deleteObject(one), OK_DELETE);
}

TEST_F(ShellObject, ACopyOfATemplateIsToldSoAndKeepsTheTemplatesData) {
  WPObject* tmpl = make(NoteFolderClassData.classObject, "Notes",
                        "TEMPLATE=YES;NOTE=from-template;OBJECTID=<NOTE_TMPL>");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_STREQ(noteData(tmpl)->note, "from-template");
  WPObject* made = shell::createFromTemplate(tmpl, desktop(), "My notes");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, tmpl);
  EXPECT_TRUE(_somIsA(made, NoteFolderClassData.classObject));
  EXPECT_EQ(noteData(made)->copiedFromTemplate, 1u);
  EXPECT_EQ(noteData(tmpl)->copiedFromTemplate, 0u);
  EXPECT_STREQ(noteData(made)->note, "from-template");
  EXPECT_STREQ(_wpQueryTitle(made), "My notes");
  EXPECT_EQ(_wpQueryStyle(made) & OBJSTYLE_TEMPLATE, 0u);
  EXPECT_NE(_wpQueryStyle(tmpl) & OBJSTYLE_TEMPLATE, 0u);
  EXPECT_EQ(shell::objectIdOf(made), "");                          // identifiers are not copied
  EXPECT_EQ(shell::createFromTemplate(made, desktop()), nullptr);  // not a template
}

TEST_F(ShellObject, DeletingAsksAndRespectsNoDelete) {
  WPObject* kept = make(WPProgramClassData.classObject, "Kept", "NODELETE=YES");
  HOBJECT keptHandle = shell::handleOfObject(kept);
  EXPECT_EQ(shell::deleteObject(kept), NO_DELETE);
  EXPECT_EQ(shell::objectFromHandle(keptHandle), kept);

  std::vector<std::string> asked;
  bool answer = false;
  shell::setDeleteConfirmation([&](WPObject* obj) {
    asked.push_back(_wpQueryTitle(obj));
    return answer;
  });
  WPObject* doomed = make(WPProgramClassData.classObject, "Doomed");
  HOBJECT doomedHandle = shell::handleOfObject(doomed);
  EXPECT_EQ(shell::deleteObject(doomed), NO_DELETE);
  EXPECT_EQ(shell::objectFromHandle(doomedHandle), doomed);
  answer = true;
  EXPECT_EQ(shell::deleteObject(doomed), OK_DELETE);
  EXPECT_EQ(shell::objectFromHandle(doomedHandle), nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"Doomed", "Doomed"}));

  // Without confirmations nobody is asked.
  WPObject* quiet = make(WPProgramClassData.classObject, "Quiet");
  EXPECT_EQ(_wpDelete(quiet, 0), OK_DELETE);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ShellObject, AFolderGoesWithItsContentsUnlessOneMayNotBeDeleted) {
  WPObject* folder = make(WPFolderClassData.classObject, "Box");
  WPObject* inside = make(WPProgramClassData.classObject, "Inside", nullptr, folder);
  HOBJECT folderHandle = shell::handleOfObject(folder),
          insideHandle = shell::handleOfObject(inside);
  WPObject* guard = make(WPProgramClassData.classObject, "Guard", "NODELETE=YES", folder);
  EXPECT_EQ(shell::deleteObject(folder), NO_DELETE);
  EXPECT_EQ(shell::objectFromHandle(folderHandle), folder);
  EXPECT_EQ(shell::folderContents(folder), std::vector<WPObject*>{guard});
  EXPECT_EQ(shell::objectFromHandle(insideHandle), nullptr);

  char setup[] = "NODELETE=NO";
  _wpSetup(guard, setup);
  EXPECT_EQ(shell::deleteObject(folder), OK_DELETE);
  EXPECT_EQ(shell::objectFromHandle(folderHandle), nullptr);
}

TEST_F(ShellObject, AFolderAnswersItsContentsInOrderAndEachObjectItsFolder) {
  WPObject* box = make(WPFolderClassData.classObject, "Box");
  EXPECT_EQ(_wpQueryContent(box, nullptr, QC_FIRST), nullptr);
  EXPECT_EQ(_wpQueryContent(box, nullptr, QC_LAST), nullptr);

  WPObject* first = make(WPProgramClassData.classObject, "First", nullptr, box);
  WPObject* second = make(WPProgramClassData.classObject, "Second", nullptr, box);
  WPObject* third = make(WPProgramClassData.classObject, "Third", nullptr, box);
  std::vector<WPObject*> walked;
  for (WPObject* o = _wpQueryContent(box, nullptr, QC_FIRST); o;
       o = _wpQueryContent(box, o, QC_NEXT))
    walked.push_back(o);
  EXPECT_EQ(walked, (std::vector<WPObject*>{first, second, third}));
  EXPECT_EQ(_wpQueryContent(box, nullptr, QC_LAST), third);
  // An object the folder does not hold has no next one.
  EXPECT_EQ(_wpQueryContent(box, box, QC_NEXT), nullptr);

  EXPECT_EQ(_wpQueryFolder(second), static_cast<WPObject*>(box));
  EXPECT_EQ(_wpQueryFolder(box), static_cast<WPObject*>(desktop()));
  ASSERT_TRUE(_wpMoveObject(second, desktop()));
  EXPECT_EQ(_wpQueryFolder(second), static_cast<WPObject*>(desktop()));
  EXPECT_EQ(_wpQueryContent(box, first, QC_NEXT), third);
}

TEST_F(ShellObject, AShadowStandsForItsObjectUntilTheObjectGoes) {
  WPObject* original = make(WPProgramClassData.classObject, "Original");
  WPObject* box = make(WPFolderClassData.classObject, "Box");
  WPObject* shadow = _wpCreateShadowObject(original, box, FALSE);
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(_somIsA(shadow, WPShadowClassData.classObject));
  EXPECT_EQ(_wpQueryShadowedObject(shadow, FALSE), original);
  EXPECT_EQ(shell::lockCountOf(original), 0);
  EXPECT_EQ(_wpQueryShadowedObject(shadow, TRUE), original);
  EXPECT_EQ(shell::lockCountOf(original), 1);
  char renamed[] = "Renamed";
  _wpSetTitle(original, renamed);
  EXPECT_STREQ(_wpQueryTitle(shadow), "Renamed");
  // A shadow of a shadow stands for the original.
  WPObject* second = _wpCreateShadowObject(shadow, desktop(), FALSE);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(_wpQueryShadowedObject(second, FALSE), original);
  // An object that never links has no shadows.
  WPObject* lonely = make(WPProgramClassData.classObject, "Lonely", "NOLINK=YES");
  EXPECT_EQ(_wpCreateShadowObject(lonely, box, FALSE), nullptr);

  HOBJECT shadowHandle = shell::handleOfObject(shadow),
          secondHandle = shell::handleOfObject(second);
  EXPECT_EQ(_wpDelete(original, 0), OK_DELETE);
  EXPECT_EQ(shell::objectFromHandle(shadowHandle), nullptr);
  EXPECT_EQ(shell::objectFromHandle(secondHandle), nullptr);
  EXPECT_TRUE(shell::folderContents(box).empty() ||
              shell::folderContents(box) == std::vector<WPObject*>{});
}

TEST_F(ShellObject, OpenViewsAreOnTheUseListUntilTheyAreClosed) {
  WPObject* folder = make(NoteFolderClassData.classObject, "Viewed");
  HWND contents = shell::openView(folder, OPEN_DEFAULT);
  ASSERT_NE(contents, NULLHANDLE);
  EXPECT_EQ(shell::openView(folder, OPEN_CONTENTS), contents);  // surfaced, not opened twice
  HWND tree = shell::openView(folder, OPEN_TREE);
  ASSERT_NE(tree, NULLHANDLE);
  EXPECT_NE(tree, contents);
  auto views = shell::openViews(folder);
  ASSERT_EQ(views.size(), 2u);

  // Closing one view takes it off the use list through the object's own method.
  EXPECT_TRUE(shell::closeView(folder, contents));
  EXPECT_EQ(noteData(folder)->useListDeletes, 1u);
  views = shell::openViews(folder);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].view, static_cast<ULONG>(OPEN_TREE));
  EXPECT_FALSE(shell::closeView(folder, contents));
  EXPECT_TRUE(shell::closeObject(folder));
  EXPECT_EQ(noteData(folder)->useListDeletes, 2u);
  EXPECT_TRUE(shell::openViews(folder).empty());
}

TEST_F(ShellObject, SettingsPagesComeFromTheClassAndItsParents) {
  WPObject* folder = make(NoteFolderClassData.classObject, "Paged");
  auto pages = shell::settingsPages(folder);
  std::vector<std::string> tabs;
  for (const auto& page : pages) tabs.push_back(page.tab);
  EXPECT_EQ(tabs, (std::vector<std::string>{"~Note", "~General", "~View", "View 3", "~Include",
                                            "~Sort"}));
  EXPECT_EQ(pages[0].info.pCreateParams, folder);
  // The notebook is an open view of the settings.
  auto views = shell::openViews(folder);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].view, static_cast<ULONG>(OPEN_SETTINGS));
  // A page inserted into a notebook that is not this object's is refused.
  PAGEINFO page{};
  page.cb = sizeof page;
  EXPECT_EQ(_wpInsertSettingsPage(folder, views[0].handle + 1000, &page), 0u);
  page.cb = sizeof page - 1;
  EXPECT_EQ(_wpInsertSettingsPage(folder, views[0].handle, &page), 0u);
}

TEST_F(ShellObject, ContextMenusFollowStyleAndOpenCascadeItemsOpenViews) {
  WPObject* program = make(WPProgramClassData.classObject, "Menu", "NODELETE=YES");
  auto has = [](const std::vector<shell::MenuEntry>& menu, ULONG id) {
    return std::any_of(menu.begin(), menu.end(),
                       [id](const shell::MenuEntry& e) { return e.id == id; });
  };
  auto menu = shell::popupMenu(program);
  EXPECT_TRUE(has(menu, WPMENUID_OPEN));
  EXPECT_TRUE(has(menu, OPEN_SETTINGS));
  EXPECT_FALSE(has(menu, WPMENUID_DELETE));
  EXPECT_FALSE(has(menu, WPMENUID_SORT));
  auto settings =
      std::find_if(menu.begin(), menu.end(), [](const auto& e) { return e.id == OPEN_SETTINGS; });
  EXPECT_EQ(settings->depth, 1);
  EXPECT_FALSE(shell::selectMenuItem(program, WPMENUID_DELETE));  // not on this menu

  EXPECT_TRUE(shell::selectMenuItem(program, OPEN_SETTINGS));
  auto views = shell::openViews(program);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].view, static_cast<ULONG>(OPEN_SETTINGS));

  WPObject* folder = make(WPFolderClassData.classObject, "Folder");
  menu = shell::popupMenu(folder);
  EXPECT_TRUE(has(menu, WPMENUID_SORT));
  EXPECT_TRUE(has(menu, OPEN_CONTENTS));
  HOBJECT handle = shell::handleOfObject(folder);
  EXPECT_TRUE(shell::selectMenuItem(folder, WPMENUID_DELETE));
  EXPECT_EQ(shell::objectFromHandle(handle), nullptr);

  // Items from a module that has no such menu are not inserted.
  EXPECT_FALSE(_wpInsertPopupMenuItems(program, NULLHANDLE, 0, NULLHANDLE, 4242, SUBMENU_MAIN));
}

TEST_F(ShellObject, ClassMethodsOfAMetaclassReachTheShell) {
  SOMClass* cls = NoteFolderClassData.classObject;
  EXPECT_EQ(_somGetClass(cls), M_NoteFolderClassData.classObject);
  WPObject* untitled = _wpclsNew(cls, nullptr, nullptr, desktop(), FALSE);
  WPObject* second = make(cls, "Second");
  ASSERT_TRUE(untitled && second);
  EXPECT_EQ(noteClassInits, 1);  // once per process, whichever object came first
  EXPECT_STREQ(_wpQueryTitle(untitled), "Note Folder");
  // A class that never links gives objects that take no shadows.
  EXPECT_NE(_wpQueryStyle(untitled) & OBJSTYLE_NOLINK, 0u);
  EXPECT_EQ(_wpCreateShadowObject(untitled, desktop(), FALSE), nullptr);
  auto menu = shell::popupMenu(untitled);
  EXPECT_FALSE(std::any_of(menu.begin(), menu.end(),
                           [](const auto& e) { return e.id == WPMENUID_CREATESHADOW; }));

  // General help shows the class's default panel; wpDisplayHelp shows any panel of a library.
  noteHelpLibrary = writeFile("notes.hlp", {});
  std::ofstream(noteHelpLibrary)
      << "TESSALY-HELP 1\n.panel 3 Notes\nAbout notes.\n.panel 4 More\nMore.\n";
  EXPECT_TRUE(shell::selectMenuItem(untitled, WPMENUID_EXTENDEDHELP));
  std::string library = noteHelpLibrary;
  EXPECT_TRUE(_wpDisplayHelp(second, 4, library.data()));
  EXPECT_FALSE(_wpDisplayHelp(second, 5, library.data()));
  auto shown = user.helpPanels();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].panel, 3u);
  EXPECT_EQ(shown[0].title, "Notes");
  EXPECT_EQ(shown[1].panel, 4u);
  EXPECT_TRUE(shown[1].found);
  EXPECT_FALSE(shown[2].found);
}

TEST_F(ShellObject, AClassInsertsAModulesMenuAndItsOpenItemsAreViews) {
  WPObject* folder = make(NoteFolderClassData.classObject, "Menu");
  auto menu = shell::popupMenu(folder);
  auto at = [&](ULONG id) {
    return std::find_if(menu.begin(), menu.end(),
                        [id](const shell::MenuEntry& e) { return e.id == id; });
  };
  // Menu 400 of the module: a separator, "~First", the cascade "~Cascade" with "~Inner", "Last".
  auto open = at(WPMENUID_OPEN);
  ASSERT_NE(open, menu.end());
  ASSERT_GE(menu.end() - open, 6);
  EXPECT_TRUE(open[1].separator);
  EXPECT_EQ(open[1].attribute, 0x4000);
  EXPECT_EQ(open[2].text, "~First");
  EXPECT_EQ(open[2].depth, 1);
  EXPECT_EQ(open[3].text, "~Cascade");
  EXPECT_TRUE(open[3].cascade);
  EXPECT_EQ(open[4].text, "~Inner");
  EXPECT_EQ(open[4].depth, 2);
  EXPECT_EQ(open[5].text, "Last");
  EXPECT_EQ(open[5].style, 0x2000);
  EXPECT_EQ(open[6].id, static_cast<ULONG>(OPEN_SETTINGS));  // the shell's own items follow

  // Choosing an item of the Open cascade asks the object for the view of that number.
  EXPECT_TRUE(shell::selectMenuItem(folder, 0x0301));
  EXPECT_EQ(noteData(folder)->lastOpenView, 0x0301u);
}

TEST_F(ShellObject, TurningToAPageMakesItsDialogWithTheCreationParameter) {
  WPObject* folder = make(NoteFolderClassData.classObject, "Paged");
  auto pages = shell::settingsPages(folder);
  ASSERT_FALSE(pages.empty());
  ASSERT_EQ(pages[0].tab, "~Note");
  HWND page = shell::turnToPage(folder, pages[0].pageId);
  ASSERT_NE(page, NULLHANDLE);
  EXPECT_EQ(WinQueryWindowPtr(page, QWL_USER), folder);
  EXPECT_EQ(shell::turnToPage(folder, pages[0].pageId), page);  // made once
  EXPECT_EQ(shell::settingsPages(folder)[0].hwndPage, page);
  EXPECT_EQ(shell::turnToPage(folder, pages[1].pageId),
            NULLHANDLE);  // the shell's pages have no dialog
  // Closing the notebook takes its page dialogs along.
  EXPECT_TRUE(shell::closeObject(folder));
  EXPECT_FALSE(tessaly::pm::describeDialog(page).has_value());
}

}  // namespace
}  // namespace wptest
