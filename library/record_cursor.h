#pragma once
// The one reader of entry records (library_format.h): every program that reads a library walks
// its records with a RecordCursor, whatever holds the bytes. glyphbox reads its file in large
// blocks, the shell side through its small file stream, os2icon and the tests have the whole file
// in memory; each hands the cursor its bytes through LibraryBytes.
//
// A record is taken only whole: its fixed part is read, its lengths are checked against the
// format's ranges, and then the bytes of the whole record must be there. A range fault is reported
// as such even when the bytes after the fixed part are missing too.

#include <cstddef>
#include <cstdint>
#include <span>

#include "library/library_format.h"
#include "library/result.h"

namespace tessaly {

// The bytes of a library file as one reader has them.
class LibraryBytes {
 public:
  virtual ~LibraryBytes() = default;
  // The bytes from `at` on: at least `want` of them, or all up to the end of the file when fewer
  // are left, and as many more as are at hand. Valid until the next call. Fewer bytes than that
  // end the file there.
  virtual std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t want) = 0;
};

// A library file held whole in memory.
class LibraryBytesInMemory final : public LibraryBytes {
 public:
  explicit LibraryBytesInMemory(std::span<const std::uint8_t> file) : file_(file) {}
  std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t want) override;

 private:
  std::span<const std::uint8_t> file_;
};

// A place in a library file where a record is expected, and the walk from there on.
class RecordCursor {
 public:
  // At `at`; the first record lies right behind the header.
  explicit RecordCursor(LibraryBytes& bytes, std::uint64_t at = LibraryHeader::kSize)
      : bytes_(bytes), at_(at) {}

  std::uint64_t offset() const { return at_; }
  void moveTo(std::uint64_t at) { at_ = at; }

  // The record at the cursor, which then moves right behind it; or the fault that keeps the
  // record from being read, and the cursor stays. The end of the file is Truncated too (atEnd
  // tells the two apart). The view points into the bytes, valid until they are read again.
  Result<RecordView, FormatError> next();

  // Whether no byte is left at the cursor.
  bool atEnd();

  // The recovery scan: moves the cursor to the first byte pair 0x63 0x69 or 0xFF 0x69 at or after
  // it, where a record is expected when the header cannot be trusted. False, with the cursor at
  // the end of the file, when there is none.
  bool toNextSignature();

 private:
  LibraryBytes& bytes_;
  std::uint64_t at_;
};

}  // namespace tessaly
