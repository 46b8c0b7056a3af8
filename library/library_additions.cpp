#include "library/library_additions.h"

#include <optional>

#include "library/icon_compressor.h"
#include "library/library_format.h"

namespace tessaly {
namespace {

// A record as it stands in the new file: the old bytes, or a new entry's.
struct Record {
  std::span<const std::uint8_t> old;
  std::vector<std::uint8_t> made;
  std::string name;  // of a live record that was there before, which a new icon may replace
  bool replaceable = false;
};

std::optional<std::vector<std::uint8_t>> entryRecord(const NewLibraryIcon& icon) {
  IconEntry entry;
  entry.name = icon.name.substr(0, kMaxNameLength);
  entry.iconSize = static_cast<std::int16_t>(icon.bytes.size());
  entry.packedData = compressIcon(icon.bytes);
  std::vector<std::uint8_t> record;
  if (!entry.appendTo(record)) return std::nullopt;
  return record;
}

}  // namespace

const char* describe(IconAddition addition) {
  switch (addition) {
    case IconAddition::Added: return "added";
    case IconAddition::Replaced: return "replaced";
    case IconAddition::TooLarge: return "larger than the 25000 bytes a library holds";
    case IconAddition::NotPackable: return "nothing but a header, which a library cannot hold";
    case IconAddition::LibraryFull: return "the library is full (32767 entries)";
  }
  return "not added";
}

Result<LibraryAdditions, std::string> addIconsToLibrary(std::span<const std::uint8_t> existing,
                                                        std::string_view newLibraryName,
                                                        std::span<const NewLibraryIcon> icons) {
  LibraryHeader header;
  std::vector<Record> records;
  if (existing.empty()) {
    header.setName(newLibraryName);
  } else {
    if (!startsWithLibrarySignature(existing)) return std::string("not a library");
    const LibraryContents contents = readLibraryContents(existing);
    if (!contents.ok()) {
      return "a damaged library (at byte " + std::to_string(contents.errorOffset) + ": " +
             describe(contents.error) + ")";
    }
    if (contents.trailingBytes != 0) {
      return "a damaged library (" + std::to_string(contents.trailingBytes) +
             " bytes after its last record)";
    }
    header = contents.header;
    for (const RecordView& view : contents.records) {
      const auto at = static_cast<std::size_t>(view.offset);
      records.push_back(Record{existing.subspan(at, view.fields.recordSize()),
                               {},
                               std::string(view.name),
                               view.isLive()});
    }
  }

  LibraryAdditions result;
  for (const NewLibraryIcon& icon : icons) {
    if (icon.bytes.size() > static_cast<std::size_t>(MaxIconSize)) {
      result.additions.push_back(IconAddition::TooLarge);
      continue;
    }
    auto made = isCompressibleIcon(icon.bytes) ? entryRecord(icon) : std::nullopt;
    if (!made) {
      result.additions.push_back(IconAddition::NotPackable);
      continue;
    }
    Record* replaced = nullptr;
    const std::string_view name = std::string_view(icon.name).substr(0, kMaxNameLength);
    for (Record& record : records) {
      if (record.replaceable && sameEntryName(record.name, name)) {
        replaced = &record;
        break;
      }
    }
    if (replaced != nullptr) {
      replaced->old = {};
      replaced->made = std::move(*made);
      replaced->replaceable = false;
      result.additions.push_back(IconAddition::Replaced);
    } else if (records.size() >= kMaxLibraryRecords) {
      result.additions.push_back(IconAddition::LibraryFull);
    } else {
      records.push_back(Record{{}, std::move(*made), {}, false});
      result.additions.push_back(IconAddition::Added);
    }
  }

  header.recordCount = static_cast<std::int16_t>(records.size());
  header.appendTo(result.file);
  for (const Record& record : records) {
    const auto& bytes =
        record.made.empty() ? record.old : std::span<const std::uint8_t>(record.made);
    result.file.insert(result.file.end(), bytes.begin(), bytes.end());
  }
  return result;
}

}  // namespace tessaly
