#pragma once
// Reads commands line by line and carries each out through the desktop model, printing what the
// user asked to see. Errors go to their own stream, each with the place it came from.

#include "desktop/desktop_model.h"
#include "desktop/picture_printer.h"
#include "desktop/script_parser.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace tessaly::desktop {

struct ScriptOptions {
  std::string sourceName = "-";  // for messages: the script's path, or "-" for standard input
  bool interactive = false;      // prompt before each line, and never stop on an error
  bool keepGoing = false;        // in a script: report an error and go on with the next line
  ColourMode colours = ColourMode::Plain;
  int columns = 80;  // width of the grid that `show OBJECT all` paints
};

// How the runner reaches the model: it hands over the work of one command, which is to be run
// with the model before the call returns. A front end that must know when the model is busy runs
// it inside its own call on the model; one that is ending may leave it undone.
using ModelCall = std::function<void(const std::function<void(DesktopModel&)>& work)>;

// What the script does after a command that succeeded.
enum class ScriptFlow { Next, Quit };

class ScriptRunner {
 public:
  ScriptRunner(ModelCall call, std::ostream& out, std::ostream& err, ScriptOptions options);
  // Runs the commands on the model itself.
  ScriptRunner(DesktopModel& model, std::ostream& out, std::ostream& err, ScriptOptions options);

  // One command; the message when it failed.
  Result<ScriptFlow> run(const Command& command);

  // Every line of `in` until its end, `quit`, or (in a script without keepGoing) the first
  // error. Answers the exit status: 0 when every command succeeded, 1 otherwise.
  int runLines(std::istream& in);
  // Whether the lines ended with `quit`.
  bool quitRead() const { return quitRead_; }

 private:
  ModelCall call_;
  std::ostream& out_;
  std::ostream& err_;
  ScriptOptions options_;
  bool quitRead_ = false;
};

}  // namespace tessaly::desktop
