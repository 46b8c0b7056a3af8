#pragma once
// The graphical desktop, `qrxdesk --gui`: the desktop model in real windows, used with the mouse.
// This header is the only one of the graphical front end that the program's main() sees; it
// carries nothing of the toolkit.

#include "desktop/desktop_model.h"
#include "desktop/script_runner.h"

#include <functional>
#include <string>

namespace tessaly::desktop::gui {

struct GuiOptions {
  DesktopOptions desktop;
  // Commands run first, in the script host's command language; what they open stays on the
  // screen. Empty: none.
  std::string script;
  ScriptOptions run;
  // Done on the model once the desktop window shows, before the script (qrxdesk's start-up opens
  // a library named on its command line with it). A failure shows in the status line, is said
  // on standard error and makes the exit status 1.
  std::function<Status(DesktopModel&)> atStart;
};

// Opens the desktop folder as a window and runs until the person closes it, the script ends with
// `quit`, or the process is asked to end (SIGTERM, SIGINT, SIGHUP). Answers the exit status: 1
// when the desktop could not be opened or a command of the script failed, else 0.
int runGraphicalDesktop(int& argc, char** argv, const GuiOptions& options);

}  // namespace tessaly::desktop::gui
