#pragma once
// Writing a file so that it is either wholly replaced or not touched at all: the bytes go to a
// temporary file in the same directory, which is flushed to disk and then renamed over the target;
// then the directory itself is flushed, so that the rename outlives a crash too. A symbolic link is
// followed, so the link stays and its target gets the new contents; the target's permission bits
// (and, where allowed, owner) are kept.
//
// The contents arrive as pieces from memory and as ranges of an open file (the old library, most
// of which a save usually keeps); the kernel copies such ranges itself where it can. Pieces are
// gathered into large writes, and the disk is asked to start writing out what has been written
// every few megabytes, so that the final flush has less left to wait for.
//
// Everything the programs write in place of a file goes through here: glyphbox's libraries,
// os2icon's icons and pictures, the stand-in platform's user profile and saved desktop, and the
// desktop host's settings. The system calls go through FileOutput so that tests can make any of
// them fail.

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "library/result.h"

namespace tessaly {

class FileOutput {
 public:
  virtual ~FileOutput() = default;
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);
  // copy_file_range from `from` at `*at` (advanced) to the current offset of `to`.
  virtual ssize_t copyRange(int from, off_t* at, int to, std::size_t size);

  // The real system calls.
  static FileOutput& system();
};

// Where the contents of a file go. Each call answers false once writing failed.
class ContentSink {
 public:
  virtual ~ContentSink() = default;
  virtual bool put(std::span<const std::uint8_t> bytes) = 0;
  // `size` bytes of the open file `from`, from offset `at` on. False also when they are not all
  // there any more.
  virtual bool copy(int from, std::uint64_t at, std::uint64_t size) = 0;
};

// Hands the contents of a file to the sink; answers false when it cannot produce them (nothing is
// replaced then).
using ContentProducer = std::function<bool(ContentSink& sink)>;

// Reads exactly `size` bytes of `fd` at `at` into `to`; false on an error or an early end.
bool readExactlyAt(int fd, std::uint64_t at, std::span<std::uint8_t> to);

// Where writes to `path` really land: `path` itself, or the final target of the symbolic links
// it names (a dangling link gives its missing target).
std::string resolveLinks(const std::string& path);

// Replaces the file at `path` (following links) with the contents through a temporary file beside
// it. On failure the file at `path` is as it was, no temporary is left, and the answer says
// "<path>: <reason>".
Result<Done, std::string> replaceFile(const std::string& path, const ContentProducer& contents,
                                      FileOutput& io);
Result<Done, std::string> replaceFile(const std::string& path, std::string_view contents,
                                      FileOutput& io = FileOutput::system());

// Writes the contents to `tempPath` (created or truncated, flushed to disk) and renames it over
// `path` (following links). The permission bits of the file at `path`, if any, are given to the new
// one. On a write failure `tempPath` is removed; on a failed rename it is left with the new
// contents.
enum class ReplaceViaFailure { WriteFailed, RenameFailed };
Result<Done, ReplaceViaFailure> replaceFileVia(const std::string& path, const std::string& tempPath,
                                               const ContentProducer& contents, FileOutput& io);

// Why writeNewFile failed: whether the file was made (and then not written whole), and the
// system's error number.
struct NewFileFailure {
  bool created = false;
  int error = 0;
};
// Creates or truncates `path` and writes `bytes` to it.
Result<Done, NewFileFailure> writeNewFile(const std::string& path,
                                          std::span<const std::uint8_t> bytes, FileOutput& io);

}  // namespace tessaly
