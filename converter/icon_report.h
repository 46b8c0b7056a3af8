#pragma once
// `os2icon info`: what an icon file (or every icon of a library, program or archive) holds, and
// whether it is sound.
//
//   FILE: bitmap array of N members, B bytes
//   LIB.qrx: library "NAME", N icons, D deleted entries
//   LIB.qrx, entry "NAME": bitmap array of N members, B bytes, record at byte R
//   PROG.EXE: 32-bit OS/2 module, N icons         ARCHIVE.zip: ZIP archive, N icons
//   PROG.EXE, resource 7: bitmap array ...        (headed as found_icon_sources.h says)
//   PROG.EXE, resource 8: Windows cursor, B bytes / not an OS/2 icon: left out
//   PROG.EXE, resource 9: no icon / not sound: WHY
//     member K: colour icon, WxH, D bits per pixel, first header form, hot spot X,Y[, for WxH
//     screens] sound  |  not sound: at byte N: WHY   (one line for each problem)

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "converter/icon_sources.h"
#include "library/os2_icon.h"

namespace tessaly::converter {

// Writes the report of every icon of the source; true when every one is sound (and a library's
// records all read).
bool reportIconSource(const IconSource& source, std::ostream& out);

// The reason a file holds no OS/2 icon as the user should read it: a Windows icon or cursor is
// named as one, anything else as the decoder describes it.
std::string whyNoIcon(std::span<const std::uint8_t> file, Os2IconError error);

// Why an icon file is not sound, one line each as the report gives them ("not sound: at byte N:
// WHY"); empty for a sound icon. topng and sheet say the same of the icons they take.
std::vector<std::string> unsoundness(std::span<const std::uint8_t> icon, const Os2IconScan& scan);
std::vector<std::string> unsoundness(std::span<const std::uint8_t> icon);

// What a member is, as the report and the PNG names call it: "colour icon", "mono pointer" ...
const char* kindName(Os2IconKind kind);

}  // namespace tessaly::converter
