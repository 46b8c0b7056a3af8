#pragma once
// Running the built glyphbox in a scratch directory, and building the files it works on.

#include "tests/support/test_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glyphbox_test {

using FileContents = std::string;  // file contents, byte for byte

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const FileContents& contents) const;
  bool exists(const std::string& name) const;
  FileContents read(const std::string& name) const;
  // Names of the entries in the directory, sorted.
  std::vector<std::string> list() const;

 private:
  tessaly::tests::ScratchFolder folder_{"glyphbox-test"};
  std::string path_;
};

struct RunResult {
  std::vector<std::string> lines;  // standard output after the two banner lines
  std::vector<std::string> banner;
  int status = -1;
};

struct RunLimits {
  // When not 0: the largest file the program may write (RLIMIT_FSIZE), set as a shell's
  // "ulimit -f" sets it: the signal a write beyond it raises is left at its default.
  long long maxFileSize = 0;
};

// Runs glyphbox with `arguments` in `directory`, standard input from /dev/null.
RunResult runGlyphbox(const std::string& directory, const std::vector<std::string>& arguments,
                      RunLimits limits = {});

// An icon of `size` bytes that packs poorly or well, depending on `seed`; never empty.
FileContents iconBytes(std::size_t size, unsigned seed);
// A small icon the file and run tests store (60 bytes).
inline const FileContents kA = iconBytes(60, 1);

// A library file's bytes: the header named `name` and one record per entry.
struct Record {
  std::string name;
  FileContents icon;                 // packed by the real packer
  std::uint16_t signature = 0x6963;  // live; 0x69FF marks it deleted
};
FileContents libraryBytes(const std::string& name, const std::vector<Record>& records);
// A record with explicit fields and raw packed bytes (for damaged or odd libraries).
FileContents rawRecord(std::uint16_t signature, int iconSize, const std::string& name,
                       const FileContents& packed, int nameLength = -1, int packedSize = -1);
FileContents rawHeader(const std::string& name, int recordCount, std::uint16_t signature = 0x494C);

FileContents readFile(const std::string& path);

}  // namespace glyphbox_test
