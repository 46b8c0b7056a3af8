// glyphbox: the command-line librarian of icon libraries.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "librarian/command_line.h"

int main(int argc, char** argv) {
  // A library or icon file larger than the shell's "ulimit -f" allows then fails to be written
  // (EFBIG), which is reported and cleaned up as on a full disk; the signal would end glyphbox
  // with a temporary file beside the library.
  std::signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = tessaly::runGlyphbox(arguments, std::cout);
  std::cout.flush();
  return status;
}
