#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tessaly::pm {

ssize_t FileCalls::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileCalls::fsync(int fd) { return ::fsync(fd); }
int FileCalls::close(int fd) { return ::close(fd); }
int FileCalls::rename(const char* from, const char* to) { return ::rename(from, to); }

FileCalls& FileCalls::system() {
  static FileCalls real;
  return real;
}

namespace {

namespace fs = std::filesystem;

// Where writes to `path` really land: the final target of the links it names (a dangling link
// gives its missing target), or `path` itself.
fs::path landingPlace(const std::string& path) {
  std::error_code error;
  fs::path target = fs::weakly_canonical(path, error);
  return error ? fs::path(path) : target;
}

// A new file beside the target that no other writer uses. It is made with the mode an ordinary
// create gives (the umask applies), and takes the target's mode below when there is a target.
int createTemporary(const fs::path& target, std::string& name) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = (target.parent_path() / ".").string();
    name.append(target.filename().string()).append(".").append(std::to_string(::getpid()));
    name.append(".").append(std::to_string(++serial));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void keepAttributesOf(const fs::path& target, int fd) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) return;
  // Only some users may give a file away; for the others the owner stays theirs.
  (void)::fchown(fd, old.st_uid, old.st_gid);
  ::fchmod(fd, old.st_mode & 07777);
}

bool writeAll(FileCalls& calls, int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is what the crash must not lose; a directory that cannot be flushed does not undo
// it, so that failure is not reported.
void flushDirectory(const fs::path& directory) {
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool replaceFile(const std::string& path, const FileContents& contents, std::string* whyNot,
                 FileCalls& calls) {
  const auto fail = [&](const std::string& reason) {
    if (whyNot != nullptr) *whyNot = path + ": " + reason;
    return false;
  };
  const fs::path target = landingPlace(path);
  std::string temporary;
  const int fd = createTemporary(target, temporary);
  if (fd < 0) return fail(std::string("cannot create a file beside it: ") + std::strerror(errno));
  keepAttributesOf(target, fd);

  int writeError = 0;
  const bool produced = contents([&](std::span<const std::uint8_t> piece) {
    if (writeError != 0) return false;
    if (!writeAll(calls, fd, piece)) writeError = errno;
    return writeError == 0;
  });
  if (writeError == 0 && produced && calls.fsync(fd) != 0) writeError = errno;
  if (calls.close(fd) != 0 && writeError == 0) writeError = errno;
  if (writeError != 0 || !produced) {
    ::unlink(temporary.c_str());
    return fail(writeError != 0 ? std::strerror(writeError) : "its contents could not be made");
  }
  if (calls.rename(temporary.c_str(), target.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(temporary.c_str());
    return fail(std::strerror(renameError));
  }
  flushDirectory(target.parent_path());
  return true;
}

bool replaceFile(const std::string& path, std::string_view contents, std::string* whyNot,
                 FileCalls& calls) {
  return replaceFile(
      path,
      [contents](const FileWriter& put) {
        return put({reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
      },
      whyNot, calls);
}

}  // namespace tessaly::pm
