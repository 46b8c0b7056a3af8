// glyphbox's loading of a library file never reads outside the file's bytes, whatever they are, and
// a library it accepts saves to bytes that load back to the same library.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>

#include "librarian/library_document.h"
#include "librarian/library_editing.h"
#include "librarian/library_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const bool recovery : {false, true}) {
    for (const bool undelete : {false, true}) {
      std::ostringstream out;
      tessaly::LibraryDocument document;
      if (document.openBytes(bytes, "fuzz", {recovery, undelete}, out) !=
          tessaly::OpenOutcome::Loaded)
        continue;
      tessaly::listContents(document, out);
      const std::vector<std::uint8_t> saved = document.toBytes();
      tessaly::LibraryDocument again;
      if (again.openBytes(saved, "fuzz", {}, out) != tessaly::OpenOutcome::Loaded) std::abort();
      if (again.toBytes() != saved) std::abort();
      tessaly::sortIcons(document, true, 9, out);  // expands every entry once
    }
  }
  return 0;
}
