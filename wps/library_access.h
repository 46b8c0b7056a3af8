// The shell side's access to library files (the format is described in library/library_format.h).
//
// The shell never rewrites a library whole: every change is made in place and at once. A new
// record goes to the end of the file and the header's record count is raised after it; a
// deletion overwrites the first byte of a live record; a rename rewrites the 140-byte header.
// No operation keeps a file open after it returns, and none reports anything but its result.
//
// A record is found by its offset: the position of its first byte in the file. readLibrary and
// appendIcon answer it within the record's identity, markIconDeleted takes it. An offset alone
// goes stale as soon as glyphbox rewrites the library (it sorts, drops deleted records, repairs,
// undeletes), and then lands on another record or in the middle of one. What changes a record
// for an icon object therefore holds the whole RecordIdentity and finds the record again before
// it writes (findRecord). Records are read with the record cursor (library/record_cursor.h).
#pragma once

#include "library/library_format.h"
#include "platform/os2def.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qrx {

// Icons handed in as data or as a module resource must be smaller than this; an icon file may
// be exactly this long.
inline constexpr ULONG kShellIconLimit = 24972;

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

// One record of one library, known by what it holds and by where it was last seen. Two records
// are the same when everything but the signature is: the sizes, the coding, the name and the
// packed bytes. The signature is left out so that the record is still recognised once it has
// been marked deleted.
struct RecordIdentity {
  std::string library;  // the library file's path, as the folder had it
  ULONG offset = 0;     // where the record was last seen
  tessaly::EntryFields fields;
  std::string name;
  std::vector<std::uint8_t> packed;
};

// Called once per live record, in file order, with what identifies it and its icon (the block
// is valid only during the call).
using RecordReceiver = std::function<void(const RecordIdentity& record, PICONINFO block)>;

// Reads the records from the end of the header to the end of the file, whatever the header's
// record count says, and hands every live one to the receiver with its icon expanded. When no
// file exists at the path, creates an empty library named `title` instead. False when the
// library could be neither read nor created. Reading stops at a record whose lengths are out of
// range or that the file cuts short.
bool readLibrary(const char* path, const char* title, const RecordReceiver& receiver);

// Appends one record for the icon of `block` (ICON_DATA) under `name` (cut to 129 characters)
// and answers its identity, whose offset is where it starts; nothing when no record was added
// (the file cannot be opened, is no library or holds 32767 records already, or the icon cannot
// be stored). The library is left exactly as it was on any failure.
std::optional<RecordIdentity> appendIcon(const char* libraryPath, const char* name,
                                         PICONINFO block);

// The live record at `offset` of the library; nothing when none starts there.
std::optional<RecordIdentity> readRecordAt(const char* libraryPath, ULONG offset);

enum class RecordSearch {
  Found,           // live; record.offset says where it is now
  AlreadyDeleted,  // the same record, marked deleted, still at its offset
  NotFound,        // no live record of the library is the same, or the file is no library
  NoLibrary,       // the file cannot be opened
};

// Finds the record again: at its offset when it still lies there, else the first live record of
// the library that is the same (the library was rewritten meanwhile).
RecordSearch findRecord(RecordIdentity& record);

// Marks the record deleted where findRecord finds it. True when it is marked deleted now (also
// when it already was); false when it cannot be found, and then the file is left as it was.
bool markRecordDeleted(RecordIdentity& record);

// Gives the record another name where it stands, found as findRecord finds it: the records behind
// it move up or down by what the name grew or shrank, and the header is left alone. True when
// the record has the name now (and `record` says so); false, with the file as it was, when the
// record cannot be found, the name is longer than a record keeps, or the file cannot be changed.
bool renameRecord(RecordIdentity& record, const char* name);

// Puts a new record holding the icon of `block` under `name` in the place of `record`: the new one
// is appended, then the old one marked deleted. Changes nothing, and answers nothing, when the old
// record cannot be found or the new one cannot be added.
std::optional<RecordIdentity> replaceRecord(const RecordIdentity& record, const char* name,
                                            PICONINFO block);

}  // namespace qrx
