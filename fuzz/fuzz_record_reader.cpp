// The record cursor never reads outside the given bytes, reads the same records whether it has
// the file whole or a few bytes at a time, and every record it accepts writes back to exactly
// its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "library/library_format.h"
#include "library/record_cursor.h"

using namespace tessaly;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The file as a stream or a block reader hands it over: only as many bytes as asked for, and
// each time in a buffer of its own, so that a view kept too long is caught.
class BytesInPieces final : public LibraryBytes {
 public:
  explicit BytesInPieces(std::span<const std::uint8_t> file) : file_(file) {}
  std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t want) override {
    if (at >= file_.size()) return {};
    const std::size_t count = std::min<std::size_t>(want, file_.size() - at);
    piece_.assign(file_.begin() + static_cast<std::ptrdiff_t>(at),
                  file_.begin() + static_cast<std::ptrdiff_t>(at + count));
    return piece_;
  }

 private:
  std::span<const std::uint8_t> file_;
  std::vector<std::uint8_t> piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const auto header = LibraryHeader::parse(file);
  require(header.ok() == (size >= LibraryHeader::kSize));
  if (!header.ok()) return 0;
  require(std::equal(file.begin(), file.begin() + LibraryHeader::kSize, header->toBytes().begin()));

  LibraryBytesInMemory whole(file);
  BytesInPieces pieces(file);
  RecordCursor cursor(whole);
  RecordCursor inPieces(pieces);
  while (!cursor.atEnd()) {
    const std::uint64_t offset = cursor.offset();
    const auto record = cursor.next();
    const auto again = inPieces.next();
    require(record.ok() == again.ok());
    if (!record.ok()) {
      require(record.error() == again.error() && cursor.offset() == offset);
      // The recovery path: go on at the next signature pair, as a damaged library is read.
      cursor.moveTo(offset + 1);
      const bool found = cursor.toNextSignature();
      require(cursor.offset() > offset && cursor.offset() <= size);
      require(found == (cursor.offset() < size));
      inPieces.moveTo(cursor.offset());
      continue;
    }
    require(record->offset == offset && cursor.offset() == record->end());
    require(again->offset == offset && inPieces.offset() == record->end());
    require(record->name == again->name);
    const IconEntry entry = record->entry();
    require(
        entry.packedData.size() == again->packedData.size() &&
        std::equal(entry.packedData.begin(), entry.packedData.end(), again->packedData.begin()));
    std::vector<std::uint8_t> written;
    require(entry.appendTo(written).ok());
    require(written.size() == record->end() - offset &&
            std::equal(written.begin(), written.end(), file.begin() + offset));
  }
  return 0;
}
