#include "tests/support/host_runner.h"

namespace tessaly::desktop::testing {
namespace fs = std::filesystem;

void Scratch::write(const std::string& name, const std::string& text) const {
  tests::writeText(path() / name, text);
}

fs::path Scratch::sampleIcon(const std::string& sample, const std::string& as) const {
  const fs::path target = path() / as;
  fs::copy_file(tests::sampleIconPath(sample + ".ico"), target,
                fs::copy_options::overwrite_existing);
  return target;
}

std::string digestOf(const fs::path& path) {
  // Taken by coreutils, not by the digest of the code under test.
  const RunOutput run = runProgram({{"/usr/bin/sha256sum", "-b", path.string()}});
  // A failure gives its message, which no digest a test compares with matches.
  if (run.status != 0 || run.out.size() < 12) return "sha256sum failed: " + run.err;
  return run.out.substr(0, 12);
}

RunOutput runHost(const Scratch& scratch, const std::string& script,
                  const std::vector<std::string>& extraArgs) {
  static int scripts = 0;
  const std::string name = "script" + std::to_string(++scripts) + ".qd";
  scratch.write(name, script);
  std::vector<std::string> argv = {QRXDESK_PROGRAM, "--desktop", (scratch / "desk").string()};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  argv.push_back((scratch / name).string());
  return runProgram({argv, scratch.path()});
}

RunOutput runGlyphbox(const Scratch& scratch, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {GLYPHBOX_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram({argv, scratch.path()});
}

}  // namespace tessaly::desktop::testing
