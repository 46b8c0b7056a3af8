// Dropping desktop objects on an icon object, in the stand-in shell with the real module. The
// shell keeps per-index icons from system version 20.30 on; the tests below run once as the
// stand-in's own 20.45 and, through DropsBehaveAlikeOnA2010System, once more as 20.10.
#include "platform/drg.h"
#include "platform/shell_desktop.h"
#include "platform/wpshadow.h"
#include "tests/support/shell_testing.h"
#include "tests/wps/qrx_ui_desk.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qrxui {
namespace {

using tessaly::shell::iconBytesOf;

constexpr ULONG kAllowed = 0xBFFF0001;
constexpr ULONG kNeverHere = 0xBFFF0003;

class QrxUiDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk();
    dir_ = testDirectory();
    folder_ = openIconFolder(makeLibrary(dir_, {drawnIconPath(101), drawnIconPath(107)}));
    icons_ = iconObjects(folder_);
    ASSERT_EQ(icons_.size(), 2u);
    for (int i = 0; i < 3; ++i) programs_.push_back(program("Program " + std::to_string(i)));
    writeFile(dir_ / "file.ico", drawnIcon(113));
    iconFile_ = tessaly::shell::createFileObject((dir_ / "file.ico").string(),
                                                 tessaly::shell::objectFromId("<WP_DESKTOP>"));
    ASSERT_NE(iconFile_, nullptr);
  }
  void TearDown() override { clearDesktop(); }

  static WPObject* program(const std::string& title) {
    HOBJECT h = WinCreateObject("WPProgram", title.c_str(), "", "<WP_DESKTOP>", CO_FAILIFEXISTS);
    WPObject* o = tessaly::shell::objectFromHandle(h);
    EXPECT_NE(o, nullptr);
    return o;
  }

  static ULONG reply(MRESULT r) { return LONGFROMMR(r); }

  fs::path dir_;
  WPObject* folder_ = nullptr;
  WPObject* iconFile_ = nullptr;
  std::vector<WPObject*> icons_;
  std::vector<WPObject*> programs_;
};

TEST_F(QrxUiDropTest, DragOverAllowsShellObjectsAndRefusesIconsForTheWholeDrag) {
  struct Case {
    const char* what;
    std::vector<WPObject*> dragged;
    ULONG expected;
  };
  const Case cases[] = {
      {"three programs", programs_, kAllowed},
      {"nothing", {}, kAllowed},
      {"a program and another icon object", {programs_[0], icons_[1]}, kNeverHere},
      {"an icon file and a program", {iconFile_, programs_[0]}, kNeverHere},
      {"the icon object itself", {icons_[0]}, kNeverHere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (USHORT operation : {USHORT{DO_DEFAULT}, USHORT{DO_COPY}, USHORT{DO_MOVE}}) {
      EXPECT_EQ(reply(tessaly::shell::dragOver(c.dragged, icons_[0], operation)), c.expected);
    }
  }
}

TEST_F(QrxUiDropTest, ItemsThatDidNotComeFromTheShellAreRefusedAndNeverTouched) {
  // An item identifier that points at memory of somebody else's: it must not be read as a
  // container record.
  std::uintptr_t foreign[4] = {reinterpret_cast<std::uintptr_t>(programs_[0]), 0, 0, 0};
  for (std::uintptr_t id : {reinterpret_cast<std::uintptr_t>(&foreign[1]), std::uintptr_t{0}}) {
    PDRAGINFO info = DrgAllocDraginfo(2);
    ASSERT_NE(info, nullptr);
    info->usOperation = DO_MOVE;
    DrgQueryDragitemPtr(info, 0)->ulItemID = wpRecordOfObject(programs_[1]);
    DrgQueryDragitemPtr(info, 1)->ulItemID = id;
    const std::vector<BYTE> before = iconBytesOf(programs_[0]);

    EXPECT_EQ(reply(tessaly::shell::dragOverRecord(info, icons_[0])), kNeverHere);
    EXPECT_EQ(_wpDrop(icons_[0], NULLHANDLE, info, DrgQueryDragitemPtr(info, 1)), nullptr);

    EXPECT_EQ(iconBytesOf(programs_[0]), before);
    DrgFreeDraginfo(info);
  }
}

TEST_F(QrxUiDropTest, EveryDroppedObjectTakesTheIcon) {
  ASSERT_TRUE(tessaly::shell::drop(programs_, icons_[0], DO_MOVE));
  for (WPObject* p : programs_) EXPECT_EQ(iconBytesOf(p), drawnIcon(101));
  EXPECT_EQ(iconBytesOf(icons_[0]), drawnIcon(101)) << "the icon object keeps its own icon";
}

TEST_F(QrxUiDropTest, CopyDropSetsTheSecondIconOnlyWhereTheShellKeepsOne) {
  const bool perIndexIcons = systemMinor() >= 30;
  struct Case {
    USHORT operation;
    bool secondIcon;  // else the normal icon
  };
  const Case cases[] = {
      {DO_COPY, perIndexIcons},
      {DO_MOVE, false},
      {DO_LINK, false},
      {DO_DEFAULT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    WPObject* target = program("Target");
    const std::vector<BYTE> normalBefore = iconBytesOf(target);

    ASSERT_TRUE(tessaly::shell::drop({target}, icons_[1], c.operation));

    if (c.secondIcon) {
      EXPECT_EQ(tessaly::shell::ownIconBytesOf(target, 1), drawnIcon(107));
      EXPECT_EQ(iconBytesOf(target), normalBefore) << "the normal icon stays";
    } else {
      EXPECT_TRUE(tessaly::shell::ownIconBytesOf(target, 1).empty());
      EXPECT_EQ(iconBytesOf(target), drawnIcon(107));
    }
    _wpDelete(target, 0);
  }
}

TEST_F(QrxUiDropTest, DroppedShadowGivesTheIconToItsObject) {
  WPObject* shadow =
      _wpCreateShadowObject(programs_[2], tessaly::shell::objectFromId("<WP_DESKTOP>"), FALSE);
  ASSERT_NE(shadow, nullptr);

  ASSERT_TRUE(tessaly::shell::drop({shadow}, icons_[0], DO_MOVE));

  EXPECT_EQ(iconBytesOf(programs_[2]), drawnIcon(101));
  EXPECT_TRUE(tessaly::shell::ownIconBytesOf(shadow, 0).empty()) << "the shadow got nothing itself";
}

// The tests above once more, in a process whose shell reports version 20.10.
TEST(QrxUiDropOnOlderSystem, DropsBehaveAlikeOnA2010System) {
  runInFreshProcess("QrxUiDropTest.*", std::string(kSystemMinorVariable) + "=10");
}

}  // namespace
}  // namespace qrxui
