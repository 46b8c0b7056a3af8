#include "library/library_format.h"

#include <algorithm>
#include <cstring>

#include "library/little_endian.h"
#include "library/record_cursor.h"

namespace tessaly {

const char* describe(FormatError error) {
  switch (error) {
    case FormatError::None: return "ok";
    case FormatError::Truncated: return "file ends inside a header or record";
    case FormatError::NameTooLong: return "name length out of range";
    case FormatError::PackedSizeOutOfRange: return "packed size out of range";
    case FormatError::IconSizeOutOfRange: return "icon size out of range";
    case FormatError::NotALibrary: return "no library signature";
    case FormatError::BadRecordCount: return "negative record count";
  }
  return "unknown error";
}

// --- LibraryHeader -----------------------------------------------------------------------

std::string LibraryHeader::name() const {
  const auto end = std::find(libraryName.begin(), libraryName.end(), '\0');
  return std::string(libraryName.begin(), end);
}

void LibraryHeader::setName(std::string_view name) {
  const std::size_t length = std::min<std::size_t>(name.size(), kMaxNameLength);
  std::copy_n(name.begin(), length, libraryName.begin());
  libraryName[length] = '\0';
}

Result<LibraryHeader, FormatError> LibraryHeader::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return FormatError::Truncated;
  LibraryHeader header;
  const std::uint8_t* p = bytes.data();
  header.signature = readLe16(p + kSignatureOffset);
  header.version = readLe16(p + 2);
  header.reserved = readLe32(p + 4);
  header.recordCount = readLeS16(p + kRecordCountOffset);
  std::memcpy(header.libraryName.data(), p + kLibraryNameOffset, kLibraryNameFieldSize);
  return header;
}

std::array<std::uint8_t, LibraryHeader::kSize> LibraryHeader::toBytes() const {
  std::array<std::uint8_t, kSize> bytes{};
  writeLe16(bytes.data() + kSignatureOffset, signature);
  writeLe16(bytes.data() + 2, version);
  writeLe32(bytes.data() + 4, reserved);
  writeLeS16(bytes.data() + kRecordCountOffset, recordCount);
  std::memcpy(bytes.data() + kLibraryNameOffset, libraryName.data(), kLibraryNameFieldSize);
  return bytes;
}

void LibraryHeader::appendTo(std::vector<std::uint8_t>& out) const {
  const auto bytes = toBytes();
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// --- EntryFields ---------------------------------------------------------------------------

FormatError EntryFields::check() const {
  if (nameLength < 0 || nameLength > kMaxNameLength) return FormatError::NameTooLong;
  if (packedSize < 0 || packedSize > kMaxPackedSize) return FormatError::PackedSizeOutOfRange;
  if (iconSize < 1 || iconSize > MaxIconSize) return FormatError::IconSizeOutOfRange;
  return FormatError::None;
}

std::size_t EntryFields::recordSize() const {
  return kSize + static_cast<std::size_t>(std::max<int>(nameLength, 0)) +
         static_cast<std::size_t>(std::max<int>(packedSize, 0));
}

EntryFields EntryFields::fromBytes(std::span<const std::uint8_t, kSize> bytes) {
  const std::uint8_t* p = bytes.data();
  EntryFields fields;
  fields.signature = readLe16(p + kSignatureOffset);
  fields.packedSize = readLeS16(p + 2);
  fields.iconSize = readLeS16(p + 4);
  fields.coding = readLeS16(p + 6);
  fields.nameLength = readLeS16(p + 8);
  return fields;
}

std::array<std::uint8_t, EntryFields::kSize> EntryFields::toBytes() const {
  std::array<std::uint8_t, kSize> bytes{};
  writeLe16(bytes.data() + kSignatureOffset, signature);
  writeLeS16(bytes.data() + 2, packedSize);
  writeLeS16(bytes.data() + 4, iconSize);
  writeLeS16(bytes.data() + 6, coding);
  writeLeS16(bytes.data() + 8, nameLength);
  return bytes;
}

// --- IconEntry -----------------------------------------------------------------------------

EntryFields IconEntry::fields() const {
  EntryFields fields;
  fields.signature = signature;
  fields.packedSize = packedSize();
  fields.iconSize = iconSize;
  fields.coding = coding;
  fields.nameLength = nameLength();
  return fields;
}

FormatError IconEntry::check() const {
  // The lengths are checked before they are narrowed to the record's 16-bit fields.
  if (name.size() > static_cast<std::size_t>(kMaxNameLength)) return FormatError::NameTooLong;
  if (packedData.size() > static_cast<std::size_t>(kMaxPackedSize)) {
    return FormatError::PackedSizeOutOfRange;
  }
  return fields().check();
}

Result<Done, FormatError> IconEntry::appendTo(std::vector<std::uint8_t>& out) const {
  if (const FormatError error = check(); error != FormatError::None) return error;
  const auto fixed = fields().toBytes();
  out.insert(out.end(), fixed.begin(), fixed.end());
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), packedData.begin(), packedData.end());
  return Done{};
}

// --- RecordView ----------------------------------------------------------------------------

IconEntry RecordView::entry() const {
  IconEntry entry;
  entry.signature = fields.signature;
  entry.iconSize = fields.iconSize;
  entry.coding = fields.coding;
  entry.name.assign(name);
  entry.packedData.assign(packedData.begin(), packedData.end());
  return entry;
}

// --- Whole library ------------------------------------------------------------------------

LibraryContents readLibraryContents(std::span<const std::uint8_t> file) {
  LibraryContents contents;
  const Result<LibraryHeader, FormatError> header = LibraryHeader::parse(file);
  if (!header) {
    contents.error = header.error();
    return contents;
  }
  contents.header = *header;
  if (!header->hasLibrarySignature()) {
    contents.error = FormatError::NotALibrary;
    return contents;
  }
  if (header->recordCount < 0) {
    contents.error = FormatError::BadRecordCount;
    contents.errorOffset = LibraryHeader::kRecordCountOffset;
    return contents;
  }
  LibraryBytesInMemory bytes(file);
  RecordCursor cursor(bytes);
  contents.records.reserve(static_cast<std::size_t>(header->recordCount));
  for (int i = 0; i < header->recordCount; ++i) {
    const Result<RecordView, FormatError> record = cursor.next();
    if (!record) {
      contents.error = record.error();
      contents.errorOffset = cursor.offset();
      return contents;
    }
    contents.records.push_back(*record);
  }
  contents.trailingBytes = file.size() - cursor.offset();
  return contents;
}

bool startsWithLibrarySignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && readLe16(bytes.data()) == LibrarySignature;
}

// --- Recovery scan -------------------------------------------------------------------------

std::size_t findEntrySignature(std::span<const std::uint8_t> bytes, std::size_t from) {
  for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
    if ((bytes[i] == (LiveEntrySignature & 0xFF) || bytes[i] == kDeletedMarkByte) &&
        bytes[i + 1] == kEntrySignatureHighByte) {
      return i;
    }
  }
  return bytes.size();
}

// --- Entry names ---------------------------------------------------------------------------

namespace {

char foldLetter(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

}  // namespace

std::string foldEntryName(std::string_view name) {
  std::string folded(name);
  for (char& ch : folded) ch = foldLetter(ch);
  return folded;
}

bool sameEntryName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return foldLetter(x) == foldLetter(y);
         });
}

}  // namespace tessaly
