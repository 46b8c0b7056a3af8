#pragma once
// What tells one state of a file from another without reading it: which file a path names and
// its size and time of last change. Two stamps are equal when nothing changed the file between
// them (a file replaced whole is another file).

#include <cstdint>
#include <string>

namespace tessaly::desktop {

struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path);

}  // namespace tessaly::desktop
