#include "librarian/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessaly {

LibraryFile::~LibraryFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<Done, LibraryFile::OpenFailure> LibraryFile::open(const std::string& path) {
  using Kind = OpenFailure::Kind;
  // Opened without waiting, so that a named pipe nobody writes to cannot hang the run.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Only a path that names nothing counts as missing: anything that is there but cannot be
    // read must not be mistaken for a new, empty library, which the end of the run would write
    // over it.
    if (errno == ENOENT || errno == ENOTDIR) return OpenFailure{Kind::Missing, {}};
    if (errno == ENAMETOOLONG) return OpenFailure{Kind::TooLong, {}};
    return OpenFailure{Kind::Unreadable, std::strerror(errno)};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return OpenFailure{Kind::Unreadable, std::strerror(error)};
  }
  // A library is a regular file: the run ends by renaming a new file over it.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return OpenFailure{Kind::Unreadable,
                       S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file"};
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  // The walk over the records reads the file from front to back.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return Done{};
}

void LibraryFile::assign(std::span<const std::uint8_t> bytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  block_.assign(bytes.begin(), bytes.end());
  blockAt_ = 0;
  blockSize_ = block_.size();
  size_ = block_.size();
  lost_ = false;
}

std::span<const std::uint8_t> LibraryFile::bytesAt(std::uint64_t at, std::size_t want) {
  if (at >= size_) return {};
  want = static_cast<std::size_t>(std::min<std::uint64_t>(want, size_ - at));
  const std::uint64_t blockEnd = blockAt_ + blockSize_;
  if (fd_ >= 0 && (at < blockAt_ || at + want > blockEnd)) {
    // Reading on from the block takes a whole block; a place elsewhere (an icon looked up by
    // name) only what is wanted there.
    const bool onwards = at >= blockAt_ && at <= blockEnd + kBlockSize;
    fill(at, onwards ? std::max(want, kBlockSize) : want);
  }
  if (at < blockAt_ || at >= blockAt_ + blockSize_) return {};
  const auto from = static_cast<std::size_t>(at - blockAt_);
  return std::span<const std::uint8_t>(block_).subspan(from, blockSize_ - from);
}

bool LibraryFile::fill(std::uint64_t at, std::size_t count) {
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - at));
  if (block_.size() < count) block_.resize(std::max(count, kBlockSize));
  blockAt_ = at;
  blockSize_ = 0;
  while (blockSize_ < count) {
    const ssize_t n = ::pread(fd_, block_.data() + blockSize_, count - blockSize_,
                              static_cast<off_t>(at + blockSize_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      lost_ = true;
      return false;
    }
    if (n == 0) {
      lost_ = true;  // cut short since it was opened
      return false;
    }
    blockSize_ += static_cast<std::size_t>(n);
  }
  return true;
}

void LibraryFile::checkLength() {
  struct stat st {};
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < size_))
    lost_ = true;
}

}  // namespace tessaly
