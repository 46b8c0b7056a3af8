#pragma once
// Runs the real programs (qrxdesk, glyphbox) on real files for the end-to-end tests: a scratch
// directory per test, programs started without a shell, their output and status collected.

#include "tests/support/test_files.h"
#include "tests/support/test_programs.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tessaly::desktop::testing {

using tests::linesOf;
using tests::ProgramRun;
using tests::RunOutput;
using tests::runProgram;

class Scratch : public tests::ScratchFolder {
 public:
  Scratch() : ScratchFolder("qrxdesk-test") {}

  void write(const std::string& name, const std::string& text) const;
  // A sample icon of the project copied in, under the name given.
  std::filesystem::path sampleIcon(const std::string& sample, const std::string& as) const;
};

inline std::string readFile(const std::filesystem::path& path) { return tests::readText(path); }
// First 12 hex digits of the SHA-256 of the file's bytes, as `list` shows them, taken by
// sha256sum.
std::string digestOf(const std::filesystem::path& path);

// qrxdesk --desktop DESK SCRIPT, with the script written into the scratch directory first.
RunOutput runHost(const Scratch& scratch, const std::string& script,
                  const std::vector<std::string>& extraArgs = {});
RunOutput runGlyphbox(const Scratch& scratch, const std::vector<std::string>& args);

}  // namespace tessaly::desktop::testing
