// The record readers never read outside the given bytes, the whole-record and fixed-part readers
// agree on every input, and every record they accept writes back to exactly its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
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
  const auto header = LibraryHeader::parse(file);
  require(header.ok() == (size >= LibraryHeader::Size));
  if (!header.ok()) return 0;
  require(
      std::equal(file.begin(), file.begin() + LibraryHeader::Size, header.value.toBytes().begin()));

  std::size_t offset = LibraryHeader::Size;
  while (offset < size) {
    const auto rest = file.subspan(offset);
    const auto record = IconEntry::parse(rest);
    const auto fields = EntryFields::parse(rest);
    require(record.error == fields.error);
    if (!record.ok()) {
      // The recovery path: go on at the next signature pair, as a damaged library is read.
      const std::size_t next = findEntrySignature(file, offset + 1);
      require(next > offset && next <= size);
      offset = next;
      continue;
    }
    require(record.size == fields.size && record.size == record.value.recordSize());
    require(record.value.name ==
            std::string_view(reinterpret_cast<const char*>(rest.data()) + EntryFields::Size,
                             record.value.name.size()));
    std::vector<std::uint8_t> written;
    require(record.value.appendTo(written) == FormatError::None);
    require(std::equal(written.begin(), written.end(), rest.begin()) &&
            written.size() == record.size);
    offset += record.size;
  }
  return 0;
}
