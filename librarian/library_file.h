#pragma once
// The bytes of a library file as glyphbox reads them.
//
// A library of thousands of icons is tens of megabytes, and a run that lists it, or extracts or
// deletes one icon, needs little more than its record headers. The file is read in order, a large
// block at a time, into one buffer that is used again for every block, so that neither the read
// nor the memory it goes to costs more than the blocks that are read; a record that is wanted again
// later (an icon to extract, or to compare when sorting) is read again on its own. The open file
// stays open for the run, so that a save can have the kernel copy unchanged records straight from
// it into the new file.
//
// Something that is not a regular file (a pipe, a device) is refused: the run ends by renaming a
// new file over the library, and a named pipe would hold the run until someone writes to it.
// Libraries are not meant to be changed by two programs at once; a file cut short behind
// glyphbox's back gives fewer bytes than asked for, and lost() tells.

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <vector>

#include "library/record_cursor.h"
#include "library/result.h"

namespace tessaly {

class LibraryFile final : public LibraryBytes {
 public:
  // Why a file could not be opened.
  struct OpenFailure {
    enum class Kind {
      Missing,     // nothing of that name (or a path through something that is not a directory)
      Unreadable,  // something is there but cannot be read: a directory, a pipe, no permission, ...
      TooLong,     // the path is longer than the system accepts
    };
    Kind kind = Kind::Missing;
    std::string why;  // for Unreadable: what the system said
  };

  // Most bytes a single read takes in.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // The block that holds the bytes read comes from `memory`.
  explicit LibraryFile(std::pmr::memory_resource* memory) : block_(memory) {}
  ~LibraryFile() override;
  LibraryFile(const LibraryFile&) = delete;
  LibraryFile& operator=(const LibraryFile&) = delete;

  // Opens the file at `path` for reading.
  Result<Done, OpenFailure> open(const std::string& path);
  // A library file already in memory; nothing is read from disk.
  void assign(std::span<const std::uint8_t> bytes);

  std::uint64_t size() const { return size_; }

  // The bytes from `at` on: at least `want` of them, or all up to the end of the file when fewer
  // are left, and as many more as are at hand. Valid until the next call. Fewer bytes than that
  // mean that the library is lost().
  std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t want) override;

  // Whether the file could not be read or turned out shorter than when it was opened: it was cut
  // short behind glyphbox's back, or the disk failed to deliver it.
  bool lost() const { return lost_; }
  // Looks again at the open file's length (lost() then tells); for after something went wrong.
  void checkLength();

  // The open file, for copies the kernel makes on its own; -1 when the bytes are in memory.
  int descriptor() const { return fd_; }

 private:
  // Reads `count` bytes at `at` into the block; false (and lost) when they are not all there.
  bool fill(std::uint64_t at, std::size_t count);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  // The bytes at hand: block_[0 .. blockSize_) are the file's from blockAt_ on. In memory, the
  // block is the whole file.
  std::pmr::vector<std::uint8_t> block_;
  std::uint64_t blockAt_ = 0;
  std::size_t blockSize_ = 0;
  bool lost_ = false;
};

}  // namespace tessaly
