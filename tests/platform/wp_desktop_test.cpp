// The desktop: saved state surviving a save and restore, object creation by class name, class
// registration from modules, and drag and drop with copy, move and link, including drag items
// that did not come from the shell.
#include "platform/drg.h"
#include "platform/shell_desktop.h"
#include "platform/wpfilesys.h"
#include "platform/wpprogram.h"
#include "platform/wpshadow.h"
#include "platform/wptransient.h"
#include "tests/platform/wp_test_fixture.h"
#include "tests/support/shell_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace wptest {
namespace {

namespace shell = tessaly::shell;

using Desktop = Shell;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Desktop, SavedStateSurvivesSaveAndRestore) {
  WPObject* notes =
      make(NoteFolderClassData.classObject, "Notes", "OBJECTID=<NOTES>;NOTE=kept across runs");
  WPObject* program = make(WPProgramClassData.classObject, "Editor", "NODELETE=YES", notes);
  std::vector<BYTE> icon = realIcon("fm2/app.ico");
  ICONINFO info{};
  info.cb = sizeof info;
  info.fFormat = ICON_DATA;
  info.cbIconData = static_cast<ULONG>(icon.size());
  info.pIconData = icon.data();  // header and bytes apart: the shell reads through pIconData
  ASSERT_TRUE(_wpSetIconData(program, &info));
  WPObject* shadow = _wpCreateShadowObject(program, desktop(), FALSE);
  std::string iconPath = writeFile("DISK.ICO", realIcon("fm2/art.ico"));
  WPObject* file = shell::createFileObject(iconPath, notes);
  WPObject* passing = make(WPTransientClassData.classObject, "Passing", nullptr, notes);
  ASSERT_TRUE(shadow && file && passing);
  const HOBJECT programHandle = shell::handleOfObject(program);
  const HOBJECT shadowHandle = shell::handleOfObject(shadow);
  const auto saved = shell::saveDesktop();
  ASSERT_TRUE(saved) << saved.error();

  shell::closeDesktop();
  EXPECT_EQ(shell::objectFromId("<NOTES>"), nullptr);
  const auto opened = shell::openDesktop(dir());
  ASSERT_TRUE(opened) << opened.error();

  WPObject* restored = shell::objectFromId("<NOTES>");
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(_somIsA(restored, NoteFolderClassData.classObject));
  EXPECT_STREQ(noteData(restored)->note, "kept across runs");
  EXPECT_STREQ(_wpQueryTitle(restored), "Notes");
  EXPECT_EQ(shell::folderOf(restored), desktop());
  auto contents = shell::folderContents(restored);
  ASSERT_EQ(contents.size(), 2u);  // the transient object was not saved
  WPObject* editor = contents[0];
  EXPECT_EQ(shell::handleOfObject(editor), programHandle);
  EXPECT_STREQ(_wpQueryTitle(editor), "Editor");
  EXPECT_NE(_wpQueryStyle(editor) & OBJSTYLE_NODELETE, 0u);
  EXPECT_EQ(shell::iconBytesOf(editor), icon);
  EXPECT_EQ(shell::filePathOf(contents[1]), iconPath);
  EXPECT_TRUE(_somIsA(contents[1], WPIconClassData.classObject));
  WPObject* link = shell::objectFromHandle(shadowHandle);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(_wpQueryShadowedObject(link, FALSE), editor);
  // New objects do not take a handle that a restored object has.
  WPObject* fresh = make(WPProgramClassData.classObject, "Fresh");
  EXPECT_GT(shell::handleOfObject(fresh), shadowHandle);
}

TEST_F(Desktop, ADamagedSavedDesktopIsRefusedAndLeftAsItWas) {
  make(NoteFolderClassData.classObject, "Keep me", "OBJECTID=<KEEP>");
  ASSERT_TRUE(shell::saveDesktop());
  const std::string file = dir() + "/desktop.txt";
  std::string saved = readAll(file);
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no header", "object 1 -\n"},
      {"bad hex", saved + "object 90 zz 0 -\n"},
      {"state before any object", "TESSALY-DESKTOP 1\nstate 41 1 42\n"},
      {"handle out of range", saved + "object 99999999999 4142 0 -\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    const auto opened = shell::openDesktop(dir());
    ASSERT_FALSE(opened) << c.what;
    EXPECT_NE(opened.error().find("desktop.txt"), std::string::npos)
        << c.what << ": " << opened.error();
    EXPECT_EQ(readAll(file), c.text) << c.what;
  }
  // The desktop that was open is still there.
  EXPECT_NE(shell::objectFromId("<KEEP>"), nullptr);
}

