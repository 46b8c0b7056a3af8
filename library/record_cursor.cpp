#include "library/record_cursor.h"

#include <algorithm>

namespace tessaly {

std::span<const std::uint8_t> LibraryBytesInMemory::bytesAt(std::uint64_t at, std::size_t) {
  if (at >= file_.size()) return {};
  return file_.subspan(static_cast<std::size_t>(at));
}

Result<RecordView, FormatError> RecordCursor::next() {
  std::span<const std::uint8_t> bytes = bytes_.bytesAt(at_, EntryFields::kSize);
  if (bytes.size() < EntryFields::kSize) return FormatError::Truncated;
  RecordView record;
  record.offset = at_;
  record.fields = EntryFields::fromBytes(bytes.first<EntryFields::kSize>());
  if (const FormatError range = record.fields.check(); range != FormatError::None) return range;
  const std::size_t size = record.fields.recordSize();
  if (bytes.size() < size) bytes = bytes_.bytesAt(at_, size);
  if (bytes.size() < size) return FormatError::Truncated;

  const auto nameLength = static_cast<std::size_t>(record.fields.nameLength);
  record.name = std::string_view(reinterpret_cast<const char*>(bytes.data()) + EntryFields::kSize,
                                 nameLength);
  record.packedData = bytes.subspan(EntryFields::kSize + nameLength,
                                    static_cast<std::size_t>(record.fields.packedSize));
  at_ += size;
  return record;
}

bool RecordCursor::atEnd() { return bytes_.bytesAt(at_, 1).empty(); }

bool RecordCursor::toNextSignature() {
  for (;;) {
    // A pair is two bytes; the source gives as many more as it has at hand.
    const std::span<const std::uint8_t> bytes = bytes_.bytesAt(at_, 2);
    if (bytes.size() < 2) {
      at_ += bytes.size();
      return false;
    }
    const std::size_t found = findEntrySignature(bytes, 0);
    if (found < bytes.size()) {
      at_ += found;
      return true;
    }
    // A pair may straddle the end of what was at hand.
    at_ += bytes.size() - 1;
  }
}

}  // namespace tessaly
