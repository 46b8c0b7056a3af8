#pragma once
// The detail listing of a library (-v): three heading lines, then one line per entry with its
// name, its size, its packed size and the compression ratio.

#include <iosfwd>
#include <string>

#include "librarian/library_document.h"

namespace tessaly {

// 100 - packedSize * 100 / iconSize in 32-bit integers, the quotient truncated; 0 for an entry
// whose iconSize is 0 (only a damaged file can hold one).
int compressionRatio(const EntryView& entry);

// One listing line without its newline: the name padded to 16 columns (a longer name pushes the
// rest right), then iconSize, packedSize and the ratio right-aligned in 8 columns each, then "%".
std::string formatListingLine(const EntryView& entry);

void listContents(const LibraryDocument& document, std::ostream& out);

}  // namespace tessaly
