#include "tests/support/test_libraries.h"

#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "tests/support/test_files.h"

#include <algorithm>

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

bool RecordView::live() const { return signature == LiveEntrySignature; }

LibraryView viewLibrary(std::span<const std::uint8_t> bytes) {
  LibraryView view;
  const auto header = LibraryHeader::parse(bytes);
  if (!header) return view;
  view.hasHeader = true;
  view.libraryName = header.value.name();
  view.recordCount = header.value.recordCount;
  view.signature = header.value.signature;
  std::size_t at = LibraryHeader::Size;
  view.endOfRecords = at;
  while (at < bytes.size()) {
    const auto entry = IconEntry::parse(bytes.subspan(at));
    if (!entry) break;
    RecordView record;
    record.offset = at;
    record.signature = entry.value.signature;
    record.name = entry.value.name;
    record.iconSize = entry.value.iconSize;
    const auto expanded =
        expandIcon(entry.value.packedData, static_cast<std::size_t>(entry.value.iconSize));
    if (expanded.ok()) record.icon = expanded.bytes;
    view.records.push_back(record);
    at += entry.size;
    view.endOfRecords = at;
  }
  return view;
}

LibraryView viewLibrary(const std::filesystem::path& path) { return viewLibrary(readBytes(path)); }

std::vector<std::string> liveNames(const LibraryView& view) {
  std::vector<std::string> names;
  for (const RecordView& record : view.records) {
    if (record.live()) names.push_back(record.name);
  }
  return names;
}

}  // namespace tessaly::tests
