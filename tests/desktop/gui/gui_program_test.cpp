// qrxdesk --gui as a program: where it cannot open its windows it says why and ends, before it
// takes the desktop directory; given a library, as a file manager's "Open with" gives it, it
// opens the library's Icon Folder on the person's own desktop.
#include "tests/support/host_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace tessaly::desktop::gui::testing {
namespace {

using tessaly::desktop::testing::runGlyphbox;
using tessaly::desktop::testing::RunOutput;
using tessaly::desktop::testing::runProgram;
using tessaly::desktop::testing::Scratch;

TEST(GuiProgram, SaysWhatIsMissingInsteadOfOpeningWindows) {
  Scratch scratch;
  const std::string desk = (scratch / "desk").string();
  const struct {
    std::vector<std::string> argv;
    const char* said;
  } cases[] = {
      {{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
        QRXDESK_PROGRAM, "--gui", "--desktop", desk},
       "qrxdesk: --gui needs a display: DISPLAY is not set\n"},
      {{"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", QRXDESK_PROGRAM, "--gui", "--desktop", desk,
        (scratch / "missing.qd").string()},
       "qrxdesk: cannot read"},
  };
  for (const auto& c : cases) {
    const auto run = runProgram({c.argv, scratch.path()});
    EXPECT_EQ(run.status, 1) << c.said;
    EXPECT_TRUE(run.err.starts_with(c.said)) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "desk" / "qrxdesk.lock")) << c.said;
  }
}

// Runs `qrxdesk --gui LIBRARY` on Qt's offscreen platform with XDG_DATA_HOME in the scratch
// folder, until it prints its first line; then ends it as a person closing it would (SIGTERM).
// Answers that line.
std::string openLibraryAndClose(const Scratch& scratch, const std::string& library) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv = {"/usr/bin/env",
                                   "QT_QPA_PLATFORM=offscreen",
                                   "XDG_DATA_HOME=" + (scratch / "data").string(),
                                   QRXDESK_PROGRAM,
                                   "--gui",
                                   library};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string line;
  if (spawned == 0) {
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) line += " (ended badly)";
  }
  ::close(out[0]);
  return line;
}

TEST(GuiProgram, OpensALibraryOnThePersonsOwnDesktopInOneIconFolder) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  scratch.sampleIcon("folder", "folder.ico");
  ASSERT_EQ(runGlyphbox(scratch, {"My Icons", "disk.ico", "folder.ico"}).status, 0);
  const std::string library = (scratch / "My Icons.qrx").string();
  // Opened twice, as "Open with" does: the same folder both times.
  const std::string first = openLibraryAndClose(scratch, library);
  EXPECT_TRUE(first.starts_with("<QRX_LIBRARY_") && first.ends_with(">: contents view open"))
      << first;
  EXPECT_EQ(openLibraryAndClose(scratch, library), first);

  // The desktop is the one under XDG_DATA_HOME, and its folder shows the library's icons.
  const std::string desk = (scratch / "data" / "tessaly" / "desktop").string();
  scratch.write("list.qd", "list <WP_DESKTOP>\nopen \"My Icons\"\nlist \"My Icons\"\n");
  const RunOutput listed =
      runProgram({{QRXDESK_PROGRAM, "--desktop", desk, "list.qd"}, scratch.path()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> classes;
  for (const std::string& line : tessaly::desktop::testing::linesOf(listed.out)) {
    if (line.find("\tQRXFolder\t") != std::string::npos) classes.push_back(line);
  }
  EXPECT_EQ(classes.size(), 1u) << listed.out;
  EXPECT_NE(listed.out.find("disk\tQRXTransIcon"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("folder\tQRXTransIcon"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace tessaly::desktop::gui::testing
