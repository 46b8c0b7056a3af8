// Replacing a file so that it holds either its old contents or the whole new contents, whatever
// happens meanwhile (a full disk, a crash, a power cut): the new contents go to a temporary file
// in the same directory, which is flushed to disk, given the old file's permission bits (and,
// where allowed, owner) and renamed over the old file; then the directory itself is flushed, so
// that the rename outlives a crash too. A symbolic link is followed: the link stays, its target
// gets the new contents.
//
// The user profile, the saved desktop and the desktop host's settings are written this way. The
// system calls go through FileCalls so that tests can make any of them fail.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tessaly::pm {

class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);

  // The real system calls.
  static FileCalls& system();
};

// The contents of a file, handed piece by piece to `put`, which answers false once writing
// failed. The producer answers false when it cannot produce the contents (nothing is replaced).
using FileWriter = std::function<bool(std::span<const std::uint8_t>)>;
using FileContents = std::function<bool(const FileWriter& put)>;

// False, with "<path>: <reason>" in whyNot, when the file could not be replaced; the file at
// `path` is then as it was and no temporary file is left behind.
bool replaceFile(const std::string& path, const FileContents& contents, std::string* whyNot,
                 FileCalls& calls = FileCalls::system());
bool replaceFile(const std::string& path, std::string_view contents, std::string* whyNot = nullptr,
                 FileCalls& calls = FileCalls::system());

}  // namespace tessaly::pm
