#pragma once
// The icons os2icon takes out of OS/2 programs and DLLs (their type-1 resources) and out of ZIP
// archives made on OS/2 (their icon files and ".ICON" attributes), as the commands take icons:
// each named as `extract` writes it and headed as messages name it.
//
//   from                   file extract writes          heading
//   program DIR/PROG.EXE   PROG-7.ico (resource 7)      DIR/PROG.EXE, resource 7
//   archive A.zip          Drives_cd.ico (icon file)    A.zip, "Drives/cd.ico"
//                          Drives_tape.exe.ico (.ICON)  A.zip, "Drives/tape.exe", .ICON
//                          Drives.ico (a folder's)      A.zip, "Drives/", .ICON
//                          Drives-open.ico (.ICON1)     A.zip, "Drives/", .ICON1
//
// Paths inside an archive are made safe as glyphbox makes entry names safe for files: every "/"
// (and zero byte) becomes "_". A further icon of a multi-valued attribute is headed ", value N"
// (counted from 1); damage to an entry's whole attribute list is headed ", extended attributes".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "converter/icon_sources.h"
#include "library/result.h"

namespace tessaly::converter {

// Whether the bytes are what this file reads: an OS/2 module or a ZIP archive, or a DOS
// program (which OS/2 modules start as, and which is reported as no OS/2 program when it is none).
bool holdsFoundIcons(std::span<const std::uint8_t> file);

// Reads the program's or archive's icons into `source` (its path and file set): `found`, and an
// IconInput for each. An error only when the file's own tables or directory cannot be read.
Result<SourceKind, std::string> readFoundIcons(IconSource& source);

// Where `topng` puts the pictures of a program or archive by default: its path without its last
// extension, or with ".pictures" added when it has none.
std::string picturesDirectoryFor(const std::string& path);

// "; N Windows cursors left out" for the summary line of a command that takes only OS/2 icons
// (empty for none).
std::string leftOutCursors(std::size_t count);

}  // namespace tessaly::converter
