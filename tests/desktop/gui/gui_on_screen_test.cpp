// The graphical desktop on a real X display (Xvfb), worked with the real X pointer (xdotool):
// qrxdesk --gui runs as its own process, the test finds the icons on the screen by their pixels,
// drags with the mouse, and checks the results outside the window: the library with glyphbox,
// the desktop with the script host's `list`.
#include "screen_pictures.h"
#include "tests/support/host_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace tessaly::desktop::gui::testing {
namespace {

namespace fs = std::filesystem;
using tessaly::desktop::testing::digestOf;
using tessaly::desktop::testing::linesOf;
using tessaly::desktop::testing::readFile;
using tessaly::desktop::testing::runGlyphbox;
using tessaly::desktop::testing::runHost;
using tessaly::desktop::testing::RunOutput;
using tessaly::desktop::testing::runProgram;
using tessaly::desktop::testing::Scratch;

bool onPath(const std::string& program, const fs::path& scratch) {
  return runProgram({{"/usr/bin/which", program}, scratch}).status == 0;
}

void pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!onPath(tool, scratch_.path()))
        GTEST_SKIP() << tool << " is not installed (scripts/test.sh installs it)";
    }
    startServer();
    scratch_.sampleIcon("disk", "disk.ico");
    scratch_.sampleIcon("folder", "folder.ico");
    ASSERT_EQ(runGlyphbox(scratch_, {"mylib", "disk.ico", "folder.ico"}).status, 0);
  }

  void TearDown() override {
    for (pid_t pid : {desktop_, helper_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

  // A program on the test's display, its output into files of the scratch directory.
  pid_t spawn(const std::vector<std::string>& argv, const std::string& name) {
    std::vector<std::string> environment;
    std::string leakOptions = "LSAN_OPTIONS=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.starts_with(leakOptions)) {
        leakOptions = text + ":";
      } else if (!text.starts_with("DISPLAY=") && !text.starts_with("QT_QPA_PLATFORM=")) {
        environment.push_back(text);
      }
    }
    environment.push_back("DISPLAY=" + display_);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    // In a build with LeakSanitizer: what the X platform's libraries leave is theirs.
    environment.push_back(leakOptions + "suppressions=" TESSALY_SOURCE_DIR
                                        "/tests/desktop/gui/lsan-suppressions.txt");
    std::vector<char*> envp, args;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = argv;
    for (std::string& arg : copy) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (scratch_ / (name + ".out")).string();
    const std::string err = (scratch_ / (name + ".err")).string();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, scratch_.path().c_str());
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // An X server of the test's own. The display number is taken from a range of its own (other
  // X servers on the machine take the low ones) and the next one tried when it is in use; the
  // server writes the number to `ready` once it takes clients.
  void startServer() {
    for (int display = 300 + static_cast<int>(::getpid() % 400), tries = 0; tries < 20;
         ++display, ++tries) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, (scratch_ / "xvfb.err").c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0644);
      posix_spawn_file_actions_addclose(&actions, ready[0]);
      // Without access control (-ac): the server names itself ready before it has made its
      // list of the local clients it lets in, and a client that comes at once is turned away.
      std::vector<std::string> argv = {"Xvfb",        ":" + std::to_string(display),
                                       "-displayfd",  std::to_string(ready[1]),
                                       "-screen",     "0",
                                       "1280x800x24", "-nolisten",
                                       "tcp",         "-ac"};
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, args.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      ::close(ready[1]);
      // The server writes the number and then its newline in two writes, and ends when the
      // second finds the pipe closed: read up to the newline.
      std::string number;
      for (char c = 0; spawned == 0 && ::read(ready[0], &c, 1) == 1 && c != '\n';) number += c;
      ::close(ready[0]);
      if (!number.empty()) {
        display_ = ":" + std::to_string(display);
        // A loaded machine may take seconds before the server answers its first client.
        bool answers = false;
        for (int tries = 0; tries < 300 && !answers; ++tries) {
          answers = xdotool({"getmouselocation"}).status == 0;
          if (!answers) pause(100);
        }
        ASSERT_TRUE(answers) << "the X server on " << display_ << " took no client within 30 s";
        return;
      }
      if (spawned == 0) ::waitpid(server_, nullptr, 0);
      server_ = -1;
    }
    FAIL() << "no X server could be started";
  }

  RunOutput xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + display_, "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram({argv, scratch_.path()});
  }

  // qrxdesk --gui on the display with a script; waits until the window titled `window` shows.
  void startDesktop(const std::string& script, const std::string& window) {
    scratch_.write("scene.qd", script);
    desktop_ = spawn({QRXDESK_PROGRAM, "--gui", "--desktop", (scratch_ / "desk").string(),
                      (scratch_ / "scene.qd").string()},
                     "qrxdesk");
    ASSERT_GT(desktop_, 0);
    bool shown = false;
    for (int tries = 0; tries < 300 && !shown; ++tries) {
      shown = xdotool({"search", "--onlyvisible", "--name", window}).status == 0;
      if (!shown) pause(100);
    }
    ASSERT_TRUE(shown) << window
                       << " did not show; qrxdesk said: " << readFile(scratch_ / "qrxdesk.err")
                       << "\nthe X server said: " << readFile(scratch_ / "xvfb.err");
    pause(700);  // the first paint of every icon
  }

  // Ends the graphical desktop as a person closing it would, so that it saves and lets go of
  // the desktop directory.
  void endDesktop() {
    ::kill(desktop_, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int tries = 0; tries < 600 && !ended; ++tries) {
      ended = ::waitpid(desktop_, &status, WNOHANG) == desktop_;
      if (!ended) pause(50);
    }
    if (!ended) {
      ::kill(desktop_, SIGKILL);
      ::waitpid(desktop_, &status, 0);
    }
    desktop_ = -1;
    EXPECT_TRUE(ended) << "qrxdesk did not end within 30 s of SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << readFile(scratch_ / "qrxdesk.err");
  }

  // A window at 900,600 that drags the file out, as a file manager does.
  void showFileDragSource(const fs::path& file) {
    helper_ = spawn({FILE_DRAG_SOURCE, file.string(), "900", "600"}, "source");
    bool shown = false;
    for (int tries = 0; tries < 50 && !shown; ++tries) {
      shown = xdotool({"search", "--onlyvisible", "--name", "file drag source"}).status == 0;
      if (!shown) pause(100);
    }
    ASSERT_TRUE(shown);
    pause(300);
  }

  // The real pointer presses at one point, moves in steps to the other and lets go.
  void dragWithMouse(QPoint from, QPoint to) {
    xdotool({"mousemove", std::to_string(from.x()), std::to_string(from.y())});
    pause(150);
    xdotool({"mousedown", "1"});
    pause(150);
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step) {
      const QPoint at = from + (to - from) * step / kSteps;
      xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y())});
      pause(60);
    }
    pause(300);
    xdotool({"mouseup", "1"});
    pause(800);
  }

  QPoint onlyPlaceOf(const QImage& screen, const QImage& picture) {
    const std::vector<QPoint> places = findPicture(screen, picture, screen.rect());
    EXPECT_EQ(places.size(), 1u);
    return places.empty() ? QPoint()
                          : places.front() + QPoint(picture.width() / 2, picture.height() / 2);
  }

  std::string listed(const std::string& folder, const std::string& title) {
    const auto run = runHost(scratch_, "list " + folder + "\n");
    for (const std::string& line : linesOf(run.out)) {
      if (line.starts_with(title + "\t")) return line.substr(line.rfind('\t') + 1);
    }
    return "(not listed)";
  }

  Scratch scratch_;
  std::string display_;
  pid_t server_ = -1;
  pid_t desktop_ = -1;
  pid_t helper_ = -1;
};

