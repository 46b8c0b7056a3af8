// Help libraries and the help display of the stand-in.
//
// A help library is a UTF-8 text file that a module ships beside itself (QRX.dll has QRX.hlp).
// Its first line is "TESSALY-HELP 1". Every panel starts with a line
//
//   .panel <number> <title>
//
// and its text is every line after that up to the next ".panel" line or the end of the file,
// with leading and trailing empty lines dropped. Lines before the first panel and lines that
// start with ".." (comments) are ignored. A second panel of the same number is ignored.
#pragma once

#include "platform/os2def.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::pm {

struct HelpPanel {
  std::string title;
  std::string text;
};

// Nothing when the text does not start with the header line.
std::optional<std::map<ULONG, HelpPanel>> parseHelpLibrary(std::string_view text);

// Shows panel `panel` of the help library at `library`: the user hook is told (HelpShown, with
// found = false when the library cannot be read or lacks the panel). Answers whether the panel
// was found.
bool displayHelp(const std::string& library, ULONG panel);

}  // namespace tessaly::pm
