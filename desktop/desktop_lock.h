#pragma once
// One host at a time on a desktop directory. Two hosts on one directory would each save their own
// picture of the desktop over the other's, and both change the same libraries.
//
// The lock is a flock on the file qrxdesk.lock in the directory, which holds the process id of its
// holder for the message that a second host gives. The kernel lets go of the lock when its holder
// ends, however it ends, so a host that died blocks nobody; the file itself stays.

#include "desktop/result.h"

#include <string>

namespace tessaly::desktop {

class DesktopLock {
 public:
  // Fails with a message naming the directory and the process that holds it.
  static Result<DesktopLock> take(const std::string& directory);

  DesktopLock(DesktopLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DesktopLock& operator=(DesktopLock&& other) = delete;
  DesktopLock(const DesktopLock&) = delete;
  ~DesktopLock();

 private:
  explicit DesktopLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tessaly::desktop