TEST_F(OnScreen, TheMouseDragsAProgramOntoAnIconObject) {
  const fs::path star = scratch_.sampleIcon("star", "star.ico");
  startDesktop("create QRXFolder \"Icons\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=" +
                   (scratch_ / "mylib.qrx").string() +
                   "\"\n"
                   "create WPProgram \"Editor\" in <WP_DESKTOP> setup \"ICONFILE=" +
                   star.string() + "\"\nopen \"Icons\"\n",
               "Icons - Icon View");
  const QImage screen = screenshot(display_, scratch_.path());
  const QPoint editor = onlyPlaceOf(screen, shellPictureOf(star, scratch_ / "probe"));
  const QPoint disk =
      onlyPlaceOf(screen, shellPictureOf(scratch_ / "disk.ico", scratch_ / "probe"));
  ASSERT_FALSE(editor.isNull() || disk.isNull());
  const std::string library = readFile(scratch_ / "mylib.qrx");
  dragWithMouse(editor, disk);
  endDesktop();
  EXPECT_EQ(listed("<WP_DESKTOP>", "Editor"), digestOf(scratch_ / "disk.ico"));
  EXPECT_EQ(readFile(scratch_ / "mylib.qrx"), library) << "giving an icon leaves the library";
}

TEST_F(OnScreen, TheMouseDragsAnIconFileFromAnotherProgramOntoAnIconFolder) {
  const fs::path star = scratch_.sampleIcon("star", "STAR.ICO");
  startDesktop("create QRXFolder \"Icons\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=" +
                   (scratch_ / "mylib.qrx").string() + "\"\nopen \"Icons\"\n",
               "Icons - Icon View");
  showFileDragSource(star);
  const QImage screen = screenshot(display_, scratch_.path());
  const QPoint disk =
      onlyPlaceOf(screen, shellPictureOf(scratch_ / "disk.ico", scratch_ / "probe"));
  ASSERT_FALSE(disk.isNull());
  // Onto the folder window's background, below its icons.
  dragWithMouse(QPoint(990, 660), disk + QPoint(150, 200));
  endDesktop();
  EXPECT_EQ(readFile(scratch_ / "source.out"), "copy\n");
  const auto library = runGlyphbox(scratch_, {"mylib", "-v"});
  EXPECT_NE(library.out.find("\nStar "), std::string::npos) << library.out;
}

