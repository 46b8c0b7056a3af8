#pragma once
// File names made from entry names, which come from library files and so from anyone.

#include <string>
#include <string_view>

namespace tessaly {

// The file name part for a stored entry name: the name with every "/" (and zero byte) replaced by
// "_", so that a name from a library file cannot put a file anywhere but the directory it is
// written to. glyphbox's -xa and os2icon's pictures of a library both name their files so.
std::string safeFileNameFor(std::string_view storedName);

}  // namespace tessaly
