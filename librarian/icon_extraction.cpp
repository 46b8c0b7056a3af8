#include "librarian/icon_extraction.h"

#include <unistd.h>
#include <ostream>

#include "files/file_replace.h"
#include "library/icon_decompressor.h"
#include "library/terminal_text.h"

namespace tessaly {

namespace {

// Extracts the entry found for `name` into `fileName` (or a numbered fallback).
void extractInto(const LibraryDocument& document, std::string_view name,
                 const std::string& fileName, GlyphboxSettings& settings, std::ostream& out) {
  const int place = document.findIcon(name);
  if (place < 0) {
    out << "Icon " << printable(name) << " not found in library\n";
    return;
  }
  const EntryView entry = document.entryView(place);
  const std::span<const std::uint8_t> packed = document.packedData(place);
  if (document.libraryLost()) return;  // the run ends there
  const ExpandedIcon icon = expandIcon(
      packed, static_cast<std::size_t>(std::max<int>(entry.iconSize, 0)), entry.coding >> 1);
  if (!icon.ok()) {
    out << "Icon " << printable(name) << " is damaged in the library (" << describe(icon.status)
        << "), not extracted\n";
    return;
  }

  std::string written = fileName;
  auto result = writeNewFile(written, icon.bytes, FileOutput::system());
  if (!result && !result.error().created) {
    written = std::to_string(settings.extractCounter++) + ".ICO";
    result = writeNewFile(written, icon.bytes, FileOutput::system());
    if (!result && !result.error().created) {
      out << "Cannot open " << printable(written) << "\n";
      return;
    }
  }
  if (!result) {
    // A cut-short icon file is worse than none.
    ::unlink(written.c_str());
    out << "Could not write file " << printable(written) << "\n";
    return;
  }
  out << "Iconfile " << printable(name) << " extracted into " << printable(written) << "\n";
}

}  // namespace

void extractIcon(const LibraryDocument& document, std::string_view name, GlyphboxSettings& settings,
                 std::ostream& out) {
  extractInto(document, name, std::string(name) + ".ICO", settings, out);
}

void extractAll(const LibraryDocument& document, GlyphboxSettings& settings, std::ostream& out) {
  for (int i = 0; i < document.entryCount(); ++i) {
    const std::string name(document.entryView(i).name);
    extractInto(document, name, safeFileNameFor(name) + ".ICO", settings, out);
  }
}

}  // namespace tessaly
