#pragma once
// Icon files named on the command line: read, packed, named, and put into the library in place of
// the entry of the same name or at its end.

#include <iosfwd>
#include <string>
#include <string_view>

#include "librarian/glyphbox_settings.h"
#include "librarian/library_document.h"
#include "library/library_format.h"

namespace tessaly {

// What reading one icon file gave.
struct LoadedIcon {
  enum class Result {
    Loaded,        // `entry` is ready to be added
    NotFound,      // the file cannot be opened
    TooLarge,      // longer than 25000 bytes; `fileLength` says how long
    Empty,         // 0 bytes
    TemplateOnly,  // nothing but one of the packer's header prefixes: no icon data
    PathTooLong,   // longer than the system accepts
    ReadFailed,    // opened, but reading it failed part way: a partial icon is not stored
  };
  Result result = Result::NotFound;
  long long fileLength = 0;
  std::string failure;  // why reading failed (ReadFailed)
  IconEntry entry;
};

LoadedIcon loadIconFile(std::string_view argument, int requestedCodeWidth);

// The whole sequence for one icon-file argument, with its messages: load, then "Adding icon A" or
// "Replacing icon A", then into the document.
void addIconFile(LibraryDocument& document, std::string_view argument,
                 const GlyphboxSettings& settings, std::ostream& out);

}  // namespace tessaly
