#pragma once
// Changing the directory of an open library in memory: deleting an entry, sorting by name or by
// icon content, lower-casing names, setting the library's name. Each marks the document modified
// (deleting only when it found the entry); the file is rewritten when the document is closed.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

#include "librarian/library_document.h"
#include "library/library_format.h"

namespace tessaly {

// Removes the first entry whose name matches (findIcon) and prints "Icon N deleted", or prints
// "Icon N not found".
void deleteIcon(LibraryDocument& document, std::string_view name, std::ostream& out);

// Byte-wise comparison of two names as unsigned values; a name that is a prefix of the other sorts
// first. Upper-case letters sort before all lower-case ones. Negative, zero or positive.
int compareNames(const IconEntry& a, const IconEntry& b);

// Byte-wise comparison of two expanded icons as unsigned values over the length of the shorter;
// when that much is equal, the shorter icon sorts first. Negative, zero or positive.
int compareContents(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// The most bytes of expanded icons that the content sort holds at once (beyond one icon for each
// part of the directory it merges).
inline constexpr std::size_t kContentSortMemory = 32 * 1024 * 1024;

// The places of the directory in the order of the expanded icons' bytes; equal icons keep their
// order. Icons that together expand to more than `memory` bytes are sorted in consecutive parts
// that fit, which are then merged, so that each icon is expanded twice instead of all being held
// at once.
std::vector<std::size_t> contentOrder(const LibraryDocument& document,
                                      std::size_t memory = kContentSortMemory);

// Prints "Sorting library" (and "Binary sort" for the content sort) and sorts the directory by
// name, or by the bytes of the expanded icons (contentOrder). Every stored icon has 9-bit codes,
// which is what `requestedCodeWidth` is raised or lowered to.
void sortIcons(LibraryDocument& document, bool byContent, int requestedCodeWidth,
               std::ostream& out);

// Prints "Lowercasing all icon names", makes A to Z lower case in every name (from the second
// character, or from the first when `wholeName`), then drops a final ".ico".
void lowercaseNames(LibraryDocument& document, bool wholeName, std::ostream& out);

// Sets the library's own name (at most 129 characters are kept).
void setName(LibraryDocument& document, std::string_view name);

}  // namespace tessaly
