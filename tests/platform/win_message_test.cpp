// Conformance of windows and message queues: object windows and their words, WM_CREATE and
// WM_DESTROY, the message loop, posting and sending within and across threads, repaints.
#include "platform/win_calls.h"
#include "tests/support/scripted_user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr ULONG WM_PING = WM_USER + 1;
constexpr ULONG WM_ASK_BACK = WM_USER + 2;

struct Seen {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  std::thread::id thread;
};

std::mutex g_mutex;
std::vector<Seen> g_seen;
CREATESTRUCT g_create{};
bool g_refuseCreate = false;
HWND g_askBackTo = NULLHANDLE;

std::vector<Seen> seen() {
  std::lock_guard<std::mutex> held(g_mutex);
  return g_seen;
}

MRESULT EXPENTRY recordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  {
    std::lock_guard<std::mutex> held(g_mutex);
    g_seen.push_back({hwnd, msg, mp1, std::this_thread::get_id()});
  }
  switch (msg) {
    case WM_CREATE:
      g_create = *static_cast<PCREATESTRUCT>(mp2);
      return MRFROMLONG(g_refuseCreate ? TRUE : FALSE);
    case WM_PING: return MRFROMLONG(LONGFROMMP(mp1) + 1);
    case WM_ASK_BACK:
      // Sends to a window of the thread that is waiting for this very answer.
      return WinSendMsg(g_askBackTo, WM_PING, mp1, nullptr);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> held(g_mutex);
      g_seen.clear();
    }
    g_refuseCreate = false;
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    ASSERT_NE(hmq_, NULLHANDLE);
    ASSERT_TRUE(WinRegisterClass(hab_, "TestRecorder", recordingProc, 0, 8));
  }
  void TearDown() override {
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }

  HWND objectWindow(ULONG id = 1, PVOID ctlData = nullptr, HWND parent = HWND_OBJECT) const {
    return WinCreateWindow(parent, "TestRecorder", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM, id,
                           ctlData, nullptr);
  }

  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
};

TEST_F(WindowTest, ObjectWindowGetsItsCreationDataAndKeepsItsWords) {
  int creationData = 42;
  HWND hwnd = WinCreateWindow(HWND_OBJECT, "TestRecorder", "title", 0, 0, 0, 0, 0, NULLHANDLE,
                              HWND_BOTTOM, 0x2412, &creationData, nullptr);
  ASSERT_NE(hwnd, NULLHANDLE);
  auto log = seen();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].msg, ULONG{WM_CREATE});
  EXPECT_EQ(log[0].mp1, &creationData);
  EXPECT_EQ(g_create.pCtlData, &creationData);
  EXPECT_EQ(g_create.id, 0x2412u);
  EXPECT_EQ(g_create.hwndParent, HWND_OBJECT);
  EXPECT_STREQ(g_create.pszClass, "TestRecorder");
  EXPECT_STREQ(g_create.pszText, "title");
  EXPECT_EQ(WinQueryAnchorBlock(hwnd), hab_);

  // Eight bytes of window words hold one pointer at 0; QWL_USER is there besides them.
  EXPECT_EQ(WinQueryWindowPtr(hwnd, 0), nullptr);
  ASSERT_TRUE(WinSetWindowPtr(hwnd, 0, &creationData));
  ASSERT_TRUE(WinSetWindowPtr(hwnd, QWL_USER, &g_create));
  EXPECT_EQ(WinQueryWindowPtr(hwnd, 0), &creationData);
  EXPECT_EQ(WinQueryWindowPtr(hwnd, QWL_USER), &g_create);
  EXPECT_FALSE(WinSetWindowPtr(hwnd, 4, &creationData));  // would reach past the words
  EXPECT_FALSE(WinSetWindowPtr(hwnd, -8, &creationData));
  EXPECT_EQ(WinQueryWindowPtr(hwnd, 0), &creationData);

  EXPECT_TRUE(WinDestroyWindow(hwnd));
  EXPECT_EQ(WinQueryWindowPtr(hwnd, 0), nullptr);
  EXPECT_EQ(WinQueryAnchorBlock(hwnd), NULLHANDLE);
  EXPECT_FALSE(WinDestroyWindow(hwnd));
}

