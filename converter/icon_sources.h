#pragma once
// Where the icons of a command come from: an icon file, or a library (".qrx") whose live entries
// are icons. A file is a library when it starts with the library signature, whatever its name.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/result.h"

namespace tessaly::converter {

// The most bytes read from one file: the largest library there can be is below 1 GiB.
inline constexpr std::size_t kMaxInputSize = std::size_t{1} << 30;

struct IconInput {
  std::string name;              // the entry's name, or the file name without directory and ".ico"
  std::size_t recordOffset = 0;  // libraries: where the entry's record starts
  std::size_t recordEnd = 0;     // libraries: where the next record starts
  std::size_t packedSize = 0;    // libraries: the packed size
  std::span<const std::uint8_t> stored;  // the packed data, or the icon file itself
  std::size_t iconSize = 0;
  int coding = 1;
  bool packed = false;
};

struct IconSource {
  std::string path;
  bool library = false;
  std::string libraryName;
  std::vector<std::uint8_t> file;
  std::vector<IconInput> icons;  // live entries in order, or the one icon file; views of `file`
  std::size_t deletedEntries = 0;
  // A library whose records stop being readable: where and why. The entries before it are
  // still given.
  std::string fault;

  IconSource() = default;
  IconSource(const IconSource&) = delete;
  IconSource& operator=(const IconSource&) = delete;
  IconSource(IconSource&&) = default;
  IconSource& operator=(IconSource&&) = default;
};

// The file at `path` read and, for a library, its records found; or why it could not be read.
Result<IconSource, std::string> openIconSource(const std::string& path);

// Whether the file at `path` starts with the library signature (false when it cannot be read).
bool startsAsLibrary(const std::string& path);

// The bytes of an icon file, expanded from its library entry if need be; or why its packed data
// is damaged.
Result<std::vector<std::uint8_t>, std::string> iconBytes(const IconInput& icon);

// Reads a whole file of at most `limit` bytes; the text of the error otherwise.
Result<std::vector<std::uint8_t>, std::string> readWholeFile(const std::string& path,
                                                             std::size_t limit);

}  // namespace tessaly::converter
