#pragma once
// Text from outside (entry names from library files, file names, arguments) on its way to the
// terminal. Control characters are shown as \xHH so that a name cannot move the cursor, clear the
// screen or send any other terminal sequence.

#include <string>
#include <string_view>

namespace tessaly {

// `text` with every C0 control byte (0x00-0x1F) and DEL written as \xHH (two lower-case
// hexadecimal digits), and likewise both bytes of a UTF-8 encoded C1 control (C2 80 to C2 9F),
// which UTF-8 terminals obey as controls. Everything else passes unchanged, so names in UTF-8 or
// in an 8-bit code page show as the terminal shows them.
std::string printable(std::string_view text);

}  // namespace tessaly
