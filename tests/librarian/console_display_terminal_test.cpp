// The terminal side of the console display: ANSI colours and characters, keys from escape
// sequences, and a real terminal (a pseudo-terminal) given back in every way a run can end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/console/ansi.h"
#include "platform/console/terminal_console.h"

namespace tessaly::console {
namespace {

TEST(ConsoleAnsi, AttributesBecomeTheTerminalsSixteenColours) {
  struct Case {
    std::uint8_t attribute;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, "\x1b[37;40m"},  {0xF0, "\x1b[30;107m"}, {0x0F, "\x1b[97;40m"}, {0x1E, "\x1b[93;44m"},
      {0x8C, "\x1b[91;100m"}, {0x43, "\x1b[36;41m"},  {0x26, "\x1b[33;42m"}, {0x59, "\x1b[94;45m"},
  };
  for (const Case& c : cases) EXPECT_EQ(sgrFor(c.attribute), c.sgr) << int(c.attribute);
}

TEST(ConsoleAnsi, CharactersAreCodePage437InUtf8AndNeverControls) {
  EXPECT_EQ(utf8For(0xDC), "\u2584");
  EXPECT_EQ(utf8For('A'), "A");
  EXPECT_EQ(utf8For(' '), " ");
  EXPECT_EQ(utf8For(0x00), " ");
  EXPECT_EQ(utf8For(0x1B), "\u2190");
  EXPECT_EQ(utf8For(0x7F), "\u2302");
  EXPECT_EQ(utf8For(0x9B), "\u00A2");
  EXPECT_EQ(utf8For(0xE1), "\u00DF");
  for (int c = 0; c < 256; ++c) {
    const std::string_view text = utf8For(static_cast<std::uint8_t>(c));
    ASSERT_FALSE(text.empty()) << c;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << c;
      // C1 controls in UTF-8 are C2 80 to C2 9F.
      if (byte == 0xC2 && i + 1 < text.size()) {
        EXPECT_GE(static_cast<unsigned char>(text[i + 1]), 0xA0) << c;
      }
    }
  }
}

TEST(ConsoleAnsi, PrintableCharactersFindTheirCodePageCharacter) {
  struct Case {
    char32_t codePoint;
    int character;
  };
  const Case cases[] = {
      {U'A', 'A'},       {U'~', '~'},       {U'\u2584', 0xDC}, {U'\u00E9', 0x82},
      {U'\u00A0', 0xFF}, {U'\u03B1', 0xE0}, {U'\u20AC', -1},   {0x1B, -1},
      {0x7F, -1},        {0x9B, -1},        {U'\u263A', -1},   {U'\U0001F600', -1},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437For(c.codePoint), c.character) << int(c.codePoint);
  for (int c = 0xA0; c < 0x100; ++c) {
    // Every character of the upper half is found again from what the terminal shows.
    const std::string_view text = utf8For(static_cast<std::uint8_t>(c));
    char32_t point = 0;
    if (text.size() == 2) point = (text[0] & 0x1F) << 6 | (text[1] & 0x3F);
    if (text.size() == 3) point = (text[0] & 0x0F) << 12 | (text[1] & 0x3F) << 6 | (text[2] & 0x3F);
    EXPECT_EQ(cp437For(point), c);
  }
}

TEST(ConsoleAnsi, EscapeSequencesAreOneKeyEach) {
  struct Case {
    const char* afterEscape;
    int first;
    int second;
  };
  const Case cases[] = {
      {"", 0x1B, -1},      {"[A", 0xE0, 0x48},   {"OA", 0xE0, 0x48},    {"[B", 0xE0, 0x50},
      {"[C", 0xE0, 0x4D},  {"[D", 0xE0, 0x4B},   {"[1;5A", 0xE0, 0x48}, {"[H", 0xE0, 0x47},
      {"[4~", 0xE0, 0x4F}, {"[5~", 0xE0, 0x49},  {"[6;2~", 0xE0, 0x51}, {"[3~", 0xE0, 0x53},
      {"OP", 0x00, 0x3B},  {"[15~", 0x00, 0x3F}, {"[24~", 0x00, 0x86},  {"[[A", 0x00, 0x3B},
      {"x", 0x00, 'x'},    {"[99~", 0xE0, 0x00}, {"[200~", 0xE0, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.afterEscape);
    const KeyChars key = keyForSequence(c.afterEscape);
    EXPECT_EQ(key.first, c.first);
    EXPECT_EQ(key.second, c.second);
  }
  struct Completion {
    const char* afterEscape;
    bool complete;
  };
  const Completion completions[] = {
      {"", false},     {"[", false},
      {"[1", false},   {"[1;", false},
      {"[1;5A", true}, {"O", false},
      {"OP", true},    {"[[", false},
      {"[[A", true},   {"[15~", true},
      {"q", true},     {"[123456789012345", true},  // too long to be a key: stop reading
  };
  for (const Completion& c : completions) {
    EXPECT_EQ(sequenceComplete(c.afterEscape), c.complete) << c.afterEscape;
  }
}

