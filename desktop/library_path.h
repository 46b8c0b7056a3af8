#pragma once
// An Icon Folder's library path as the desktop reads it from outside, and why a path is no place
// for a library. The settings page refuses a path without a word; the model tells the person why,
// in the same words for every front end.

#include "platform/wpobject.h"

#include <optional>
#include <string>

namespace tessaly::desktop {

// The path of the library the object is bound to (empty while it has none), as the object hands
// it to a desktop tool that collects setup strings ("DeskMan2QuerySetup", key "GLYPHBOXRARY");
// nothing for an object that keeps no library.
std::optional<std::string> libraryPathOf(WPObject* obj);

// Why `path` cannot be taken as a library (its directory is missing, it is a directory, it
// cannot be read, it is no icon library); nothing when it names a library or a place for a new
// one.
std::optional<std::string> whyNotALibrary(const std::string& path);

}  // namespace tessaly::desktop