TEST_F(Desktop, CreatingByClassNameHonoursAnExistingIdentifier) {
  HOBJECT first =
      WinCreateObject("WPProgram", "First", "OBJECTID=<ONE>", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(
      WinCreateObject("WPProgram", "Again", "OBJECTID=<ONE>", "<WP_DESKTOP>", CO_FAILIFEXISTS), 0u);
  EXPECT_EQ(WinCreateObject("WPProgram", "Updated", "OBJECTID=<ONE>;TITLE=Updated", "<WP_DESKTOP>",
                            CO_UPDATEIFEXISTS),
            first);
  EXPECT_STREQ(_wpQueryTitle(shell::objectFromHandle(first)), "Updated");
  HOBJECT replaced =
      WinCreateObject("WPFolder", "Replaced", "OBJECTID=<ONE>", "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
  ASSERT_NE(replaced, 0u);
  EXPECT_NE(replaced, first);
  EXPECT_EQ(shell::objectFromHandle(first), nullptr);
  EXPECT_EQ(shell::objectFromId("<ONE>"), shell::objectFromHandle(replaced));

  EXPECT_EQ(WinCreateObject("NoSuchClass", "X", "", "<WP_DESKTOP>", 0), 0u);
  EXPECT_EQ(WinCreateObject("WPProgram", "X", "", "<NO_SUCH_FOLDER>", 0), 0u);
  EXPECT_NE(WinCreateObject("WPProgram", "X", "", "<ONE>", 0), 0u);  // <ONE> is a folder now
  EXPECT_FALSE(WinRegisterObjectClass("QRXFolder", "NoSuchModule"));
}

TEST_F(Desktop, DropsMoveCopyAndLinkIntoAFolder) {
  WPObject* box = make(NoteFolderClassData.classObject, "Box");
  WPObject* moved = make(WPProgramClassData.classObject, "Moved");
  WPObject* copied = make(NoteFolderClassData.classObject, "Copied", "NOTE=copy me");
  WPObject* linked = make(WPProgramClassData.classObject, "Linked");

  EXPECT_EQ(LONGFROMMR(shell::dragOver({moved}, box, DO_DEFAULT)),
            ULONG(DOR_DROP | (DO_MOVE << 16)));
  ASSERT_TRUE(shell::drop({moved}, box, DO_MOVE));
  ASSERT_TRUE(shell::drop({copied}, box, DO_COPY));
  ASSERT_TRUE(shell::drop({linked}, box, DO_LINK));
  auto contents = shell::folderContents(box);
  ASSERT_EQ(contents.size(), 3u);
  EXPECT_EQ(contents[0], moved);
  EXPECT_EQ(shell::folderOf(moved), box);
  EXPECT_NE(contents[1], copied);
  EXPECT_STREQ(noteData(contents[1])->note, "copy me");
  EXPECT_EQ(shell::folderOf(copied), desktop());
  EXPECT_TRUE(_somIsA(contents[2], WPShadowClassData.classObject));
  EXPECT_EQ(_wpQueryShadowedObject(contents[2], FALSE), linked);

  // A folder does not go into itself, and an object that may not move is not moved.
  EXPECT_FALSE(shell::drop({box}, box, DO_MOVE));
  WPObject* inner = make(WPFolderClassData.classObject, "Inner", nullptr, box);
  EXPECT_EQ(LONGFROMMR(shell::dragOver({box}, inner, DO_MOVE)) & 0xFFFF, ULONG(DOR_NEVERDROP));
  WPObject* pinned = make(WPProgramClassData.classObject, "Pinned", "NOMOVE=YES");
  EXPECT_EQ(LONGFROMMR(shell::dragOver({pinned}, box, DO_MOVE)) & 0xFFFF, ULONG(DOR_NODROPOP));
  EXPECT_FALSE(shell::drop({pinned}, box, DO_MOVE));
  EXPECT_EQ(shell::folderOf(pinned), desktop());
  // Plain objects take no drops.
  EXPECT_EQ(LONGFROMMR(shell::dragOver({moved}, linked, DO_MOVE)) & 0xFFFF, ULONG(DOR_NEVERDROP));
}

TEST_F(Desktop, DragItemsThatTheShellDidNotMakeCarryNoObject) {
  WPObject* box = make(WPFolderClassData.classObject, "Box");
  WPObject* program = make(WPProgramClassData.classObject, "Program");
  std::uintptr_t genuine = wpRecordOfObject(program);
  ASSERT_NE(genuine, 0u);
  EXPECT_EQ(OBJECT_FROM_PREC(genuine), program);

  // A record laid out like the shell's, the object in the word in front: still not the shell's.
  struct {
    WPObject* object;
    std::uintptr_t record[4];
  } forged{program, {0, 0, 0, 0}};
  const std::uintptr_t foreign[] = {0, 1, reinterpret_cast<std::uintptr_t>(forged.record),
                                    reinterpret_cast<std::uintptr_t>(program)};
  for (std::uintptr_t id : foreign) EXPECT_EQ(OBJECT_FROM_PREC(id), nullptr) << id;

  PDRAGINFO pdi = DrgAllocDraginfo(2);
  ASSERT_NE(pdi, nullptr);
  pdi->usOperation = DO_MOVE;
  DrgQueryDragitemPtr(pdi, 0)->ulItemID = genuine;
  DrgQueryDragitemPtr(pdi, 1)->ulItemID = reinterpret_cast<std::uintptr_t>(forged.record);
  EXPECT_EQ(DrgQueryDragitemPtr(pdi, 2), nullptr);
  EXPECT_EQ(DrgQueryDragitemCount(pdi), 2u);
  EXPECT_EQ(LONGFROMMR(shell::dragOverRecord(pdi, box)) & 0xFFFF, ULONG(DOR_NEVERDROP));
  EXPECT_FALSE(shell::dropRecord(pdi, box));
  EXPECT_EQ(shell::folderOf(program), desktop());
  DrgFreeDraginfo(pdi);

  // The record of an object that is gone carries nothing either.
  EXPECT_EQ(_wpDelete(program, 0), OK_DELETE);
  EXPECT_EQ(OBJECT_FROM_PREC(genuine), nullptr);
}

}  // namespace
}  // namespace wptest
