#pragma once
// Runs the real programs (qrxdesk, glyphbox) on real files for the end-to-end tests: a scratch
// directory per test, programs started without a shell, their output and status collected.

#include <filesystem>
#include <string>
#include <vector>

namespace tessaly::desktop::testing {

struct RunOutput {
  int status = -1;  // the exit status, or -1 when the program did not end normally
  std::string out;
  std::string err;
};

RunOutput runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                     const std::string& input = {});

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& text) const;
  // A sample icon of the project copied in, under the name given.
  std::filesystem::path sampleIcon(const std::string& sample, const std::string& as) const;

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
// First 12 hex digits of the SHA-256 of the file's bytes, as `list` shows them.
std::string digestOf(const std::filesystem::path& path);

// qrxdesk --desktop DESK SCRIPT, with the script written into the scratch directory first.
RunOutput runHost(const Scratch& scratch, const std::string& script,
                  const std::vector<std::string>& extraArgs = {});
RunOutput runGlyphbox(const Scratch& scratch, const std::vector<std::string>& args);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace tessaly::desktop::testing
