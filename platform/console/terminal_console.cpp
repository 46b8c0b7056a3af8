#include "platform/console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "platform/console/ansi.h"

namespace tessaly::console {
namespace {

constexpr char kResetColours[] = "\x1b[0m";
constexpr char kClearScreen[] = "\x1b[2J";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}
template <std::size_t N>
void writeLiteral(int fd, const char (&text)[N]) {
  writeAll(fd, text, N - 1);
}

// "\x1b[ROW;1H\r\n" for a 1-based row, built without the heap: a signal handler uses it.
std::size_t belowRowSequence(int row, char (&out)[32]) {
  char digits[12];
  std::size_t count = 0;
  unsigned value = static_cast<unsigned>(row);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::size_t n = 0;
  out[n++] = '\x1b';
  out[n++] = '[';
  while (count > 0) out[n++] = digits[--count];
  for (char c : {';', '1', 'H', '\r', '\n'}) out[n++] = c;
  return n;
}

// What a signal handler needs to give the terminal back. Only one TerminalConsole is live at a
// time (glyphbox makes one); its constructor fills this and finish() empties it.
struct TerminalState {
  volatile sig_atomic_t active = 0;
  int outputFd = -1;
  bool outputIsTerminal = false;
  bool positioned = false;
  volatile sig_atomic_t lowestRow = -1;  // 0-based; -1 when nothing was painted
  volatile sig_atomic_t blanked = 0;
  int keyboardFd = -1;
  bool raw = false;
  termios saved{};
  termios rawSettings{};
};
TerminalState state;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT};
struct sigaction previousActions[std::size(kFatalSignals) + 1];

void giveTerminalBack() {
  if (state.outputIsTerminal) {
    writeLiteral(state.outputFd, kResetColours);
    if (state.positioned) {
      if (state.blanked) {
        char sequence[32];
        const int lowest = state.lowestRow;
        const std::size_t size = belowRowSequence(std::max(lowest, 0) + 1, sequence);
        // Below the last painted row, or at the top of a screen that was blanked only.
        writeAll(state.outputFd, sequence, lowest >= 0 ? size : size - 2);
      }
      writeLiteral(state.outputFd, kShowCursor);
    }
  }
  if (state.raw) tcsetattr(state.keyboardFd, TCSANOW, &state.saved);
}

void takeTerminal() {
  if (state.raw) tcsetattr(state.keyboardFd, TCSANOW, &state.rawSettings);
  if (state.outputIsTerminal && state.positioned) writeLiteral(state.outputFd, kHideCursor);
}

// Installed with SA_RESETHAND and SA_NODEFER: raising the signal again ends the program the
// way the signal would have, after the terminal is back.
void onFatalSignal(int signal) {
  if (state.active) giveTerminalBack();
  state.active = 0;
  raise(signal);
}

void onStopSignal(int) {
  const int savedErrno = errno;
  if (state.active) giveTerminalBack();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  if (state.active) takeTerminal();
  errno = savedErrno;
}

void installSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &action, &previousActions[i]);
  }
  struct sigaction stop {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = onStopSignal;
  stop.sa_flags = SA_NODEFER | SA_RESTART;
  sigaction(SIGTSTP, &stop, &previousActions[std::size(kFatalSignals)]);
}

void restoreSignalHandlers() {
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &previousActions[i], nullptr);
  }
  sigaction(SIGTSTP, &previousActions[std::size(kFatalSignals)], nullptr);
}

bool isBlank(const Cell& cell) {
  return (cell.character == ' ' || cell.character == 0) && (cell.attribute >> 4) == 0;
}

}  // namespace

TerminalConsole::TerminalConsole() : TerminalConsole(Streams{}) {}

