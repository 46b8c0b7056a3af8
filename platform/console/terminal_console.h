#pragma once
// The screen and keyboard on a real Linux terminal.
//
// Output: when standard output is a terminal at least 32 columns by 19 rows (what one icon with
// its name needs), cells are written where they belong with cursor addressing, ANSI colours and
// UTF-8 characters, the cursor hidden meanwhile. Otherwise (a pipe, a file, or a terminal too
// small, which is said once) every screen is written out as plain lines of coloured text when it
// is complete, with no cursor movement, so that a pager or a file capture shows it.
//
// Keys: from standard input when it is a terminal, else from the controlling terminal, read raw
// and without echo. The interrupt key keeps working. A key that arrives as an escape sequence is
// one key. With no terminal to read (or once its input has ended), and whenever the output is
// not a terminal, readChar does not wait: it gives kNoKey.
//
// On the way out, also on Ctrl-C, SIGTERM, SIGHUP, SIGQUIT and the crash signals, the terminal
// gets back its modes, its colours and a visible cursor, and the cursor is put on the line below
// the last one painted so that the shell's prompt does not overwrite the picture. Ctrl-Z gives
// the terminal back while the program is stopped.

#include <array>
#include <string>

#include "platform/console/console.h"

namespace tessaly::console {

class TerminalConsole final : public Screen, public Keyboard {
 public:
  struct Streams {
    int output = 1;
    int input = 0;
    // Opened for keys when `input` is not a terminal; nullptr for none.
    const char* controllingTerminal = "/dev/tty";
  };

  enum class Mode {
    Positioned,  // cursor addressing on a terminal
    Plain,       // complete screens as lines of text
  };

  TerminalConsole();
  explicit TerminalConsole(Streams streams);
  ~TerminalConsole() override;

  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  Mode mode() const { return mode_; }
  bool hasKeyboard() const { return keyboardFd_ >= 0; }

  void setBrightBackgrounds() override;
  void blank() override;
  void writeCell(int row, int column, Cell cell) override;
  void writeString(int row, int column, std::string_view characters,
                   std::uint8_t attribute) override;
  int readChar() override;

  // Restores the terminal and leaves the cursor below the picture; the destructor does it too.
  void finish();

  // The smallest terminal that cursor addressing is used on.
  static constexpr int kMinimumColumns = 32;
  static constexpr int kMinimumRows = 19;
  // How long the rest of an escape sequence may take to arrive after ESC.
  static constexpr int kEscapeWaitMilliseconds = 50;

 private:
  using Frame = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

  void put(int row, int column, Cell cell);
  void flush();
  void writePlainFrame();
  int readByte(int timeoutMilliseconds);
  void querySize();

  Streams streams_;
  Mode mode_ = Mode::Plain;
  bool outputIsTerminal_ = false;
  bool finished_ = false;
  int terminalRows_ = kScreenRows;
  int terminalColumns_ = kScreenColumns;

  // Positioned output, written out before each key wait and at the end.
  std::string pending_;
  int cursorRow_ = -1;  // where the terminal's cursor is, -1 when not known
  int cursorColumn_ = -1;
  int currentAttribute_ = -1;
  bool blanked_ = false;
  int lowestRow_ = -1;  // the lowest row painted since the screen was blanked

  // Plain output: the screen being built and whether it holds anything not yet written.
  Frame frame_{};
  bool frameDirty_ = false;

  int keyboardFd_ = -1;
  bool ownsKeyboard_ = false;
  bool rawKeyboard_ = false;
  int queuedChar_ = -1;  // the second character of an extended key
};

}  // namespace tessaly::console
