// Fixtures of the QRX core tests: library files built byte by byte with the codec (so that a
// test states exactly which records a file holds), an independent reader of what a file holds,
// icon files nobody here made, and glyphbox run as a program.
#pragma once

#include "platform/os2def.h"
#include "tests/support/test_files.h"
#include "tests/support/test_libraries.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qrxcore {

namespace fs = std::filesystem;
using tessaly::tests::Bytes;

inline Bytes readFile(const fs::path& path) { return tessaly::tests::readBytes(path); }
inline void writeFile(const fs::path& path, const Bytes& bytes) {
  tessaly::tests::writeBytes(path, bytes);
}

// A fresh directory for the running test, removed again when the object goes.
class TestDirectory : public tessaly::tests::ScratchFolder {
 public:
  TestDirectory() : ScratchFolder("qrx_core") {}
};

// An OS/2 icon file of the shared collection, e.g. "fm2/skull0.ico".
Bytes realIcon(const std::string& name);
using tessaly::tests::realIconPath;
using tessaly::tests::sampleIconPath;
// Three real icons the tests keep using, read once.
const Bytes& skull();
const Bytes& note();
const Bytes& floppy();

// An icon block holding `icon` as data right behind its header, as the shell hands one over,
// with room for at least `room` bytes of data.
struct IconBlock {
  explicit IconBlock(const Bytes& icon, ULONG room = 0);
  PICONINFO header() { return reinterpret_cast<PICONINFO>(memory.data()); }
  Bytes data() const;
  std::vector<std::uint8_t> memory;
};

// What one record of a library file built for a test holds.
using RecordContents = tessaly::tests::LibraryRecord;
using tessaly::tests::libraryBytes;
using tessaly::tests::recordBytes;

// What a library file holds, read independently of the code under test.
using tessaly::tests::LibraryView;
using tessaly::tests::liveNames;
using tessaly::tests::StoredRecord;
using tessaly::tests::viewLibrary;

// Runs a program (no shell) in `directory` (or here); its exit status (-1 when it could not run
// or did not exit), with standard output and error in `output`.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               const fs::path& directory = {});

// The glyphbox built beside the tests; empty when this build has none.
std::string glyphboxProgram();
// The entry names in glyphbox's listing of a library (the lines below its rule).
std::vector<std::string> glyphboxListing(const fs::path& library);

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
