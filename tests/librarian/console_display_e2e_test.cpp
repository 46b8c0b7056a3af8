// glyphbox showing a library in a real terminal: tmux runs it in an 80 by 25 window, the test
// types keys and reads back the characters and colours of the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "glyphbox_harness.h"
#include "librarian/console_display.h"
#include "library/icon_compressor.h"
#include "library/library_format.h"
#include "platform/console/memory_console.h"

namespace tessaly {
namespace {

std::string runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  pclose(pipe);
  return output;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// One cell of the captured screen: its character and colours as terminal colour numbers
// (0-15; -1 for the terminal's own colour).
struct ShownCell {
  std::string character;
  int foreground = -1;
  int background = -1;
};
using ShownScreen = std::vector<std::vector<ShownCell>>;

// Reads `tmux capture-pane -e` output: text with SGR sequences, whose colours carry on from
// line to line.
ShownScreen parseCapture(const std::string& capture) {
  ShownScreen screen(1);
  int foreground = -1;
  int background = -1;
  for (std::size_t i = 0; i < capture.size();) {
    const char c = capture[i];
    if (c == '\n') {
      screen.emplace_back();
      ++i;
    } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find('m', i);
      if (end == std::string::npos) break;
      std::string codes = capture.substr(i + 2, end - i - 2);
      std::size_t start = 0;
      while (start <= codes.size()) {
        const std::size_t semi = std::min(codes.find(';', start), codes.size());
        const int code = semi > start ? std::stoi(codes.substr(start, semi - start)) : 0;
        if (code == 0) foreground = background = -1;
        if (code >= 30 && code <= 37) foreground = code - 30;
        if (code >= 90 && code <= 97) foreground = code - 90 + 8;
        if (code == 39) foreground = -1;
        if (code >= 40 && code <= 47) background = code - 40;
        if (code >= 100 && code <= 107) background = code - 100 + 8;
        if (code == 49) background = -1;
        start = semi + 1;
      }
      i = end + 1;
    } else {
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(c);
      if (lead >= 0xF0) {
        length = 4;
      } else if (lead >= 0xE0) {
        length = 3;
      } else if (lead >= 0xC0) {
        length = 2;
      }
      screen.back().push_back({capture.substr(i, length), foreground, background});
      i += length;
    }
  }
  return screen;
}

std::string rowText(const ShownScreen& screen, std::size_t row) {
  std::string text;
  if (row < screen.size()) {
    for (const ShownCell& cell : screen[row]) text += cell.character;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The terminal colour a text colour is shown in: the terminal counts red before blue.
int terminalColour(int textColour) {
  constexpr std::array<int, 8> order{0, 4, 2, 6, 1, 5, 3, 7};
  return (textColour & 8) + order[textColour & 7];
}

class Tmux {
 public:
  Tmux() : socket_("tessaly-display-" + std::to_string(getpid())) {}
  ~Tmux() { tmux("kill-server"); }

  std::string tmux(const std::string& arguments) const {
    return runCommand("tmux -u -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
  }
  void start(const std::string& shellCommand) const {
    tmux("new-session -d -x 80 -y 25 -s display " + quoted(shellCommand));
  }
  void keys(const std::string& keys) const { tmux("send-keys -t display " + keys); }
  std::string capture() const { return tmux("capture-pane -e -p -t display"); }

  // Waits (up to half a minute, for slow sanitizer builds) until the screen passes `test`.
  ShownScreen waitFor(const std::function<bool(const ShownScreen&)>& test) const {
    ShownScreen screen;
    for (int attempt = 0; attempt < 300; ++attempt) {
      screen = parseCapture(capture());
      if (test(screen)) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the screen never showed what was expected:\n" << capture();
    return screen;
  }

 private:
  std::string socket_;
};

std::function<bool(const ShownScreen&)> nameShown(const std::string& name) {
  return [name](const ShownScreen& screen) { return rowText(screen, 18) == name; };
}

// The screen must show `file`'s icon in the cells and colours the display paints for it.
void expectIconShown(const ShownScreen& screen, const std::string& file) {
  SCOPED_TRACE(file);
  const std::string bytes = glyphbox_test::readFile(file);
  IconEntry entry;
  entry.iconSize = static_cast<std::int16_t>(bytes.size());
  entry.packedData = compressIcon(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  console::MemoryConsole painted;
  drawIcon(entry, painted, 0, 0);
  ASSERT_GE(screen.size(), 16u);
  for (int r = 0; r < 16; ++r) {
    ASSERT_GE(screen[r].size(), 32u) << r;
    for (int c = 0; c < 32; ++c) {
      const ShownCell& shown = screen[r][c];
      const console::Cell cell = painted.cell(r, c);
      ASSERT_EQ(shown.character, "\u2584") << r << "," << c;
      ASSERT_EQ(shown.foreground, terminalColour(cell.attribute & 0x0F)) << r << "," << c;
      ASSERT_EQ(shown.background, terminalColour(cell.attribute >> 4)) << r << "," << c;
    }
  }
}

int countColour(const ShownScreen& screen, int terminalColourWanted) {
  int count = 0;
  for (int r = 0; r < 16 && r < static_cast<int>(screen.size()); ++r) {
    for (const ShownCell& cell : screen[r]) {
      count +=
          (cell.foreground == terminalColourWanted) + (cell.background == terminalColourWanted);
    }
  }
  return count;
}

class ConsoleDisplayInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (runCommand("command -v tmux").empty()) {
      FAIL() << "tmux is needed for this test; scripts/test.sh installs it";
    }
    setenv("LANG", "C.UTF-8", 1);
    folder_ = std::string(TESSALY_SOURCE_DIR) + "/samples/icons/folder.ico";
    globe_ = std::string(TESSALY_SOURCE_DIR) + "/samples/icons/globe.ico";
    real_ = std::string(TESSALY_OS2_ICONS_DIR) + "/fm2/dirsize.ico";
    const auto made = glyphbox_test::runGlyphbox(dir_.path(), {"lib", folder_, globe_, real_});
    ASSERT_EQ(made.status, 0);
    library_ = dir_.read("lib.qrx");
    ASSERT_FALSE(library_.empty());
  }

  // The shell command tmux runs: glyphbox on the library, then what the terminal looks like.
  std::string session() const {
    // The trap keeps the shell alive when Ctrl-C ends glyphbox; glyphbox gets the default
    // action back, as a trapped signal is not inherited.
    return "trap : INT; cd " + quoted(dir_.path()) + " && stty -g > before && " +
           quoted(GLYPHBOX_PATH) + " lib; s=$?; stty -g > after; echo status=$s; exec sleep 600";
  }

  glyphbox_test::ScratchDir dir_;
  std::string folder_, globe_, real_;
  glyphbox_test::FileContents library_;
};

TEST_F(ConsoleDisplayInTmux, ShowsEachIconInItsColoursOneKeyAtATime) {
  Tmux tmux;
  tmux.start(session());

  ShownScreen screen = tmux.waitFor(nameShown("folder"));
  expectIconShown(screen, folder_);
  EXPECT_GT(countColour(screen, terminalColour(console::Yellow)), 400);  // a yellow folder
  EXPECT_EQ(screen[18][0].foreground, 15);                               // the name: white
  EXPECT_EQ(screen[18][0].background, 0);                                // on black
  EXPECT_EQ(rowText(screen, 16), "");
  EXPECT_EQ(rowText(screen, 17), "");

  tmux.keys("Down");  // an escape sequence: one key, one icon
  screen = tmux.waitFor(nameShown("globe"));
  expectIconShown(screen, globe_);
  EXPECT_GT(countColour(screen, terminalColour(console::LightBlue)), 400);  // the sea

  tmux.keys("F5");
  screen = tmux.waitFor(nameShown("dirsize"));
  expectIconShown(screen, real_);

  tmux.keys("Enter");
  // The picture stays; the shell's next line comes right below the name.
  screen = tmux.waitFor([](const ShownScreen& s) { return rowText(s, 19) == "status=0"; });
  EXPECT_EQ(rowText(screen, 18), "dirsize");
  expectIconShown(screen, real_);
  EXPECT_EQ(dir_.read("before"), dir_.read("after"));  // the terminal's modes are back
  EXPECT_EQ(dir_.read("lib.qrx"), library_);           // the library is only read
}

TEST_F(ConsoleDisplayInTmux, CtrlCEndsTheRunAndGivesTheTerminalBack) {
  Tmux tmux;
  tmux.start(session());
  tmux.waitFor(nameShown("folder"));
  tmux.keys("C-c");
  const ShownScreen screen =
      tmux.waitFor([](const ShownScreen& s) { return rowText(s, 19) == "status=130"; });
  EXPECT_EQ(rowText(screen, 18), "folder");
  EXPECT_EQ(dir_.read("before"), dir_.read("after"));
  EXPECT_EQ(dir_.read("lib.qrx"), library_);
  EXPECT_EQ(tmux.tmux("display -p -t display '#{cursor_flag}'"), "1\n");  // cursor visible
}

TEST_F(ConsoleDisplayInTmux, CtrlZGivesTheTerminalBackUntilTheRunContinues) {
  Tmux tmux;
  tmux.start("bash --norc --noprofile");  // a shell with job control
  tmux.keys("-l " + quoted("cd " + quoted(dir_.path()) + " && " + quoted(GLYPHBOX_PATH) + " lib"));
  tmux.keys("Enter");
  tmux.waitFor(nameShown("folder"));
  const auto cursorShown = [&tmux] {
    return tmux.tmux("display -p -t display '#{cursor_flag}'") == "1\n";
  };
  EXPECT_FALSE(cursorShown());

  tmux.keys("C-z");
  tmux.waitFor([](const ShownScreen& s) {
    for (std::size_t row = 0; row < s.size(); ++row) {
      if (rowText(s, row).find("Stopped") != std::string::npos) return true;
    }
    return false;
  });
  EXPECT_TRUE(cursorShown());

  // Back in the foreground the keys are read raw again: one key, the next icon, no Enter.
  tmux.keys("fg Enter");
  tmux.keys("Down");
  tmux.waitFor(nameShown("globe"));
  EXPECT_FALSE(cursorShown());
  tmux.keys("q");
  tmux.waitFor(nameShown("dirsize"));
  tmux.keys("q");
  tmux.keys("-l " + quoted("echo status=$?"));
  tmux.keys("Enter");
  tmux.waitFor([](const ShownScreen& s) {
    for (std::size_t row = 19; row < s.size(); ++row) {
      if (rowText(s, row) == "status=0") return true;
    }
    return false;
  });
  EXPECT_TRUE(cursorShown());
}

}  // namespace
}  // namespace tessaly