// A pseudo-terminal: the test plays the terminal on `master`, the console uses `slave`.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slaveName;

  explicit Pty(int columns = 80, int rows = 25) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    slaveName = ptsname(master);
    slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) std::abort();
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  void type(const std::string& keys) const {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Everything the console has written so far.
  std::string screenOutput() const {
    std::string all;
    char buffer[4096];
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, 100) > 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
  }
  tcflag_t localModes() const {
    termios modes{};
    tcgetattr(slave, &modes);
    return modes.c_lflag;
  }
};

// Carriage returns aside, which the terminal adds to line feeds as it pleases.
bool endsWith(std::string text, const std::string& ending) {
  std::erase(text, '\r');
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool movesTheCursor(const std::string& text) {
  return std::regex_search(text, std::regex("\x1b\\[[0-9;]*[HJf]|\x1b\\[\\?25[lh]"));
}

TEST(ConsoleTerminal, OnATerminalCellsArePlacedAndTheTerminalIsGivenBack) {
  Pty pty;
  const tcflag_t before = pty.localModes();
  ASSERT_TRUE(before & ICANON);
  ASSERT_TRUE(before & ECHO);
  std::string output;
  {
    TerminalConsole terminal({pty.slave, pty.slave, nullptr});
    EXPECT_EQ(terminal.mode(), TerminalConsole::Mode::Positioned);
    EXPECT_TRUE(terminal.hasKeyboard());
    const tcflag_t during = pty.localModes();
    EXPECT_FALSE(during & ICANON);
    EXPECT_FALSE(during & ECHO);
    EXPECT_TRUE(during & ISIG);  // Ctrl-C still interrupts

    terminal.setBrightBackgrounds();
    terminal.blank();
    terminal.writeCell(0, 0, Cell{0xDC, 0xF0});
    terminal.writeCell(0, 1, Cell{0xDC, 0xF0});
    terminal.writeCell(15, 31, Cell{0xDC, 0x1E});
    terminal.writeCell(30, 0, Cell{'X', 0x07});  // outside the screen: dropped
    terminal.writeString(18, 0, "Disk", 0x0F);

    // A cursor key, a letter, Escape alone, F1, then a UTF-8 letter: each one key.
    pty.type("\x1b[Aq");
    EXPECT_EQ(terminal.readChar(), 0xE0);
    EXPECT_EQ(terminal.readChar(), 0x48);
    EXPECT_EQ(terminal.readChar(), 'q');
    pty.type("\x1b");
    EXPECT_EQ(terminal.readChar(), 0x1B);
    pty.type(
        "\x1bOP\xc3\xa9"
        "z");
    EXPECT_EQ(terminal.readChar(), 0x00);
    EXPECT_EQ(terminal.readChar(), 0x3B);
    EXPECT_EQ(terminal.readChar(), '?');
    EXPECT_EQ(terminal.readChar(), 'z');
    output = pty.screenOutput();
    EXPECT_EQ(output.find('q'), std::string::npos);  // no echo
  }
  output += pty.screenOutput();
  EXPECT_EQ(pty.localModes(), before);

  EXPECT_EQ(output.find("\x1b[?25l"), 0u);
  EXPECT_NE(output.find("\x1b[0m\x1b[2J"), std::string::npos);
  EXPECT_NE(output.find("\x1b[1;1H\x1b[30;107m\u2584\u2584"), std::string::npos);
  EXPECT_NE(output.find("\x1b[16;32H\x1b[93;44m\u2584"), std::string::npos);
  EXPECT_NE(output.find("\x1b[19;1H\x1b[97;40mDisk"), std::string::npos);
  EXPECT_EQ(output.find('X'), std::string::npos);
  // At the end: colours reset, the cursor on the line below the name, and visible.
  EXPECT_TRUE(endsWith(output, "\x1b[0m\x1b[19;1H\n\x1b[?25h")) << output;
}

TEST(ConsoleTerminal, IntoAPipeWholeScreensAreWrittenAsPlainLines) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    TerminalConsole terminal({fds[1], fds[1], nullptr});
    EXPECT_EQ(terminal.mode(), TerminalConsole::Mode::Plain);
    EXPECT_FALSE(terminal.hasKeyboard());
    for (const char* name : {"one", "two"}) {
      terminal.blank();
      terminal.writeCell(0, 0, Cell{0xDC, 0x4F});
      terminal.writeCell(0, 2, Cell{0xDC, 0x4F});
      terminal.writeString(3, 0, name, 0x0F);
      EXPECT_EQ(terminal.readChar(), kNoKey);  // nobody to wait for
    }
  }
  ::close(fds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  EXPECT_FALSE(movesTheCursor(output)) << output;
  const std::string screen = "\x1b[97;41m\u2584\x1b[0m \x1b[97;41m\u2584\x1b[0m\n\n\n\x1b[97;40m";
  EXPECT_EQ(output, screen + "one\x1b[0m\n\n" + screen + "two\x1b[0m\n\n");
}

