// Conformance of program start: WinStartApp runs the program the program table maps the
// executable to, as a real child process, and its end reaches the notify window's queue as
// WM_APPTERMINATENOTIFY.
#include "platform/pm_host.h"
#include "platform/win_calls.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Notice {
  HWND hwnd;
  HAPP happ;
  ULONG code;
  std::string fileAtEnd;  // the edited file as the notify window read it
};

std::mutex g_mutex;
std::vector<Notice> g_notices;
std::string g_watchedFile;

std::string readFile(const std::string& path) { return tessaly::tests::readText(path); }

MRESULT EXPENTRY notifyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_APPTERMINATENOTIFY) {
    std::lock_guard<std::mutex> held(g_mutex);
    g_notices.push_back(
        {hwnd, reinterpret_cast<HAPP>(mp1), LONGFROMMP(mp2), readFile(g_watchedFile)});
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class StartAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notices.clear();
    fs::create_directories(dir_ / "with space");
    // The "editor": waits until the test lets it go (when a file named after its argument with
    // ".go" appended exists), then appends to the file it was given and ends with the status
    // the file's name asks for.
    script_ = (dir_ / "editor.sh").string();
    std::ofstream(script_) << "while [ ! -e \"$1.go\" ]; do sleep 0.01; done\n"
                              "printf edited >> \"$1\"\n"
                              "case \"$1\" in *fail*) exit 3;; esac\n";
    tessaly::pm::setProgram("iconedit.exe", {"/bin/sh", script_});
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    WinRegisterClass(hab_, "TestNotify", notifyProc, 0, 8);
  }
  void TearDown() override {
    tessaly::pm::setProgram("iconedit.exe", {});
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }

  HWND notifyWindow() const {
    return WinCreateWindow(HWND_OBJECT, "TestNotify", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_BOTTOM,
                           0x2412, nullptr, nullptr);
  }

  static HAPP start(HWND notify, const char* executable, const std::string& parameter) {
    PROGDETAILS details{};
    details.Length = sizeof details;
    details.progt.progc = PROG_PM;
    details.progt.fbVisible = SHE_VISIBLE;
    details.pszExecutable = const_cast<PSZ>(executable);
    return WinStartApp(notify, &details, parameter.c_str(), nullptr, 0);
  }

  static void letGo(const std::string& file) { std::ofstream(file + ".go") << ""; }

  tessaly::tests::ScratchFolder scratch_{"tessaly_app"};
  const fs::path& dir_ = scratch_.path();
  std::string script_;
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
};

TEST_F(StartAppTest, TheProgramGetsTheFileAsOneArgumentAndItsEndIsNoticed) {
  // Spaces and shell characters stay part of the one argument: nothing is run through a shell.
  const std::string file = (dir_ / "with space" / "VNT1;$(echo x)'.ICO").string();
  std::ofstream(file) << "icon:";
  g_watchedFile = file;
  HWND notify = notifyWindow();
  // The executable is found by its file name, whatever its case or directory.
  HAPP happ = start(notify, "C:\\OS2\\ICONEDIT.EXE", file);
  ASSERT_NE(happ, NULLHANDLE);
  EXPECT_EQ(readFile(file), "icon:");  // the program waits for the test
  letGo(file);
  ASSERT_TRUE(tessaly::pm::waitForStartedPrograms());
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].hwnd, notify);
  EXPECT_EQ(g_notices[0].happ, happ);
  EXPECT_EQ(g_notices[0].code, 0u);
  EXPECT_EQ(g_notices[0].fileAtEnd, "icon:edited");  // the notice came after the program's work
  EXPECT_TRUE(WinDestroyWindow(notify));
}

// A started program sees the environment as DosScanEnv answers it: the host's values, without
// the variables the host unset.
TEST_F(StartAppTest, TheProgramGetsTheHostsEnvironment) {
  const std::string file = (dir_ / "env.txt").string();
  tessaly::pm::setProgram("envdump.exe", {"/bin/sh", "-c",
                                          "printf '%s|%s' \"$TESSALY_APP_TMP\" "
                                          "\"${TESSALY_APP_GONE-unset}\" > \"$0\""});
  ::setenv("TESSALY_APP_GONE", "present", 1);
  tessaly::pm::setEnvironmentValue("TESSALY_APP_TMP", "/host/tmp");
  tessaly::pm::setEnvironmentValue("TESSALY_APP_GONE", std::nullopt);
  const HAPP happ = start(NULLHANDLE, "envdump.exe", file);
  tessaly::pm::inheritEnvironmentValue("TESSALY_APP_TMP");
  tessaly::pm::inheritEnvironmentValue("TESSALY_APP_GONE");
  ::unsetenv("TESSALY_APP_GONE");
  tessaly::pm::setProgram("envdump.exe", {});
  ASSERT_NE(happ, NULLHANDLE);
  ASSERT_TRUE(tessaly::pm::waitForStartedPrograms());
  EXPECT_EQ(readFile(file), "/host/tmp|unset");
}

