#include "host_runner.h"

#include "desktop/sha256.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tessaly::desktop::testing {
namespace fs = std::filesystem;

RunOutput runProgram(const std::vector<std::string>& argv, const fs::path& workDir,
                     const std::string& input) {
  static int serial = 0;
  const std::string stem = (workDir / ("run" + std::to_string(++serial))).string();
  const std::string inPath = stem + ".in", outPath = stem + ".out", errPath = stem + ".err";
  std::ofstream(inPath, std::ios::binary) << input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  RunOutput result;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

Scratch::Scratch() {
  std::string pattern = (fs::temp_directory_path() / "qrxdesk-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
  path_ = pattern;
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void Scratch::write(const std::string& name, const std::string& text) const {
  std::ofstream(path_ / name, std::ios::binary) << text;
}

fs::path Scratch::sampleIcon(const std::string& sample, const std::string& as) const {
  const fs::path target = path_ / as;
  fs::copy_file(fs::path(TESSALY_SOURCE_DIR) / "samples" / "icons" / (sample + ".ico"), target,
                fs::copy_options::overwrite_existing);
  return target;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string digestOf(const fs::path& path) {
  const std::string bytes = readFile(path);
  return sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 12);
}

RunOutput runHost(const Scratch& scratch, const std::string& script,
                  const std::vector<std::string>& extraArgs) {
  static int scripts = 0;
  const std::string name = "script" + std::to_string(++scripts) + ".qd";
  scratch.write(name, script);
  std::vector<std::string> argv = {QRXDESK_PROGRAM, "--desktop", (scratch / "desk").string()};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  argv.push_back((scratch / name).string());
  return runProgram(argv, scratch.path());
}

RunOutput runGlyphbox(const Scratch& scratch, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {GLYPHBOX_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, scratch.path());
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tessaly::desktop::testing
