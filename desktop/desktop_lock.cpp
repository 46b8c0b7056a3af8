#include "desktop/desktop_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly::desktop {
namespace {

constexpr const char* kLockFile = "qrxdesk.lock";

// The holder's process id as it wrote it; empty while it has not written it yet.
std::string holderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid.push_back(text[i]);
  return pid;
}

}  // namespace

Result<DesktopLock> DesktopLock::take(const std::string& directory) {
  const std::string path = directory + "/" + kLockFile;
  // Not inherited by started programs: an icon editor that outlives the host must not keep it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return failure("cannot lock the desktop directory " + directory + ": " + std::strerror(errno));
  }
  int locked = 0;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    const int error = errno;
    const std::string holder = error == EWOULDBLOCK ? holderOf(fd) : std::string();
    ::close(fd);
    if (error != EWOULDBLOCK) {
      return failure("cannot lock the desktop directory " + directory + ": " +
                     std::strerror(error));
    }
    return failure("the desktop directory " + directory + " is in use by another qrxdesk" +
                   (holder.empty() ? std::string() : " (process " + holder + ")"));
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Only the message of a second host reads it; a lock without it still holds.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  return DesktopLock(fd);
}

DesktopLock::~DesktopLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tessaly::desktop
