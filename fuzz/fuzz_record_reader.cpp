// The record readers never read outside the given bytes, the byte-buffer and stream readers
// agree on every input, and every record they accept writes back to exactly its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "library/library_format.h"

using namespace tessaly;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));

  const auto header = LibraryHeader::parse(file);
  LibraryHeader streamed;
  require(streamed.readFrom(stream) == header.error);
  if (!header.ok()) return 0;
  require(streamed.toBytes() == header.value.toBytes());
  require(
      std::equal(file.begin(), file.begin() + LibraryHeader::Size, header.value.toBytes().begin()));

  std::size_t offset = LibraryHeader::Size;
  while (offset < size) {
    const auto rest = file.subspan(offset);
    const auto record = IconEntry::parse(rest);
    const auto fields = EntryFields::parse(rest);
    IconEntry entry;
    const FormatError streamError = entry.readFrom(stream);
    require(record.error == fields.error && record.error == streamError);
    if (!record.ok()) {
      // The recovery path: go on at the next signature pair, as a damaged library is read.
      const std::size_t next = findEntrySignature(file, offset + 1);
      require(next > offset && next <= size);
      offset = next;
      stream.clear();
      stream.seekg(static_cast<std::streamoff>(offset));
      continue;
    }
    require(record.size == fields.size && record.size == record.value.recordSize());
    require(entry.name == record.value.name && entry.packedData == record.value.packedData);
    std::vector<std::uint8_t> written;
    require(record.value.appendTo(written) == FormatError::None);
    require(std::equal(written.begin(), written.end(), rest.begin()) &&
            written.size() == record.size);
    offset += record.size;
  }
  return 0;
}
