#pragma once
// os2icon's command line: the command named first is looked up in the command table, its
// options read against its row, and its function called; "help", "--help" and "--version" are
// answered here. os2icon.1 describes the commands for the user.
//
// Exit status: 0 when the command did all it was asked (info: every icon sound); 1 when an
// input was bad, damaged or could not be read, an output could not be written, or the editor
// failed; 2 for a command line os2icon does not understand.

#include <iosfwd>
#include <string>
#include <vector>

#include "converter/command_support.h"

namespace tessaly::converter {

int runOs2Icon(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tessaly::converter
