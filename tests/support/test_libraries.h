#pragma once
// Library files for the tests, written byte by byte (so that a test states exactly which records
// a file holds, right or damaged), and an independent reading of what a file holds.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace tessaly::tests {

// What one record of a library file built for a test holds; its icon is packed by the real
// packer.
struct LibraryRecord {
  std::string name;
  Bytes icon;
  bool deleted = false;
  std::uint16_t signature = 0;  // when not 0: written in place of the live or deleted signature
};

// A library file: header named `libraryName`, then the records in order. The header counts the
// records unless `recordCount` says otherwise.
Bytes libraryBytes(const std::string& libraryName, const std::vector<LibraryRecord>& records,
                   int recordCount = -1);
// One record as it lies in a file.
Bytes recordBytes(const LibraryRecord& record);
// A header and a record with every field given, for damaged or odd libraries (a negative length
// stands for the true one).
Bytes rawHeader(const std::string& name, int recordCount, std::uint16_t signature = 0x494C);
Bytes rawRecord(std::uint16_t signature, int iconSize, const std::string& name,
                std::span<const std::uint8_t> packed, int nameLength = -1, int packedSize = -1);

// What a library file holds: the header, and every record from the end of the header to the end
// of the file (reading stops at a fault).
struct StoredRecord {
  std::size_t offset = 0;
  std::uint16_t signature = 0;
  std::string name;
  int iconSize = 0;  // as the record says
  Bytes icon;        // expanded; empty when the packed data does not expand
  bool live() const;
};
struct LibraryView {
  bool hasHeader = false;
  std::string libraryName;
  std::int16_t recordCount = 0;
  std::uint16_t signature = 0;
  std::vector<StoredRecord> records;
  std::size_t endOfRecords = 0;  // where the last whole record ends
};
LibraryView viewLibrary(std::span<const std::uint8_t> bytes);
LibraryView viewLibrary(const std::filesystem::path& path);
std::vector<std::string> liveNames(const LibraryView& view);

}  // namespace tessaly::tests
