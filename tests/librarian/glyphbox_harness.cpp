#include "glyphbox_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "library/icon_compressor.h"
#include "library/library_format.h"

namespace glyphbox_test {

ScratchDir::ScratchDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/glyphbox-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const Bytes& contents) const {
  std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + name);
}

bool ScratchDir::exists(const std::string& name) const {
  std::error_code ignored;
  return std::filesystem::symlink_status(*this / name, ignored).type() !=
         std::filesystem::file_type::not_found;
}

Bytes ScratchDir::read(const std::string& name) const { return readFile(*this / name); }

std::vector<std::string> ScratchDir::list() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

RunResult runGlyphbox(const std::string& directory, const std::vector<std::string>& arguments,
                      RunLimits limits) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    if (limits.maxFileSize > 0) {
      // An ignored signal stays ignored across exec: the write then fails with EFBIG.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(limits.maxFileSize),
                         static_cast<rlim_t>(limits.maxFileSize)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(GLYPHBOX_PATH));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(GLYPHBOX_PATH, argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int waitStatus = 0;
  ::waitpid(child, &waitStatus, 0);

  RunResult result;
  result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (result.banner.size() < 2)
      result.banner.push_back(line);
    else
      result.lines.push_back(line);
  }
  return result;
}

Bytes iconBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(seed % 2 == 0 ? random() & 0xFF : 'A' + (random() % 3));
  return bytes;
}

namespace {

void put16(Bytes& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

Bytes rawHeader(const std::string& name, int recordCount, std::uint16_t signature) {
  Bytes out;
  put16(out, signature);
  put16(out, 0x0100);
  out += std::string(4, '\0');
  put16(out, recordCount);
  Bytes field(130, '\0');
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 129), field.begin());
  return out + field;
}

Bytes rawRecord(std::uint16_t signature, int iconSize, const std::string& name, const Bytes& packed,
                int nameLength, int packedSize) {
  Bytes out;
  put16(out, signature);
  put16(out, packedSize < 0 ? static_cast<int>(packed.size()) : packedSize);
  put16(out, iconSize);
  put16(out, 1);
  put16(out, nameLength < 0 ? static_cast<int>(name.size()) : nameLength);
  return out + name + packed;
}

Bytes libraryBytes(const std::string& name, const std::vector<Record>& records) {
  Bytes out = rawHeader(name, static_cast<int>(records.size()));
  for (const Record& record : records) {
    const std::vector<std::uint8_t> packed = tessaly::compressIcon(
        std::span(reinterpret_cast<const std::uint8_t*>(record.icon.data()), record.icon.size()));
    out += rawRecord(record.signature, static_cast<int>(record.icon.size()), record.name,
                     Bytes(packed.begin(), packed.end()));
  }
  return out;
}

}  // namespace glyphbox_test
