// One host at a time on a desktop directory: the lock as the model takes it, and as two real
// qrxdesk processes meet it (one running, one that was killed).

#include "desktop/desktop_lock.h"
#include "tests/support/host_runner.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

// Checks that a desktop directory has one holder at a time, first with two takes inside the test's
// own process, then between separate host processes. The lock file carries its holder's process
// number, which the refusal quotes, yet a file without a holder blocks nobody. For the second part
// RunningHost keeps one host alive on a pipe and kills it on request, while runHost makes the
// short competing runs.
extern char** environ;

namespace tessaly::desktop::testing {
namespace {

namespace fs = std::filesystem;

using tessaly::tests::contains;

TEST(DesktopLock, TheSecondHolderIsRefusedUntilTheFirstLetsGo) {
  Scratch scratch;
  const std::string dir = scratch.path().string();
  {
    Result<DesktopLock> first = DesktopLock::take(dir);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(readFile(scratch / "qrxdesk.lock"), std::to_string(getpid()) + "\n");

    // The same process asks twice, so the lock has to hold between two takes and not just between
    // two processes; the refusal names the test's own process number.
    Result<DesktopLock> second = DesktopLock::take(dir);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "the desktop directory " + dir +
                                  " is in use by another qrxdesk (process " +
                                  std::to_string(getpid()) + ")");
  }
  EXPECT_TRUE(DesktopLock::take(dir)) << "the lock goes with its holder";
}

TEST(DesktopLock, AFileLeftBehindBlocksNobody) {
  Scratch scratch;
  scratch.write("qrxdesk.lock", "999999999\n");
  Result<DesktopLock> lock = DesktopLock::take(scratch.path().string());
  ASSERT_TRUE(lock) << lock.error();
  // The old number must go completely. Writing "4321\n" over the start of "999999999\n" without
  // truncating the file would leave "4321\n9999\n".
  EXPECT_EQ(readFile(scratch / "qrxdesk.lock"), std::to_string(getpid()) + "\n");
}

TEST(DesktopLock, ADirectoryThatCannotHoldTheLockIsReported) {
  Scratch scratch;
  const std::string missing = (scratch / "no" / "such").string();
  Result<DesktopLock> lock = DesktopLock::take(missing);
  ASSERT_FALSE(lock);
  EXPECT_TRUE(contains(lock.error(), "cannot lock the desktop directory " + missing + ": "))
      << lock.error();
}

// A qrxdesk that reads its commands from a pipe the test writes to, so that it runs for as long
// as the test wants.
class RunningHost {
 public:
  RunningHost(const Scratch& scratch, const fs::path& desk) : out_(scratch / "running.out") {
    int fds[2];
    // Both ends close on exec; the copy made as descriptor 0 does not. If the child inherited the
    // write end, closing input_ would never give it the end of its input.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv = {QRXDESK_PROGRAM, "--desktop", desk.string()};
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    input_ = fds[1];
  }
  // The pipe is closed before the wait, which would otherwise go on for as long as the host waits
  // for commands.
  ~RunningHost() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }
  void send(const std::string& line) { (void)!write(input_, line.data(), line.size()); }

  // What it printed, once it printed `part` (or after a generous while, for the failure message).
  std::string outputOnce(const std::string& part) const {
    for (int tries = 0; tries < 1000 && !contains(readFile(out_), part); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return readFile(out_);
  }

  // Ends like a crash: no save, no unlock, nothing of its own.
  int kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The process has been waited for, so the destructor must not wait for its number again.
    pid_ = -1;
    return status;
  }

 private:
  fs::path out_;
  pid_t pid_ = -1;
  int input_ = -1;
};

TEST(DesktopLock, ASecondQrxdeskIsRefusedAndAKilledOneBlocksNobody) {
  Scratch scratch;
  const fs::path desk = scratch / "desk";
  RunningHost first(scratch, desk);
  ASSERT_GT(first.pid(), 0);
  // The list is there to be waited for: once its line is in the output, the host holds the
  // directory and has carried out the create before it.
  first.send("create WPProgram \"Kept\" in <WP_DESKTOP>\nlist <WP_DESKTOP>\n");
  const std::string listed = first.outputOnce("Kept\tWPProgram");
  ASSERT_TRUE(contains(listed, "Kept\tWPProgram")) << listed;

  const RunOutput refused = runHost(scratch, "list <WP_DESKTOP>\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "qrxdesk: the desktop directory " + desk.string() +
                             " is in use by another qrxdesk (process " +
                             std::to_string(first.pid()) + ")\n");
  EXPECT_TRUE(refused.out.empty()) << refused.out;

  const int status = first.kill();
  // A host that had ended by itself would give an exit status here, so this also shows that it was
  // still running while the other one was refused.
  ASSERT_TRUE(WIFSIGNALED(status));
  const RunOutput after = runHost(scratch, "list <WP_DESKTOP>\n");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(contains(after.out, "Kept\tWPProgram")) << "what it saved before it died stays";
}

}  // namespace
}  // namespace tessaly::desktop::testing
