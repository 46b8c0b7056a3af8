#include "files/file_replace.h"

#include "files/file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tessaly {

ssize_t FileOutput::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileOutput::fsync(int fd) { return ::fsync(fd); }
int FileOutput::close(int fd) { return ::close(fd); }
int FileOutput::rename(const char* from, const char* to) { return ::rename(from, to); }
ssize_t FileOutput::copyRange(int from, off_t* at, int to, std::size_t size) {
  return ::copy_file_range(from, at, to, nullptr, size, 0);
}

FileOutput& FileOutput::system() {
  static FileOutput real;
  return real;
}

namespace {

bool writeAll(FileOutput& io, int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = io.write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool readExactlyAt(int fd, std::uint64_t at, std::span<std::uint8_t> to) {
  std::size_t done = 0;
  while (done < to.size()) {
    const ssize_t n =
        ::pread(fd, to.data() + done, to.size() - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// Writes a file's contents: pieces gathered into large writes, ranges of another file copied by
// the kernel where it can.
class FileSink : public ContentSink {
 public:
  FileSink(FileOutput& io, int fd) : io_(io), fd_(fd) { buffer_.reserve(kBufferSize); }

  bool put(std::span<const std::uint8_t> piece) override {
    if (failed_) return false;
    if (buffer_.size() + piece.size() > kBufferSize && !flush()) return false;
    if (piece.size() >= kBufferSize) return written(writeAll(io_, fd_, piece), piece.size());
    buffer_.insert(buffer_.end(), piece.begin(), piece.end());
    return true;
  }

  bool copy(int from, std::uint64_t at, std::uint64_t size) override {
    if (failed_) return false;
    // A short range costs less through the buffer than a call of its own.
    if (size < kKernelCopyMinimum || !kernelCopies_) return copyThroughBuffer(from, at, size);
    if (!flush()) return false;
    auto offset = static_cast<off_t>(at);
    while (size > 0) {
      const std::size_t step =
          static_cast<std::size_t>(std::min<std::uint64_t>(size, kWritebackStep));
      const ssize_t n = io_.copyRange(from, &offset, fd_, step);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // No kernel copy between these two files (another file system, an old kernel, a file
        // system that cannot), or the range has gone: the rest goes through the buffer, which
        // tells the two apart.
        kernelCopies_ = false;
        return copyThroughBuffer(from, static_cast<std::uint64_t>(offset), size);
      }
      size -= static_cast<std::uint64_t>(n);
      if (!written(true, static_cast<std::size_t>(n))) return false;
    }
    return true;
  }

  bool flush() {
    if (!failed_ && !buffer_.empty()) written(writeAll(io_, fd_, buffer_), buffer_.size());
    buffer_.clear();
    return !failed_;
  }

  // Why writing failed (an errno value); 0 while it has not.
  int error() const { return error_; }

 private:
  static constexpr std::size_t kBufferSize = 256 * 1024;
  static constexpr std::uint64_t kKernelCopyMinimum = 64 * 1024;
  static constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;

  bool copyThroughBuffer(int from, std::uint64_t at, std::uint64_t size) {
    while (size > 0) {
      if (buffer_.size() == kBufferSize && !flush()) return false;
      const std::size_t step =
          static_cast<std::size_t>(std::min<std::uint64_t>(size, kBufferSize - buffer_.size()));
      const std::size_t end = buffer_.size();
      buffer_.resize(end + step);
      if (!readExactlyAt(from, at, std::span(buffer_).subspan(end))) {
        buffer_.resize(end);
        return fail();
      }
      at += step;
      size -= step;
    }
    return true;
  }

  // Counts what reached the file, and every few megabytes starts writing it out to the disk.
  // That is only a hint: the flush before the rename is what makes the file durable.
  bool written(bool ok, std::size_t count) {
    if (!ok) return fail();
    position_ += count;
    if (position_ - writtenBackTo_ >= kWritebackStep) {
      ::sync_file_range(fd_, static_cast<off_t>(writtenBackTo_),
                        static_cast<off_t>(position_ - writtenBackTo_), SYNC_FILE_RANGE_WRITE);
      writtenBackTo_ = position_;
    }
    return true;
  }

  bool fail() {
    failed_ = true;
    error_ = errno != 0 ? errno : EIO;
    return false;
  }

  FileOutput& io_;
  int fd_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t position_ = 0;
  std::uint64_t writtenBackTo_ = 0;
  bool kernelCopies_ = true;
  bool failed_ = false;
  int error_ = 0;
};

// Writes, flushes to disk and closes; the descriptor is closed whatever happens. The reason it
// failed, or nothing.
std::string finishFile(FileOutput& io, int fd, const ContentProducer& contents) {
  FileSink sink(io, fd);
  const bool produced = contents(sink);
  int error = sink.flush() ? 0 : sink.error();
  if (error == 0 && produced && io.fsync(fd) != 0) error = errno;
  if (io.close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return std::strerror(error);
  if (!produced) return "its contents could not be made";
  return {};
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

Result<Done, std::string> replaceFile(const std::string& path, const ContentProducer& contents,
                                      FileOutput& io) {
  const auto fail = [&](const std::string& reason) { return path + ": " + reason; };
  const std::string target = resolveLinks(path);
  const std::string directory = directoryOf(target);
  const auto slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  std::string temp = (directory == "/" ? "" : directory) + "/." + base + ".XXXXXX";
  if (temp.size() >= PATH_MAX) return fail(std::strerror(ENAMETOOLONG));
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot create a file beside it: ") + std::strerror(errno));
  copyAttributes(fd, target);
  if (const std::string reason = finishFile(io, fd, contents); !reason.empty()) {
    ::unlink(temp.c_str());
    return fail(reason);
  }
  if (io.rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(std::strerror(error));
  }
  syncDirectory(directory);
  return Done{};
}

Result<Done, std::string> replaceFile(const std::string& path, std::string_view contents,
                                      FileOutput& io) {
  return replaceFile(
      path,
      [contents](ContentSink& sink) {
        return sink.put({reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
      },
      io);
}

Result<Done, ReplaceViaFailure> replaceFileVia(const std::string& path, const std::string& tempPath,
                                               const ContentProducer& contents, FileOutput& io) {
  const std::string target = resolveLinks(path);
  const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ReplaceViaFailure::WriteFailed;
  copyAttributes(fd, target);
  if (!finishFile(io, fd, contents).empty()) {
    ::unlink(tempPath.c_str());
    return ReplaceViaFailure::WriteFailed;
  }
  if (io.rename(tempPath.c_str(), target.c_str()) != 0) return ReplaceViaFailure::RenameFailed;
  syncDirectory(directoryOf(target));
  return Done{};
}

Result<Done, NewFileFailure> writeNewFile(const std::string& path,
                                          std::span<const std::uint8_t> bytes, FileOutput& io) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return NewFileFailure{false, errno};
  const bool written = writeAll(io, fd, bytes);
  const int writeError = errno;
  const bool closed = io.close(fd) == 0;
  if (!written) return NewFileFailure{true, writeError};
  if (!closed) return NewFileFailure{true, errno};
  return Done{};
}

}  // namespace tessaly