TEST(ConsoleTerminal, ATerminalTooSmallForAnIconGetsPlainLinesAndIsTold) {
  Pty pty(30, 12);
  {
    TerminalConsole terminal({pty.slave, pty.slave, nullptr});
    EXPECT_EQ(terminal.mode(), TerminalConsole::Mode::Plain);
    EXPECT_TRUE(terminal.hasKeyboard());  // still one icon per key
    terminal.blank();
    terminal.writeCell(0, 0, Cell{0xDC, 0x12});
    pty.type("k");
    EXPECT_EQ(terminal.readChar(), 'k');
  }
  const std::string output = pty.screenOutput();
  EXPECT_NE(output.find("30 columns and 12 rows; an icon needs 32 columns and 19 rows"),
            std::string::npos)
      << output;
  EXPECT_FALSE(movesTheCursor(output)) << output;
  EXPECT_NE(output.find("\x1b[32;44m\u2584"), std::string::npos);

  // Large enough for an icon and its name, though smaller than 80 by 25: placed cells, the
  // ones beyond the edge dropped.
  Pty narrow(40, 20);
  {
    TerminalConsole terminal({narrow.slave, narrow.slave, nullptr});
    EXPECT_EQ(terminal.mode(), TerminalConsole::Mode::Positioned);
    terminal.blank();
    terminal.writeString(18, 36, "ABCDEFG", 0x0F);
  }
  const std::string placed = narrow.screenOutput();
  EXPECT_NE(placed.find("ABCD"), std::string::npos);
  EXPECT_EQ(placed.find('E'), std::string::npos);
}

TEST(ConsoleTerminal, KeysComeFromTheControllingTerminalOrNotAtAll) {
  Pty pty;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ::close(fds[1]);  // standard input at its end
  {
    TerminalConsole terminal({pty.slave, fds[0], pty.slaveName.c_str()});
    EXPECT_TRUE(terminal.hasKeyboard());
    pty.type("\x1b[6~");
    EXPECT_EQ(terminal.readChar(), 0xE0);
    EXPECT_EQ(terminal.readChar(), 0x51);
  }
  {
    TerminalConsole terminal({pty.slave, fds[0], "/nonexistent/tty"});
    EXPECT_FALSE(terminal.hasKeyboard());
    EXPECT_EQ(terminal.readChar(), kNoKey);
  }
  ::close(fds[0]);

  // A terminal that goes away (its other end closed) ends the waiting for good.
  Pty hungUp;
  TerminalConsole terminal({hungUp.slave, hungUp.slave, nullptr});
  ::close(hungUp.master);
  hungUp.master = -1;
  EXPECT_EQ(terminal.readChar(), kNoKey);
  EXPECT_FALSE(terminal.hasKeyboard());
  EXPECT_EQ(terminal.readChar(), kNoKey);
}

// A child process takes the pseudo-terminal as its controlling terminal, paints, waits for a key
// and is ended by `end` meanwhile; the terminal must be back to what it was.
void endChildAndCheckTerminal(const char* how, void (*end)(const Pty&, pid_t), int signal) {
  SCOPED_TRACE(how);
  Pty pty;
  const tcflag_t before = pty.localModes();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setsid();
    ioctl(pty.slave, TIOCSCTTY, 0);
    TerminalConsole terminal({pty.slave, pty.slave, nullptr});
    terminal.blank();
    terminal.writeCell(4, 4, Cell{0xDC, 0x2A});
    if (::write(ready[1], "r", 1) != 1) _exit(1);
    terminal.readChar();
    _exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  end(pty, child);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), signal);
  EXPECT_EQ(pty.localModes(), before);
  const std::string output = pty.screenOutput();
  EXPECT_TRUE(endsWith(output, "\x1b[0m\x1b[5;1H\n\x1b[?25h")) << output;
}

TEST(ConsoleTerminal, TheTerminalIsGivenBackWhenARunIsInterruptedOrCrashes) {
  endChildAndCheckTerminal(
      "Ctrl-C typed", [](const Pty& pty, pid_t) { pty.type("\x03"); }, SIGINT);
  endChildAndCheckTerminal(
      "SIGTERM", [](const Pty&, pid_t child) { kill(child, SIGTERM); }, SIGTERM);
  endChildAndCheckTerminal(
      "SIGHUP", [](const Pty&, pid_t child) { kill(child, SIGHUP); }, SIGHUP);
  endChildAndCheckTerminal(
      "a crash", [](const Pty&, pid_t child) { kill(child, SIGSEGV); }, SIGSEGV);
}

}  // namespace
}  // namespace tessaly::console
