#include "tests/support/test_libraries.h"

#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "tests/support/test_files.h"

#include <algorithm>
#include <cstring>

namespace tessaly::tests {
namespace {

void put16(Bytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

Bytes rawHeader(const std::string& name, int recordCount, std::uint16_t signature) {
  Bytes out;
  put16(out, signature);
  put16(out, 0x0100);
  out.resize(out.size() + 4, 0);
  put16(out, recordCount);
  Bytes field(130, 0);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 129), field.begin());
  out.insert(out.end(), field.begin(), field.end());
  return out;
}

Bytes rawRecord(std::uint16_t signature, int iconSize, const std::string& name,
                std::span<const std::uint8_t> packed, int nameLength, int packedSize) {
  Bytes out;
  put16(out, signature);
  put16(out, packedSize < 0 ? static_cast<int>(packed.size()) : packedSize);
  put16(out, iconSize);
  put16(out, 1);
  put16(out, nameLength < 0 ? static_cast<int>(name.size()) : nameLength);
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

Bytes recordBytes(const LibraryRecord& record) {
  const std::uint16_t signature =
      record.signature != 0 ? record.signature
                            : (record.deleted ? DeletedEntrySignature : LiveEntrySignature);
  return rawRecord(signature, static_cast<int>(record.icon.size()), record.name,
                   compressIcon(record.icon));
}

Bytes libraryBytes(const std::string& libraryName, const std::vector<LibraryRecord>& records,
                   int recordCount) {
  Bytes out =
      rawHeader(libraryName, recordCount < 0 ? static_cast<int>(records.size()) : recordCount);
  for (const LibraryRecord& record : records) {
    const Bytes bytes = recordBytes(record);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

bool StoredRecord::live() const { return signature == LiveEntrySignature; }

namespace {

int get16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}
int getSigned16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int16_t>(get16(bytes, at));
}

}  // namespace

// Read field by field from the format's description, without the library's readers, so that a
// fault in those shows here.
LibraryView viewLibrary(std::span<const std::uint8_t> bytes) {
  LibraryView view;
  if (bytes.size() < 140) return view;
  view.hasHeader = true;
  view.signature = static_cast<std::uint16_t>(get16(bytes, 0));
  view.recordCount = static_cast<std::int16_t>(getSigned16(bytes, 8));
  const auto* name = reinterpret_cast<const char*>(bytes.data() + 10);
  view.libraryName.assign(name, strnlen(name, 130));
  std::size_t at = 140;
  view.endOfRecords = at;
  while (bytes.size() - at >= 10) {
    const int packedSize = getSigned16(bytes, at + 2);
    const int iconSize = getSigned16(bytes, at + 4);
    const int nameLength = getSigned16(bytes, at + 8);
    if (packedSize < 0 || packedSize > 28126 || iconSize < 1 || iconSize > 25000 ||
        nameLength < 0 || nameLength > 129) {
      break;
    }
    const std::size_t size = 10 + static_cast<std::size_t>(nameLength + packedSize);
    if (bytes.size() - at < size) break;
    StoredRecord record;
    record.offset = at;
    record.signature = static_cast<std::uint16_t>(get16(bytes, at));
    record.name.assign(reinterpret_cast<const char*>(bytes.data() + at + 10),
                       static_cast<std::size_t>(nameLength));
    record.iconSize = iconSize;
    const auto packed = bytes.subspan(at + 10 + static_cast<std::size_t>(nameLength),
                                      static_cast<std::size_t>(packedSize));
    const auto expanded = expandIcon(packed, static_cast<std::size_t>(iconSize));
    if (expanded.ok()) record.icon = expanded.bytes;
    view.records.push_back(record);
    at += size;
    view.endOfRecords = at;
  }
  return view;
}

LibraryView viewLibrary(const std::filesystem::path& path) { return viewLibrary(readBytes(path)); }

std::vector<std::string> liveNames(const LibraryView& view) {
  std::vector<std::string> names;
  for (const StoredRecord& record : view.records) {
    if (record.live()) names.push_back(record.name);
  }
  return names;
}

}  // namespace tessaly::tests