// A drag that enters a window where nothing takes it (the desktop's background refuses an icon
// object) is still followed across that window: dropped on another Icon Folder's object there,
// the icon joins that folder's library.
TEST_F(OnScreen, AnIconObjectDraggedAcrossTheDesktopJoinsAnotherIconFolder) {
  const fs::path star = scratch_.sampleIcon("star", "star.ico");
  scratch_.sampleIcon("globe", "globe.ico");
  ASSERT_EQ(runGlyphbox(scratch_, {"other", "globe.ico"}).status, 0);
  startDesktop("create QRXFolder \"Icons\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=" +
                   (scratch_ / "mylib.qrx").string() +
                   "\"\ncreate QRXFolder \"Other\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=" +
                   (scratch_ / "other.qrx").string() + ";ICONFILE=" + star.string() +
                   "\"\nopen \"Icons\"\n",
               "Icons - Icon View");
  const QImage screen = screenshot(display_, scratch_.path());
  const QPoint disk =
      onlyPlaceOf(screen, shellPictureOf(scratch_ / "disk.ico", scratch_ / "probe"));
  const QPoint other = onlyPlaceOf(screen, shellPictureOf(star, scratch_ / "probe"));
  ASSERT_FALSE(disk.isNull() || other.isNull());
  dragWithMouse(disk, other);
  endDesktop();
  const auto library = runGlyphbox(scratch_, {"other", "-v"});
  EXPECT_NE(library.out.find("\ndisk "), std::string::npos) << library.out;
}

// A file from a file manager goes only into a folder: over an icon object the pointer says "no
// drop", and nothing is dropped there (the file would keep nothing of an icon given to it),
// also when the drag came over the folder's background first, which takes it.
TEST_F(OnScreen, AFileOverAnIconObjectIsRefusedThere) {
  const fs::path star = scratch_.sampleIcon("star", "star.png");
  startDesktop("create QRXFolder \"Icons\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=" +
                   (scratch_ / "mylib.qrx").string() + "\"\nopen \"Icons\"\n",
               "Icons - Icon View");
  showFileDragSource(star);
  const QImage screen = screenshot(display_, scratch_.path());
  const QPoint disk =
      onlyPlaceOf(screen, shellPictureOf(scratch_ / "disk.ico", scratch_ / "probe"));
  ASSERT_FALSE(disk.isNull());
  const std::string library = readFile(scratch_ / "mylib.qrx");
  dragWithMouse(QPoint(990, 660), disk);
  endDesktop();
  EXPECT_EQ(readFile(scratch_ / "source.out"), "none\n");
  EXPECT_EQ(readFile(scratch_ / "mylib.qrx"), library);
}

TEST_F(OnScreen, EndsAndSavesWhileAModalDialogWaitsForThePerson) {
  startDesktop("create QRXFolder \"Icons\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=" +
                   (scratch_ / "mylib.qrx").string() +
                   "\"\nselect \"Icons\" \"Product information\"\n"
                   "create WPProgram \"After\" in <WP_DESKTOP>\n",
               "Product Information");
  endDesktop();
  // What the script made before the dialog is kept; what came after it is not run.
  EXPECT_NE(listed("<WP_DESKTOP>", "Icons"), "(not listed)");
  EXPECT_EQ(listed("<WP_DESKTOP>", "After"), "(not listed)");
}