TEST_F(WindowTest, CreationFailsForUnknownClassesRefusedCreatesAndThreadsWithoutQueue) {
  EXPECT_EQ(WinCreateWindow(HWND_OBJECT, "NoSuchClass", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM,
                            1, nullptr, nullptr),
            NULLHANDLE);
  g_refuseCreate = true;
  EXPECT_EQ(objectWindow(), NULLHANDLE);
  auto log = seen();
  ASSERT_EQ(log.size(), 2u);  // the refused window still hears of its end
  EXPECT_EQ(log[0].msg, ULONG{WM_CREATE});
  EXPECT_EQ(log[1].msg, ULONG{WM_DESTROY});
  g_refuseCreate = false;
  HWND made = NULLHANDLE;
  std::thread([&] { made = objectWindow(); }).join();
  EXPECT_EQ(made, NULLHANDLE);
}

TEST_F(WindowTest, PostedMessagesArriveInOrderAndTheLoopEndsWithQuit) {
  HWND a = objectWindow(1), b = objectWindow(2);
  ASSERT_TRUE(WinPostMsg(a, WM_PING, MPFROMLONG(1), nullptr));
  ASSERT_TRUE(WinPostMsg(b, WM_PING, MPFROMLONG(2), nullptr));
  ASSERT_TRUE(WinPostMsg(a, WM_USER + 9, MPFROMLONG(3), nullptr));
  ASSERT_TRUE(WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr));  // the calling thread's own queue

  QMSG qmsg{};
  // Peeking leaves the message; filters pick by window and by message range.
  ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(LONGFROMMP(qmsg.mp1), 1u);
  ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(LONGFROMMP(qmsg.mp1), 2u);
  ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, NULLHANDLE, WM_USER + 5, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(LONGFROMMP(qmsg.mp1), 3u);
  EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, NULLHANDLE, WM_USER + 5, WM_USER + 10, PM_NOREMOVE));

  std::vector<ULONG> order;
  while (WinGetMsg(hab_, &qmsg, NULLHANDLE, 0, 0)) {
    order.push_back(LONGFROMMP(qmsg.mp1));
    EXPECT_EQ(LONGFROMMR(WinDispatchMsg(hab_, &qmsg)), LONGFROMMP(qmsg.mp1) + 1);
  }
  EXPECT_EQ(qmsg.msg, ULONG{WM_QUIT});
  EXPECT_EQ(order, (std::vector<ULONG>{1, 2}));
  EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE));

  // A window that leaves WM_CLOSE to the default procedure ends the loop.
  WinSendMsg(a, WM_CLOSE, nullptr, nullptr);
  EXPECT_FALSE(WinGetMsg(hab_, &qmsg, NULLHANDLE, 0, 0));
}

