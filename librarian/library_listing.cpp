#include "librarian/library_listing.h"

#include <cstdio>
#include <ostream>

#include "library/terminal_text.h"

namespace tessaly {

int compressionRatio(const EntryView& entry) {
  const std::int32_t iconSize = entry.iconSize;
  if (iconSize == 0) return 0;
  const std::int32_t packedSize = entry.packedSize();
  return 100 - packedSize * 100 / iconSize;
}

std::string formatListingLine(const EntryView& entry) {
  std::string line = printable(entry.name);
  if (line.size() < 16) line.resize(16, ' ');
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%8d%8d%8d%%", static_cast<int>(entry.iconSize),
                static_cast<int>(entry.packedSize()), compressionRatio(entry));
  return line + numbers;
}

void listContents(const LibraryDocument& document, std::ostream& out) {
  out << "Library contents\n"
      << "Icon name           Size   CSize   %Compr\n"
      << "-----------------------------------------\n";
  for (int i = 0; i < document.entryCount(); ++i)
    out << formatListingLine(document.entryView(i)) << '\n';
}

}  // namespace tessaly
