// os2icon: OS/2 icons to and from PNG, contact sheets of icon libraries, and the icon editor
// round trip on Linux. See os2icon.1.

#include <iostream>
#include <string>
#include <vector>

#include "converter/command_dispatch.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = tessaly::converter::runOs2Icon(arguments, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : tessaly::converter::kExitFailed;
}
