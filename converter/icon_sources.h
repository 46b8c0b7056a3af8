#pragma once
// Where the icons of a command come from: an icon file, a library (".qrx") whose live entries are
// icons, an OS/2 program or DLL whose type-1 resources are, or a ZIP archive made on OS/2 with its
// icon files and ".ICON" attributes. What a file is comes from its first bytes, whatever its name:
// the library signature, an OS/2 module (found_icon_sources.h), a ZIP archive; else an icon file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/found_icons.h"
#include "library/result.h"

namespace tessaly::converter {

// The most bytes read from one file: the largest library there can be is below 1 GiB.
inline constexpr std::size_t kMaxInputSize = std::size_t{1} << 30;

enum class SourceKind : std::uint8_t { IconFile, Library, Program, Archive };

struct IconInput {
  // The entry's name; an icon file's name without directory and ".ico"; for a found icon (of a
  // program or archive) the name of the file `extract` writes, without ".ico". Pictures of it
  // are named after it.
  std::string name;
  std::string heading;   // how messages and `info` name it: "LIB, entry "NAME"", "DLL, resource 7"
  std::string fileName;  // found icons: the file `extract` writes ("DLL-7.ico"), made safe
  std::string label;     // found icons: what a sheet writes under it (else the name)
  const FoundIcon* found = nullptr;      // found icons: where it came from, what it is, its bytes
  std::size_t recordOffset = 0;          // libraries: where the entry's record starts
  std::size_t recordEnd = 0;             // libraries: where the next record starts
  std::size_t packedSize = 0;            // libraries: the packed size
  std::span<const std::uint8_t> stored;  // the packed data, or the icon file itself
  std::size_t iconSize = 0;
  int coding = 1;
  bool packed = false;
};

struct IconSource {
  std::string path;
  SourceKind kind = SourceKind::IconFile;
  std::string libraryName;
  std::string form;  // programs and archives: "32-bit OS/2 module", "ZIP archive" ...
  std::vector<std::uint8_t> file;
  // Programs and archives: every icon found, damaged ones and Windows cursors too.
  std::vector<FoundIcon> found;
  // Live entries in order, the one icon file, or the found icons; views of `file` or `found`.
  std::vector<IconInput> icons;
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
// is damaged, or why a found icon could not be had.
Result<std::vector<std::uint8_t>, std::string> iconBytes(const IconInput& icon);

// Reads a whole file of at most `limit` bytes; the text of the error otherwise.
Result<std::vector<std::uint8_t>, std::string> readWholeFile(const std::string& path,
                                                             std::size_t limit);

}  // namespace tessaly::converter
