#pragma once
// Icon files named on the command line: read, packed, named, and put into the library in place of
// the entry of the same name or at its end.

#include <iosfwd>
#include <string>
#include <string_view>

#include "librarian/glyphbox_settings.h"
#include "librarian/library_document.h"
#include "library/library_format.h"
#include "library/result.h"

namespace tessaly {

// Why an icon file was not taken.
struct IconFileFault {
  enum class Kind {
    NotFound,      // the file cannot be opened
    TooLarge,      // longer than 25000 bytes; `fileLength` says how long
    Empty,         // 0 bytes
    TemplateOnly,  // nothing but one of the packer's header prefixes: no icon data
    PathTooLong,   // longer than the system accepts
    ReadFailed,    // opened, but reading it failed part way: a partial icon is not stored
  };
  Kind kind = Kind::NotFound;
  long long fileLength = 0;
  std::string why;  // for ReadFailed: what the system said
};

// The icon file named by an argument, packed and named as a new entry.
Result<IconEntry, IconFileFault> loadIconFile(std::string_view argument, int requestedCodeWidth);

// The whole sequence for one icon-file argument, with its messages: load, then "Adding icon A" or
// "Replacing icon A", then into the document.
void addIconFile(LibraryDocument& document, std::string_view argument,
                 const GlyphboxSettings& settings, std::ostream& out);

}  // namespace tessaly
