#include "library/library_format.h"

#include <algorithm>
#include <cstring>

#include "library/little_endian.h"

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

namespace {

EntryFields decodeFields(const std::uint8_t* p) {
  EntryFields fields;
  fields.signature = readLe16(p + 0);
  fields.packedSize = readLeS16(p + 2);
  fields.iconSize = readLeS16(p + 4);
  fields.coding = readLeS16(p + 6);
  fields.nameLength = readLeS16(p + 8);
  return fields;
}

IconEntry entryWithFields(const EntryFields& fields) {
  IconEntry entry;
  entry.signature = fields.signature;
  entry.iconSize = fields.iconSize;
  entry.coding = fields.coding;
  return entry;
}

}  // namespace

// --- LibraryHeader -----------------------------------------------------------------------

std::string LibraryHeader::name() const {
  const auto end = std::find(libraryName.begin(), libraryName.end(), '\0');
  return std::string(libraryName.begin(), end);
}

void LibraryHeader::setName(std::string_view name) {
  const std::size_t length = std::min<std::size_t>(name.size(), MaxNameLength);
  std::copy_n(name.begin(), length, libraryName.begin());
  libraryName[length] = '\0';
}

Parsed<LibraryHeader> LibraryHeader::parse(std::span<const std::uint8_t> bytes) {
  Parsed<LibraryHeader> result;
  if (bytes.size() < Size) {
    result.error = FormatError::Truncated;
    return result;
  }
  LibraryHeader& header = result.value;
  const std::uint8_t* p = bytes.data();
  header.signature = readLe16(p + 0);
  header.version = readLe16(p + 2);
  header.reserved = readLe32(p + 4);
  header.recordCount = readLeS16(p + RecordCountOffset);
  std::memcpy(header.libraryName.data(), p + LibraryNameOffset, LibraryNameFieldSize);
  result.size = Size;
  return result;
}

std::array<std::uint8_t, LibraryHeader::Size> LibraryHeader::toBytes() const {
  std::array<std::uint8_t, Size> bytes{};
  writeLe16(bytes.data() + 0, signature);
  writeLe16(bytes.data() + 2, version);
  writeLe32(bytes.data() + 4, reserved);
  writeLeS16(bytes.data() + RecordCountOffset, recordCount);
  std::memcpy(bytes.data() + LibraryNameOffset, libraryName.data(), LibraryNameFieldSize);
  return bytes;
}

void LibraryHeader::appendTo(std::vector<std::uint8_t>& out) const {
  const auto bytes = toBytes();
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// --- EntryFields ---------------------------------------------------------------------------

FormatError EntryFields::check() const {
  if (nameLength < 0 || nameLength > MaxNameLength) return FormatError::NameTooLong;
  if (packedSize < 0 || packedSize > MaxPackedSize) return FormatError::PackedSizeOutOfRange;
  if (iconSize < 1 || iconSize > MaxIconSize) return FormatError::IconSizeOutOfRange;
  return FormatError::None;
}

std::size_t EntryFields::recordSize() const {
  return Size + static_cast<std::size_t>(std::max<int>(nameLength, 0)) +
         static_cast<std::size_t>(std::max<int>(packedSize, 0));
}

Parsed<EntryFields> EntryFields::parse(std::span<const std::uint8_t> bytes) {
  Parsed<EntryFields> result;
  if (bytes.size() < Size) {
    result.error = FormatError::Truncated;
    return result;
  }
  result.value = decodeFields(bytes.data());
  result.error = result.value.check();
  if (result.ok() && bytes.size() < result.value.recordSize()) {
    result.error = FormatError::Truncated;
  }
  if (result.ok()) result.size = result.value.recordSize();
  return result;
}

std::array<std::uint8_t, EntryFields::Size> EntryFields::toBytes() const {
  std::array<std::uint8_t, Size> bytes{};
  writeLe16(bytes.data() + 0, signature);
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
  if (name.size() > static_cast<std::size_t>(MaxNameLength)) return FormatError::NameTooLong;
  if (packedData.size() > static_cast<std::size_t>(MaxPackedSize)) {
    return FormatError::PackedSizeOutOfRange;
  }
  return fields().check();
}

Parsed<IconEntry> IconEntry::parse(std::span<const std::uint8_t> bytes) {
  Parsed<IconEntry> result;
  const Parsed<EntryFields> fields = EntryFields::parse(bytes);
  if (bytes.size() >= EntryFields::Size) result.value = entryWithFields(fields.value);
  if (!fields.ok()) {
    result.error = fields.error;
    return result;
  }
  const std::uint8_t* p = bytes.data() + EntryFields::Size;
  const std::size_t nameLength = static_cast<std::size_t>(fields.value.nameLength);
  const std::size_t packedSize = static_cast<std::size_t>(fields.value.packedSize);
  result.value.name.assign(reinterpret_cast<const char*>(p), nameLength);
  result.value.packedData.assign(p + nameLength, p + nameLength + packedSize);
  result.size = fields.size;
  return result;
}

FormatError IconEntry::appendTo(std::vector<std::uint8_t>& out) const {
  if (const FormatError error = check(); error != FormatError::None) return error;
  const auto fixed = fields().toBytes();
  out.insert(out.end(), fixed.begin(), fixed.end());
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), packedData.begin(), packedData.end());
  return FormatError::None;
}

// --- Whole library ------------------------------------------------------------------------

LibraryContents readLibraryContents(std::span<const std::uint8_t> file) {
  LibraryContents contents;
  const Parsed<LibraryHeader> header = LibraryHeader::parse(file);
  contents.header = header.value;
  if (!header.ok() || !header.value.hasLibrarySignature()) {
    contents.error = header.ok() ? FormatError::NotALibrary : header.error;
    return contents;
  }
  if (header.value.recordCount < 0) {
    contents.error = FormatError::BadRecordCount;
    contents.errorOffset = LibraryHeader::RecordCountOffset;
    return contents;
  }
  std::size_t at = LibraryHeader::Size;
  contents.records.reserve(static_cast<std::size_t>(header.value.recordCount));
  for (int i = 0; i < header.value.recordCount; ++i) {
    const Parsed<EntryFields> fields = EntryFields::parse(file.subspan(at));
    if (!fields.ok()) {
      contents.error = fields.error;
      contents.errorOffset = at;
      return contents;
    }
    RecordView record;
    record.offset = at;
    record.fields = fields.value;
    const std::size_t nameLength = static_cast<std::size_t>(fields.value.nameLength);
    record.name = std::string_view(
        reinterpret_cast<const char*>(file.data() + at + EntryFields::Size), nameLength);
    record.packedData = file.subspan(at + EntryFields::Size + nameLength,
                                     static_cast<std::size_t>(fields.value.packedSize));
    contents.records.push_back(record);
    at += fields.size;
  }
  contents.trailingBytes = file.size() - at;
  return contents;
}

// --- Recovery scan -------------------------------------------------------------------------

std::size_t findEntrySignature(std::span<const std::uint8_t> bytes, std::size_t from) {
  for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
    if ((bytes[i] == (LiveEntrySignature & 0xFF) || bytes[i] == DeletedMarkByte) &&
        bytes[i + 1] == EntrySignatureHighByte) {
      return i;
    }
  }
  return bytes.size();
}

}  // namespace tessaly
