// os2icon: OS/2 icons to and from PNG, contact sheets of icon libraries, and the icon editor
// round trip on Linux. See os2icon.1.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "converter/command_dispatch.h"

int main(int argc, char** argv) {
  // A file larger than the shell's "ulimit -f" allows then fails to be written (EFBIG) and is
  // cleaned up as on a full disk; the signal would end os2icon with a temporary file left.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = tessaly::converter::runOs2Icon(arguments, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : tessaly::converter::kExitFailed;
}
