#include "librarian/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace tessaly {

ssize_t FileOutput::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileOutput::fsync(int fd) { return ::fsync(fd); }
int FileOutput::close(int fd) { return ::close(fd); }
int FileOutput::rename(const char* from, const char* to) { return ::rename(from, to); }

FileOutput& FileOutput::system() {
  static FileOutput real;
  return real;
}

namespace {

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool writeAll(FileOutput& io, int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = io.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Gathers the pieces of a file into large writes.
class BufferedWriter {
 public:
  BufferedWriter(FileOutput& io, int fd) : io_(io), fd_(fd) { buffer_.reserve(kSize); }

  bool put(std::span<const std::uint8_t> piece) {
    if (failed_) return false;
    if (buffer_.size() + piece.size() > kSize && !flush()) return false;
    if (piece.size() >= kSize) {
      failed_ = !writeAll(io_, fd_, piece);
      return !failed_;
    }
    buffer_.insert(buffer_.end(), piece.begin(), piece.end());
    return true;
  }

  bool flush() {
    if (!failed_ && !buffer_.empty()) failed_ = !writeAll(io_, fd_, buffer_);
    buffer_.clear();
    return !failed_;
  }

 private:
  static constexpr std::size_t kSize = 1 << 16;
  FileOutput& io_;
  int fd_;
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};

// Writes, flushes to disk and closes; the descriptor is closed whatever happens.
bool finishFile(FileOutput& io, int fd, const ContentProducer& contents) {
  BufferedWriter writer(io, fd);
  bool ok = contents([&](std::span<const std::uint8_t> piece) { return writer.put(piece); });
  ok = writer.flush() && ok;
  ok = ok && io.fsync(fd) == 0;
  ok = io.close(fd) == 0 && ok;
  return ok;
}

// Makes a directory entry change (a rename) durable. A failure here does not undo the rename, so
// it is not reported.
void syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives a freshly created file the mode and owner of the file it replaces; a new file gets the
// mode an ordinary create would have given it.
void copyAttributes(int fd, const std::string& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    (void)::fchown(fd, old.st_uid,
                   old.st_gid);  // only permitted for some users; harmless otherwise
    ::fchmod(fd, old.st_mode & 07777);
    return;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

}  // namespace

std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) return current;
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    if (target.empty()) return current;
    if (target[0] != '/') {
      const std::string dir = directoryOf(current);
      target = (dir == "/" ? "" : dir) + "/" + target;
    }
    current = target;
  }
  return current;  // a loop of links: the rename will fail on it and be reported
}

bool replaceFile(const std::string& path, const ContentProducer& contents, FileOutput& io) {
  const std::string target = resolveLinks(path);
  const std::string directory = directoryOf(target);
  const auto slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  std::string temp = (directory == "/" ? "" : directory) + "/." + base + ".XXXXXX";
  if (temp.size() >= PATH_MAX) return false;
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  copyAttributes(fd, target);
  if (!finishFile(io, fd, contents) || io.rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  syncDirectory(directory);
  return true;
}

ReplaceViaStatus replaceFileVia(const std::string& path, const std::string& tempPath,
                                const ContentProducer& contents, FileOutput& io) {
  const std::string target = resolveLinks(path);
  const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ReplaceViaStatus::WriteFailed;
  copyAttributes(fd, target);
  if (!finishFile(io, fd, contents)) {
    ::unlink(tempPath.c_str());
    return ReplaceViaStatus::WriteFailed;
  }
  if (io.rename(tempPath.c_str(), target.c_str()) != 0) return ReplaceViaStatus::RenameFailed;
  syncDirectory(directoryOf(target));
  return ReplaceViaStatus::Done;
}

bool writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes, bool& created,
                  FileOutput& io) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (!created) return false;
  bool ok = writeAll(io, fd, bytes);
  ok = io.close(fd) == 0 && ok;
  return ok;
}

}  // namespace tessaly