TerminalConsole::TerminalConsole(Streams streams) : streams_(streams) {
  // Whatever the program printed before must come out before the pictures.
  std::cout.flush();
  std::fflush(stdout);

  outputIsTerminal_ = isatty(streams_.output) == 1;
  if (outputIsTerminal_) {
    querySize();
    mode_ = (terminalColumns_ >= kMinimumColumns && terminalRows_ >= kMinimumRows)
                ? Mode::Positioned
                : Mode::Plain;
    if (mode_ == Mode::Plain) {
      const std::string notice = "The terminal has " + std::to_string(terminalColumns_) +
                                 " columns and " + std::to_string(terminalRows_) +
                                 " rows; an icon needs " + std::to_string(kMinimumColumns) +
                                 " columns and " + std::to_string(kMinimumRows) +
                                 " rows. The icons follow as plain lines of text.\n";
      writeAll(streams_.output, notice.data(), notice.size());
    }

    // Keys only matter when someone watches the pictures appear.
    if (isatty(streams_.input) == 1) {
      keyboardFd_ = streams_.input;
    } else if (streams_.controllingTerminal != nullptr) {
      const int fd = ::open(streams_.controllingTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0 && isatty(fd) == 1) {
        keyboardFd_ = fd;
        ownsKeyboard_ = true;
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
  }

  state.outputFd = streams_.output;
  state.outputIsTerminal = outputIsTerminal_;
  state.positioned = mode_ == Mode::Positioned;
  state.lowestRow = -1;
  state.blanked = 0;
  state.keyboardFd = keyboardFd_;
  state.raw = false;
  if (keyboardFd_ >= 0 && tcgetattr(keyboardFd_, &state.saved) == 0) {
    termios raw = state.saved;
    // No echo, no line editing, no flow control, Enter as CR; the interrupt key stays.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    state.rawSettings = raw;
    rawKeyboard_ = state.raw = true;
  }
  if (outputIsTerminal_ || rawKeyboard_) {
    installSignalHandlers();
    state.active = 1;
    // Keys typed before the pictures appear would skip icons the user has not seen.
    if (rawKeyboard_) tcsetattr(keyboardFd_, TCSAFLUSH, &state.rawSettings);
    if (mode_ == Mode::Positioned) writeLiteral(streams_.output, kHideCursor);
  }
}

TerminalConsole::~TerminalConsole() { finish(); }

void TerminalConsole::finish() {
  if (finished_) return;
  finished_ = true;
  if (mode_ == Mode::Plain) {
    if (frameDirty_) writePlainFrame();
  } else {
    flush();
  }
  if (state.active) {
    state.active = 0;
    giveTerminalBack();
    restoreSignalHandlers();
  }
  if (ownsKeyboard_) ::close(keyboardFd_);
  keyboardFd_ = -1;
  state = TerminalState{};
}

void TerminalConsole::querySize() {
  winsize size{};
  if (ioctl(streams_.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    terminalColumns_ = size.ws_col;
    terminalRows_ = size.ws_row;
  }
}

void TerminalConsole::setBrightBackgrounds() {
  // Background colours 8 to 15 are the terminal's bright background codes (sgrFor); there is
  // no blinking text to switch off.
}

void TerminalConsole::blank() {
  if (mode_ == Mode::Plain) {
    if (frameDirty_) writePlainFrame();
    for (auto& row : frame_) row.fill(Cell{});
    frameDirty_ = false;
    return;
  }
  querySize();
  pending_ += kResetColours;
  pending_ += kClearScreen;
  currentAttribute_ = -1;
  cursorRow_ = -1;
  lowestRow_ = -1;
  blanked_ = true;
  state.blanked = 1;
  state.lowestRow = -1;
}

void TerminalConsole::put(int row, int column, Cell cell) {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return;
  if (mode_ == Mode::Plain) {
    frame_[row][column] = cell;
    frameDirty_ = true;
    return;
  }
  if (row >= terminalRows_ || column >= terminalColumns_) return;
  if (row != cursorRow_ || column != cursorColumn_) {
    pending_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  }
  if (cell.attribute != currentAttribute_) {
    pending_ += sgrFor(cell.attribute);
    currentAttribute_ = cell.attribute;
  }
  pending_ += utf8For(cell.character);
  cursorRow_ = row;
  cursorColumn_ = column + 1;
  // At the last column the terminal waits to wrap; where the next character goes is its call.
  if (cursorColumn_ >= terminalColumns_) cursorRow_ = -1;
  if (row > lowestRow_) {
    lowestRow_ = row;
    state.lowestRow = row;
  }
}

void TerminalConsole::writeCell(int row, int column, Cell cell) { put(row, column, cell); }

void TerminalConsole::writeString(int row, int column, std::string_view characters,
                                  std::uint8_t attribute) {
  placeString(row, column, characters, attribute,
              [this](int r, int c, Cell cell) { put(r, c, cell); });
}

void TerminalConsole::flush() {
  if (pending_.empty()) return;
  writeAll(streams_.output, pending_.data(), pending_.size());
  pending_.clear();
}

void TerminalConsole::writePlainFrame() {
  frameDirty_ = false;
  int lastRow = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    for (const Cell& cell : frame_[row]) {
      if (!isBlank(cell)) lastRow = row;
    }
  }
  std::string text;
  for (int row = 0; row <= lastRow; ++row) {
    int lastColumn = -1;
    for (int column = 0; column < kScreenColumns; ++column) {
      if (!isBlank(frame_[row][column])) lastColumn = column;
    }
    int attribute = -1;  // -1: the terminal's own colours
    for (int column = 0; column <= lastColumn; ++column) {
      const Cell& cell = frame_[row][column];
      const int wanted = isBlank(cell) ? -1 : cell.attribute;
      if (wanted != attribute) {
        text += wanted < 0 ? std::string(kResetColours) : sgrFor(cell.attribute);
        attribute = wanted;
      }
      text += utf8For(cell.character);
    }
    if (attribute >= 0) text += kResetColours;
    text += '\n';
  }
  if (lastRow >= 0) text += '\n';  // one empty line between screens
  writeAll(streams_.output, text.data(), text.size());
}

int TerminalConsole::readByte(int timeoutMilliseconds) {
  if (keyboardFd_ < 0) return -1;
  pollfd ready{keyboardFd_, POLLIN, 0};
  while (true) {
    const int result = poll(&ready, 1, timeoutMilliseconds);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return -1;
    unsigned char byte = 0;
    const ssize_t got = ::read(keyboardFd_, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got == 1) return byte;
    if (timeoutMilliseconds < 0) {
      // The input has ended (or failed): from now on nobody is waited for. A terminal that has
      // gone away has no modes left to give back.
      if (ownsKeyboard_) {
        state.raw = false;
        rawKeyboard_ = false;
        ::close(keyboardFd_);
      }
      keyboardFd_ = -1;
    }
    return -1;
  }
}

int TerminalConsole::readChar() {
  if (mode_ == Mode::Plain) {
    if (frameDirty_) writePlainFrame();
  } else {
    flush();
  }
  if (queuedChar_ >= 0) {
    const int queued = queuedChar_;
    queuedChar_ = -1;
    return queued;
  }
  const int first = readByte(-1);
  if (first < 0) return kNoKey;
  if (first == 0x1B) {
    std::string sequence;
    while (!sequenceComplete(sequence)) {
      const int next = readByte(kEscapeWaitMilliseconds);
      if (next < 0) break;
      sequence.push_back(static_cast<char>(next));
    }
    const KeyChars key = keyForSequence(sequence);
    queuedChar_ = key.second;
    return key.first;
  }
  if (first == 0x00) {
    // Ctrl-@ sends a zero byte; as a key it is a function-prefixed one, with the scan code of
    // its key, so a caller that reads the scan code after a 0 takes exactly this key.
    queuedChar_ = 0x03;
    return kFunctionKeyPrefix;
  }
  if (first >= 0x80) {
    // One character of UTF-8 is one key. Its bytes are not code page 437: it reads as "?".
    const int following = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    for (int i = 0; i < following; ++i) {
      if (readByte(kEscapeWaitMilliseconds) < 0) break;
    }
    return '?';
  }
  return first;
}

}  // namespace tessaly::console
