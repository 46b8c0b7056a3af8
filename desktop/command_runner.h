#pragma once
// Reads commands line by line and carries each out through the desktop model, printing what the
// user asked to see. Errors go to their own stream, each with the place it came from.

#include "desktop/command_parser.h"
#include "desktop/desktop_model.h"
#include "desktop/half_block.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace tessaly::desktop {

struct RunSettings {
  std::string sourceName = "-";  // for messages: the script's path, or "-" for standard input
  bool interactive = false;      // prompt before each line, and never stop on an error
  bool keepGoing = false;        // in a script: report an error and go on with the next line
  ColourMode colours = ColourMode::Plain;
  int columns = 80;  // width of the grid that `show OBJECT all` paints
  // Runs each command; a front end that must know when the model is busy wraps it. Empty: the
  // command is run as it is.
  std::function<void(const std::function<void()>& command)> around;
};

enum class CommandOutcome { Done, Failed, Quit };

class CommandRunner {
 public:
  CommandRunner(DesktopModel& model, std::ostream& out, std::ostream& err, RunSettings settings);

  // One command; on failure the message is in `error`.
  CommandOutcome run(const Command& command, std::string& error);

  // Every line of `in` until its end, `quit`, or (in a script without keepGoing) the first
  // error. Answers the exit status: 0 when every command succeeded, 1 otherwise.
  int runLines(std::istream& in);
  // Whether the lines ended with `quit`.
  bool quitRead() const { return quitRead_; }

 private:
  DesktopModel& model_;
  std::ostream& out_;
  std::ostream& err_;
  RunSettings settings_;
  bool quitRead_ = false;
};

}  // namespace tessaly::desktop
