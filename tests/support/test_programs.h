#pragma once
// Running a real program for the end-to-end tests: started without a shell, in a folder of the
// test's choosing, its output and exit status collected.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::tests {

struct ProgramRun {
  ProgramRun() = default;
  ProgramRun(std::vector<std::string> arguments, std::filesystem::path in = {},
             std::string standardInput = {})
      : argv(std::move(arguments)), directory(std::move(in)), input(std::move(standardInput)) {}

  std::vector<std::string> argv;         // argv[0] is the program's path
  std::filesystem::path directory;       // where it runs; empty: here
  std::string input;                     // its standard input (none: as /dev/null)
  std::vector<std::string> environment;  // "NAME=value" that go before the test's own
  bool errorsIntoOutput = false;         // standard error joins standard output, in order
  // When not 0: the largest file the program may write (RLIMIT_FSIZE), so that a write beyond it
  // fails with an error instead of stopping the program.
  long long maxFileSize = 0;
  // With maxFileSize: the signal a write beyond it raises is left at its default, as a shell's
  // "ulimit -f" leaves it, rather than ignored; a program that does not ignore it is ended.
  bool fileSizeSignal = false;
};

struct RunOutput {
  int status = -1;  // the exit status, or -1 when the program did not end normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

RunOutput runProgram(const ProgramRun& run);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace tessaly::tests
