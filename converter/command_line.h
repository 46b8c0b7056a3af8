#pragma once
// os2icon's command line: the commands info, topng, frompng, sheet and edit, their options, and
// every message they print. os2icon.1 describes them for the user.
//
// Exit status: 0 when the command did all it was asked (info: every icon sound); 1 when an
// input was bad, damaged or could not be read, an output could not be written, or the editor
// failed; 2 for a command line os2icon does not understand.

#include <iosfwd>
#include <string>
#include <vector>

namespace tessaly::converter {

inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

int runOs2Icon(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tessaly::converter
