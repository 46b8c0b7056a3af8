#pragma once
// Writing entries of a library back to icon files: one by name (-xNAME) or all of them (-xa).

#include <iosfwd>
#include <string>
#include <string_view>

#include "librarian/glyphbox_settings.h"
#include "librarian/library_document.h"
#include "library/safe_file_name.h"

namespace tessaly {

// Finds the entry by name (any case) and writes it to NAME.ICO, with NAME as given; when that file
// cannot be created, to the next numbered name (0.ICO, 1.ICO, ...).
void extractIcon(const LibraryDocument& document, std::string_view name, GlyphboxSettings& settings,
                 std::ostream& out);

// Every entry in directory order, each looked up again by its stored name and written to the file
// named after it (made safe by safeFileNameFor).
void extractAll(const LibraryDocument& document, GlyphboxSettings& settings, std::ostream& out);

}  // namespace tessaly
