#pragma once
// Writing a file so that it is either wholly replaced or not touched at all: the bytes go to a
// temporary file in the same directory, which is flushed to disk and then renamed over the target.
// A symbolic link is followed, so the link stays and its target gets the new contents; the
// target's permission bits (and, where allowed, owner) are kept.
//
// The system calls go through FileOutput so that tests can make any of them fail.

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tessaly {

class FileOutput {
 public:
  virtual ~FileOutput() = default;
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);

  // The real system calls.
  static FileOutput& system();
};

// The contents of a file, handed piece by piece to `put`, which answers false once writing failed.
// The producer answers false when it cannot produce the contents (nothing is replaced then).
using ContentWriter = std::function<bool(std::span<const std::uint8_t>)>;
using ContentProducer = std::function<bool(const ContentWriter& put)>;

// Where writes to `path` really land: `path` itself, or the final target of the symbolic links
// it names (a dangling link gives its missing target).
std::string resolveLinks(const std::string& path);

// Replaces the file at `path` (following links) with the contents through a temporary file beside
// it. Returns true on success; on failure the file at `path` is as it was and no temporary is left.
bool replaceFile(const std::string& path, const ContentProducer& contents, FileOutput& io);

// Writes the contents to `tempPath` (created or truncated, flushed to disk) and renames it over
// `path` (following links). The permission bits of the file at `path`, if any, are given to the new
// one. On a write failure `tempPath` is removed; on a failed rename it is left with the new
// contents.
enum class ReplaceViaStatus { Done, WriteFailed, RenameFailed };
ReplaceViaStatus replaceFileVia(const std::string& path, const std::string& tempPath,
                                const ContentProducer& contents, FileOutput& io);

// Creates or truncates `path` and writes `bytes` to it; false on any failure. `created` tells
// whether the file could be opened at all.
bool writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes, bool& created,
                  FileOutput& io);

}  // namespace tessaly
