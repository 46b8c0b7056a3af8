// Fixtures of the QRX core tests: library files built byte by byte with the codec (so that a
// test states exactly which records a file holds), an independent reader of what a file holds,
// icon files nobody here made, and glyphbox run as a program.
#pragma once

#include "platform/os2def.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qrxcore {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const fs::path& path);
void writeFile(const fs::path& path, const Bytes& bytes);

// A fresh directory for the running test, removed again when the object goes.
class TestDirectory {
 public:
  TestDirectory();
  ~TestDirectory();
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// An OS/2 icon file of the shared collection, e.g. "fm2/skull0.ico".
Bytes realIcon(const std::string& name);
fs::path realIconPath(const std::string& name);
// An icon file drawn for the project's samples, e.g. "disk.ico".
fs::path sampleIconPath(const std::string& name);

// What one record of a library file built for a test holds.
struct RecordContents {
  std::string name;
  Bytes icon;
  bool deleted = false;
};

// A library file: header named `libraryName`, then the records in order. recordCount is the
// number of records unless `recordCount` says otherwise.
Bytes libraryBytes(const std::string& libraryName, const std::vector<RecordContents>& records,
                   int recordCount = -1);
// One record as it lies in a file.
Bytes recordBytes(const RecordContents& record);

// What a library file holds, read independently of the code under test: the header, and every
// record from the end of the header to the end of the file (reading stops at a fault).
struct RecordView {
  std::size_t offset = 0;
  std::uint16_t signature = 0;
  std::string name;
  Bytes icon;  // expanded; empty when the packed data does not expand
};
struct LibraryView {
  std::string libraryName;
  std::int16_t recordCount = 0;
  std::uint16_t signature = 0;
  std::vector<RecordView> records;
  std::size_t endOfRecords = 0;  // where the last whole record ends
};
LibraryView viewLibrary(const fs::path& path);
std::vector<std::string> liveNames(const LibraryView& view);

// Runs a program (no shell) in `directory` (or here); its exit status (-1 when it could not run
// or did not exit), with standard output and error in `output`.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               const fs::path& directory = {});

// The glyphbox built beside the tests; empty when this build has none.
std::string glyphboxProgram();

}  // namespace qrxcore

namespace qrxcore {

// A name the loaded QRX module exports (its class data, its creation functions), found the way
// the shell finds it. The test program links the same sources, so it must never use its own
// copies of these names for the module's classes.
void* moduleExport(const char* name);
template <typename T>
T* moduleExportAs(const char* name) {
  return static_cast<T*>(moduleExport(name));
}

}  // namespace qrxcore
