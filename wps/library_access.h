// The shell side's access to library files (the format is described in library/library_format.h).
//
// The shell never rewrites a library whole: every change is made in place and at once. A new
// record goes to the end of the file and the header's record count is raised after it; a
// deletion overwrites the first byte of a live record; a rename rewrites the 140-byte header.
// No operation keeps a file open after it returns, and none reports anything but its result.
//
// A record is known by its offset: the position of its first byte in the file. readLibrary and
// appendIcon answer it, markIconDeleted takes it.
#pragma once

#include "platform/os2def.h"

#include <cstddef>
#include <functional>

namespace qrx {

// Icons handed in as data or as a module resource must be smaller than this; an icon file may
// be exactly this long.
inline constexpr ULONG kShellIconLimit = 24972;

// Called once per live record, in file order. The name and the block live in the reader's work
// area and are valid only during the call.
using EntryReceiver = std::function<void(const char* name, PICONINFO block, ULONG offset)>;

// Reads the records from the end of the header to the end of the file, whatever the header's
// record count says, and hands every live one to the receiver with its icon expanded. When no
// file exists at the path, creates an empty library named `title` instead. False when the
// library could be neither read nor created. Reading stops at a record whose lengths are out of
// range or that the file cuts short.
bool readLibrary(const char* path, const char* title, const EntryReceiver& receiver);

// Appends one record for the icon of `block` (ICON_DATA) under `name` and answers its offset;
// 0 when nothing was added. The library is left exactly as it was on any failure.
ULONG appendIcon(const char* libraryPath, const char* name, PICONINFO block);

// Marks the record at `offset` deleted, when a live record starts there.
void markIconDeleted(const char* path, ULONG offset);

// Writes `name` into the library header.
void writeLibraryName(const char* path, const char* name);

// Turns the block the shell filled through its icon query into a block that holds the icon's
// bytes behind its header (ICON_DATA). The block must have room for the header and
// kShellIconLimit bytes. True when it now holds an icon that can be stored.
bool loadIconBlock(PICONINFO block);

// True when `path` names a library or a file that does not exist yet in an existing directory.
bool checkLibraryFile(const char* path);

// Longest entry or library name that is written; longer ones are cut to this length.
inline constexpr std::size_t kMaxStoredName = 129;

}  // namespace qrx
