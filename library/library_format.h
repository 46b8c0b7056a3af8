#pragma once
// The icon library file (".qrx"): one header and the entry records that follow it.
//
// File layout (all integers little-endian, records packed, no padding anywhere):
//
//   offset 0    LibraryHeader, 140 bytes
//                 0  u16  signature     LibrarySignature 0x494C ("LI" on disk); the only field
//                                       that readers check
//                 2  u16  version       0x0100 when a library is created or repaired
//                 4  u32  reserved      0 when a library is created or repaired
//                 8  s16  recordCount   number of records that follow, live and deleted alike
//                10  130  libraryName   zero-terminated (at most 129 characters); the bytes
//                                       after the terminator mean nothing but are kept
//   offset 140  recordCount entry records, back to back, nothing after them:
//                 0  u16  signature     LiveEntrySignature 0x6963 ("ci") or
//                                       DeletedEntrySignature 0x69FF (0xFF 0x69)
//                 2  s16  packedSize    packed data bytes at the end of the record, 0..28126
//                 4  s16  iconSize      bytes of the icon file they expand to, 1..25000
//                 6  s16  coding        written as 1; code width = coding >> 1, which the code
//                                       stream raises to 9
//                 8  s16  nameLength    name bytes that follow, 0..129
//                10       name          nameLength bytes, no terminator on disk
//                10+nameLength          packedSize bytes of packed icon data
//
// There is no table of offsets: each record starts where the one before it ends, so a file is
// read from the front. Both entry signatures end in the byte 0x69; a recovery scan looks for
// the byte pairs 0x63 0x69 and 0xFF 0x69. Marking a record deleted in place overwrites its
// first byte with 0xFF.
//
// Records are read in one place, the record cursor (record_cursor.h), wherever the bytes come
// from: whole in memory, in blocks, through a stream. It never reads outside the bytes it is
// given and never trusts a length before it has been checked against what is left; every
// failure comes back as a FormatError.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/result.h"

namespace tessaly {

inline constexpr std::uint16_t LibrarySignature = 0x494C;
inline constexpr std::uint16_t LiveEntrySignature = 0x6963;
inline constexpr std::uint16_t DeletedEntrySignature = 0x69FF;
inline constexpr std::uint16_t kLibraryVersion = 0x0100;

// The first byte of a record's signature; writing it over a live record deletes it in place.
inline constexpr std::uint8_t kDeletedMarkByte = 0xFF;
// The second byte that both entry signatures share.
inline constexpr std::uint8_t kEntrySignatureHighByte = 0x69;

// The largest icon file a library holds.
inline constexpr int MaxIconSize = 25000;
// The largest packed form of an icon: the compressor's bound for MaxIconSize bytes,
// 9 * (25000 + 1) / 8.
inline constexpr int kMaxPackedSize = 28126;
// The longest entry or library name: a 130-byte field that keeps its zero terminator.
inline constexpr int kMaxNameLength = 129;
// The most records a library holds: its record count is a signed 16-bit field.
inline constexpr std::size_t kMaxLibraryRecords = 32767;
// The value every writer puts into an entry's `coding` field.
inline constexpr std::int16_t kEntryCoding = 1;

enum class FormatError : std::uint8_t {
  None,
  Truncated,             // the bytes end inside the header or the record
  NameTooLong,           // nameLength above 129 (or below 0)
  PackedSizeOutOfRange,  // packedSize above 28126 or below 0
  IconSizeOutOfRange,    // iconSize outside 1..25000
  NotALibrary,           // the header lacks the library signature
  BadRecordCount,        // a negative record count
};

// Short English text of an error, for tools that report it.
const char* describe(FormatError error);

struct LibraryHeader {
  static constexpr std::size_t kSize = 140;
  static constexpr std::size_t kSignatureOffset = 0;
  static constexpr std::size_t kRecordCountOffset = 8;
  static constexpr std::size_t kLibraryNameOffset = 10;
  static constexpr std::size_t kLibraryNameFieldSize = 130;

  std::uint16_t signature = LibrarySignature;
  std::uint16_t version = kLibraryVersion;
  std::uint32_t reserved = 0;
  std::int16_t recordCount = 0;
  std::array<char, kLibraryNameFieldSize> libraryName{};

  // True when the signature says this is a library header.
  bool hasLibrarySignature() const { return signature == LibrarySignature; }

  // The name up to its terminator; a field without one gives all of its 130 bytes.
  std::string name() const;
  // Stores at most 129 characters and a terminator; the bytes after the terminator keep their
  // values, as an in-place rename leaves them.
  void setName(std::string_view name);