// "Open with" from a file manager while the desktop runs already: the second qrxdesk says why it
// cannot open it in a window of its own, and ends once the person has read it.
TEST_F(OnScreen, ASecondDesktopSaysWhyInAWindowAndEndsWhenItIsRead) {
  startDesktop("# nothing but the desktop\n", "Desktop - Icon View");
  const pid_t second = spawn({QRXDESK_PROGRAM, "--gui", "--desktop", (scratch_ / "desk").string(),
                              (scratch_ / "mylib.qrx").string()},
                             "second");
  ASSERT_GT(second, 0);
  bool shown = false;
  for (int tries = 0; tries < 300 && !shown; ++tries) {
    shown = xdotool({"search", "--onlyvisible", "--name", "^qrxdesk$"}).status == 0;
    if (!shown) pause(100);
  }
  EXPECT_TRUE(shown) << "no window says why; standard error: " << readFile(scratch_ / "second.err");
  int status = 0;
  bool ended = ::waitpid(second, &status, WNOHANG) == second;
  EXPECT_FALSE(ended) << "it ended before the person read why";
  xdotool(
      {"search", "--onlyvisible", "--name", "^qrxdesk$", "windowfocus", "--sync", "key", "Return"});
  for (int tries = 0; tries < 200 && !ended; ++tries) {
    ended = ::waitpid(second, &status, WNOHANG) == second;
    if (!ended) pause(50);
  }
  if (!ended) {
    ::kill(second, SIGKILL);
    ::waitpid(second, &status, 0);
  }
  EXPECT_TRUE(ended) << "the answered window did not end it";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_NE(readFile(scratch_ / "second.err").find("is in use by another qrxdesk"),
            std::string::npos)
      << readFile(scratch_ / "second.err");
  endDesktop();
}

TEST_F(OnScreen, EachSampleIconStandsInItsPlaceOnTheScreen) {
  std::vector<std::string> args = {"samples"};
  const std::vector<std::string> samples = {"arrow", "disk", "folder", "globe", "star"};
  for (const std::string& sample : samples) {
    scratch_.sampleIcon(sample, sample + ".ico");
    args.push_back(sample + ".ico");
  }
  ASSERT_EQ(runGlyphbox(scratch_, args).status, 0);
  startDesktop("create QRXFolder \"Sample icons\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=" +
                   (scratch_ / "samples.qrx").string() + "\"\nopen \"Sample icons\"\n",
               "Sample icons - Icon View");
  const QImage screen = screenshot(display_, scratch_.path());
  ASSERT_FALSE(screen.isNull());
  // The folder's window, as the window system has it.
  const auto geometry = xdotool({"search", "--onlyvisible", "--name", "Sample icons - Icon View",
                                 "getwindowgeometry", "--shell"});
  int x = 0, y = 0, width = 0, height = 0;
  for (const std::string& line : linesOf(geometry.out)) {
    if (line.starts_with("X=")) x = std::stoi(line.substr(2));
    if (line.starts_with("Y=")) y = std::stoi(line.substr(2));
    if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
  }
  const QRect window(x, y, width, height);
  ASSERT_FALSE(window.isEmpty()) << geometry.out;
  std::vector<QPoint> places;  // the centre of each icon
  for (const std::string& sample : samples) {
    const QImage picture = shellPictureOf(scratch_ / (sample + ".ico"), scratch_ / "probe");
    const std::vector<QPoint> found = findPicture(screen, picture, window);
    ASSERT_EQ(found.size(), 1u) << sample << " is not shown once, whole, in the folder's window";
    places.push_back(found.front() + QPoint(picture.width() / 2, picture.height() / 2));
  }
  // In the folder's order, side by side in the first row, one cell apart.
  for (std::size_t i = 1; i < places.size(); ++i) {
    const QPoint before = places[i - 1];
    const QPoint now = places[i];
    EXPECT_EQ(now.y(), before.y()) << samples[i];
    EXPECT_EQ(now.x() - before.x(), 100) << samples[i];
  }
  endDesktop();
}

}  // namespace
}  // namespace tessaly::desktop::gui::testing