TEST_F(StartAppTest, EachProgramEndsWithItsOwnNotice) {
  const std::string first = (dir_ / "a.ico").string(), second = (dir_ / "fail.ico").string();
  g_watchedFile = first;
  HWND notify = notifyWindow();
  HAPP a = start(notify, "iconedit.exe", first);
  HAPP b = start(notify, "iconedit.exe", second);
  ASSERT_NE(a, NULLHANDLE);
  ASSERT_NE(b, NULLHANDLE);
  EXPECT_NE(a, b);
  letGo(first);
  letGo(second);
  ASSERT_TRUE(tessaly::pm::waitForStartedPrograms());
  ASSERT_EQ(g_notices.size(), 2u);
  for (const Notice& n : g_notices) EXPECT_EQ(n.code, n.happ == b ? 3u : 0u);
  EXPECT_NE(g_notices[0].happ, g_notices[1].happ);
}

TEST_F(StartAppTest, AWindowDestroyedBeforeTheEndGetsNothing) {
  const std::string file = (dir_ / "gone.ico").string();
  HWND notify = notifyWindow();
  ASSERT_NE(start(notify, "iconedit.exe", file), NULLHANDLE);
  // Still running: a wait with a limit gives up.
  EXPECT_FALSE(tessaly::pm::waitForStartedPrograms(std::chrono::milliseconds(20)));
  ASSERT_TRUE(WinDestroyWindow(notify));
  letGo(file);
  ASSERT_TRUE(tessaly::pm::waitForStartedPrograms());
  EXPECT_TRUE(g_notices.empty());
  EXPECT_EQ(readFile(file), "edited");
}

TEST_F(StartAppTest, NoticeIsHandledOnTheNotifyWindowsOwnThread) {
  const std::string file = (dir_ / "thread.ico").string();
  std::atomic<HWND> notify{NULLHANDLE};
  std::thread worker([&] {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    notify = notifyWindow();
    QMSG qmsg{};
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    WinDestroyWindow(notify);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
  });
  while (notify == NULLHANDLE) std::this_thread::yield();
  ASSERT_NE(start(notify, "iconedit.exe", file), NULLHANDLE);
  letGo(file);
  EXPECT_TRUE(tessaly::pm::waitForStartedPrograms());  // returns once the worker handled it
  {
    std::lock_guard<std::mutex> held(g_mutex);
    EXPECT_EQ(g_notices.size(), 1u);
    for (const Notice& n : g_notices) EXPECT_EQ(n.hwnd, notify.load());
  }
  WinPostMsg(notify, WM_QUIT, nullptr, nullptr);
  worker.join();
}

TEST_F(StartAppTest, ProgramsThatCannotStartGiveNoHandle) {
  HWND notify = notifyWindow();
  EXPECT_EQ(start(notify, "unknown.exe", "x"), NULLHANDLE);
  tessaly::pm::setProgram("missing.exe", {(dir_ / "no-such-program").string()});
  EXPECT_EQ(start(notify, "missing.exe", "x"), NULLHANDLE);
  tessaly::pm::setProgram("missing.exe", {});
  PROGDETAILS details{};
  details.Length = 72;  // the 32-bit size: not this platform's structure
  details.pszExecutable = const_cast<PSZ>("iconedit.exe");
  EXPECT_EQ(WinStartApp(notify, &details, "x", nullptr, 0), NULLHANDLE);
  EXPECT_EQ(WinStartApp(notify, nullptr, "x", nullptr, 0), NULLHANDLE);
  EXPECT_TRUE(tessaly::pm::waitForStartedPrograms());
  EXPECT_TRUE(g_notices.empty());
}

}  // namespace