  // Reads the first 140 bytes. Only a short input is an error: the signature is for the caller
  // to judge (hasLibrarySignature), since a damaged header still has to be repairable.
  static Result<LibraryHeader, FormatError> parse(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, kSize> toBytes() const;
  void appendTo(std::vector<std::uint8_t>& out) const;
};

// The 10-byte fixed part of an entry record, as it stands on disk.
struct EntryFields {
  static constexpr std::size_t kSize = 10;
  static constexpr std::size_t kSignatureOffset = 0;

  std::uint16_t signature = LiveEntrySignature;
  std::int16_t packedSize = 0;
  std::int16_t iconSize = 0;
  std::int16_t coding = kEntryCoding;
  std::int16_t nameLength = 0;

  // The first range fault of nameLength, packedSize, iconSize (in that order), or None.
  FormatError check() const;
  // 10 + nameLength + packedSize; meaningful once check() is None.
  std::size_t recordSize() const;

  // The fields as the 10 bytes hold them, unchecked: whether they make a record is for check()
  // and the record cursor (record_cursor.h) to say.
  static EntryFields fromBytes(std::span<const std::uint8_t, kSize> bytes);
  std::array<std::uint8_t, kSize> toBytes() const;
};

// The longest record: the fixed part, the longest name and the largest packed data.
inline constexpr std::size_t kMaxRecordSize = EntryFields::kSize +
                                              static_cast<std::size_t>(kMaxNameLength) +
                                              static_cast<std::size_t>(kMaxPackedSize);

// One icon of a library: the fixed fields, the name and the packed data it owns. nameLength
// and packedSize are not stored apart: they are the lengths of `name` and `packedData`, so they
// cannot disagree with them.
struct IconEntry {
  std::uint16_t signature = LiveEntrySignature;
  std::int16_t iconSize = 0;
  std::int16_t coding = kEntryCoding;
  std::string name;
  std::vector<std::uint8_t> packedData;

  bool isLive() const { return signature == LiveEntrySignature; }
  bool isDeleted() const { return signature == DeletedEntrySignature; }

  // The lengths as the record stores them (only meaningful when check() is None).
  std::int16_t nameLength() const { return static_cast<std::int16_t>(name.size()); }
  std::int16_t packedSize() const { return static_cast<std::int16_t>(packedData.size()); }
  std::size_t recordSize() const { return EntryFields::kSize + name.size() + packedData.size(); }
  EntryFields fields() const;

  // The first fault that would keep a reader from accepting this entry's record, or None.
  FormatError check() const;

  // Appends the record; an entry whose check() fails appends nothing and gives that fault.
  Result<Done, FormatError> appendTo(std::vector<std::uint8_t>& out) const;
};

// One record where it lies in the bytes of a library file, as the record cursor
// (record_cursor.h) reads it: its lengths are checked and the whole record is there.
struct RecordView {
  std::uint64_t offset = 0;  // of the record's first byte
  EntryFields fields;
  std::string_view name;
  std::span<const std::uint8_t> packedData;

  bool isLive() const { return fields.signature == LiveEntrySignature; }
  bool isDeleted() const { return fields.signature == DeletedEntrySignature; }
  // Where the next record starts.
  std::uint64_t end() const { return offset + fields.recordSize(); }
  // A copy that owns its name and packed data.
  IconEntry entry() const;
};

// A library file read the normal way: the header, then exactly recordCount records in sequence.
struct LibraryContents {
  LibraryHeader header;
  std::vector<RecordView> records;  // every record read, live, deleted or neither, in file order
  FormatError error = FormatError::None;  // the first fault; reading stopped there
  std::uint64_t errorOffset = 0;          // of the header or of the record that has the fault
  std::size_t trailingBytes = 0;          // bytes after the last record, which no writer leaves

  bool ok() const { return error == FormatError::None; }
};

// Reads `file` (the whole library file). The views point into `file`.
LibraryContents readLibraryContents(std::span<const std::uint8_t> file);

// Whether the bytes begin with the library signature ("LI"): the one test of whether a file is a
// library.
bool startsWithLibrarySignature(std::span<const std::uint8_t> bytes);

// The offset of the first byte pair 0x63 0x69 or 0xFF 0x69 that starts at or after `from`, or
// bytes.size() when there is none: where a recovery scan expects the next record.
std::size_t findEntrySignature(std::span<const std::uint8_t> bytes, std::size_t from);

// Entry names are compared without regard to the case of the letters A to Z (a lookup of FOLDER
// finds Folder; the first entry in directory order that matches wins). The folded form is the
// name with A to Z made lower case: two names are the same when their folded forms are equal.
std::string foldEntryName(std::string_view name);
bool sameEntryName(std::string_view a, std::string_view b);

}  // namespace tessaly
