// glyphbox: the command-line librarian of icon libraries.
#include <unistd.h>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "librarian/command_line.h"

namespace {

// A library is read through a mapping of its file; when the file is cut short by someone else
// during the run, or a disk error hits it, touching the lost bytes raises SIGBUS. The library file
// itself is never written in place (a save renames a finished copy over it), so the run can end
// at once, with a message rather than a crash.
extern "C" void libraryLost(int) {
  static const char message[] =
      "The library file changed or could not be read while in use, exiting\n";
  (void)!::write(STDOUT_FILENO, message, sizeof message - 1);
  ::_exit(tessaly::ExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::signal(SIGBUS, libraryLost);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = tessaly::runGlyphbox(arguments, std::cout);
  std::cout.flush();
  return status;
}
