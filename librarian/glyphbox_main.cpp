// glyphbox: the command-line librarian of icon libraries.
#include <iostream>
#include <string>
#include <vector>

#include "librarian/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = tessaly::runGlyphbox(arguments, std::cout);
  std::cout.flush();
  return status;
}