TEST_F(WindowTest, DestroyingTellsTheWindowThenItsChildrenAndDropsTheirMessages) {
  HWND parent = objectWindow(1);
  HWND child = objectWindow(2, nullptr, parent);
  ASSERT_NE(child, NULLHANDLE);
  EXPECT_EQ(WinWindowFromID(parent, 2), child);
  EXPECT_EQ(WinWindowFromID(parent, 3), NULLHANDLE);
  ASSERT_TRUE(WinPostMsg(child, WM_PING, nullptr, nullptr));

  BOOL fromOtherThread = TRUE;
  std::thread([&] { fromOtherThread = WinDestroyWindow(parent); }).join();
  EXPECT_FALSE(fromOtherThread);  // only the thread that made a window destroys it

  {
    std::lock_guard<std::mutex> held(g_mutex);
    g_seen.clear();
  }
  ASSERT_TRUE(WinDestroyWindow(parent));
  auto log = seen();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].hwnd, parent);
  EXPECT_EQ(log[0].msg, ULONG{WM_DESTROY});
  EXPECT_EQ(log[1].hwnd, child);
  EXPECT_EQ(log[1].msg, ULONG{WM_DESTROY});

  QMSG qmsg{};
  EXPECT_FALSE(WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_NOREMOVE));
  EXPECT_FALSE(WinPostMsg(child, WM_PING, nullptr, nullptr));
  EXPECT_EQ(WinSendMsg(child, WM_PING, MPFROMLONG(5), nullptr), nullptr);
  // A message taken before its window went away is dropped when dispatched.
  HWND gone = objectWindow(3);
  ASSERT_TRUE(WinPostMsg(gone, WM_PING, nullptr, nullptr));
  ASSERT_TRUE(WinPeekMsg(hab_, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
  ASSERT_TRUE(WinDestroyWindow(gone));
  std::size_t before = seen().size();
  EXPECT_EQ(WinDispatchMsg(hab_, &qmsg), nullptr);
  EXPECT_EQ(seen().size(), before);
}

TEST_F(WindowTest, MessagesForAnotherThreadAreHandledOnThatThread) {
  HWND mine = objectWindow(1);
  g_askBackTo = mine;
  std::atomic<HWND> theirs{NULLHANDLE};
  std::thread::id workerId;
  std::thread worker([&] {
    workerId = std::this_thread::get_id();
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    theirs = objectWindow(2);
    QMSG qmsg{};
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    WinDestroyWindow(theirs);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  while (theirs == NULLHANDLE) std::this_thread::yield();

  EXPECT_EQ(LONGFROMMR(WinSendMsg(theirs, WM_PING, MPFROMLONG(41), nullptr)), 42u);
  // The worker, while answering, sends to this thread's window: this thread answers that while
  // it waits, instead of both waiting for ever.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(theirs, WM_ASK_BACK, MPFROMLONG(7), nullptr)), 8u);
  EXPECT_NE(WinQueryAnchorBlock(theirs), hab_);
  ASSERT_TRUE(WinPostMsg(theirs, WM_QUIT, nullptr, nullptr));
  worker.join();

  for (const Seen& s : seen()) {
    if (s.hwnd == theirs.load()) {
      EXPECT_EQ(s.thread, workerId) << s.msg;
    } else if (s.hwnd == mine) {
      EXPECT_EQ(s.thread, std::this_thread::get_id()) << s.msg;
    }
  }
  auto log = seen();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [&](const Seen& s) { return s.hwnd == mine && s.msg == WM_PING; }));
}

TEST_F(WindowTest, InvalidatingAWindowIsToldToTheUserAsARepaint) {
  tessaly::pm::ScriptedUser user;
  tessaly::pm::setUser(&user);
  HWND hwnd = objectWindow();
  RECTL rect{1, 2, 3, 4};
  EXPECT_TRUE(WinInvalidateRect(hwnd, nullptr, FALSE));
  EXPECT_TRUE(WinInvalidateRect(hwnd, &rect, TRUE));
  WinDestroyWindow(hwnd);
  EXPECT_FALSE(WinInvalidateRect(hwnd, nullptr, FALSE));
  tessaly::pm::setUser(nullptr);

  auto repaints = user.repaints();
  ASSERT_EQ(repaints.size(), 2u);
  EXPECT_EQ(repaints[0].hwnd, hwnd);
  EXPECT_FALSE(repaints[0].rect.has_value());
  EXPECT_FALSE(repaints[0].includeChildren);
  ASSERT_TRUE(repaints[1].rect.has_value());
  EXPECT_EQ(repaints[1].rect->yTop, 4);
  EXPECT_TRUE(repaints[1].includeChildren);
}

}  // namespace
