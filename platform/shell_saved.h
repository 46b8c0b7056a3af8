// The saved form of a desktop: one text file of lines, every string written in hex so that any
// byte survives.
//
//   TESSALY-DESKTOP 1
//   class <name> <module>                     a class registered from a module
//   object <handle> <class> <folder> <id>     handle and folder as decimal numbers (0: no folder)
//   state <class> <key> <value>               saved state of the object above, key decimal
//
// An empty string is written "-". Lines of other kinds, strings that are not hex, numbers of more
// than 32 bits and state before any object make the whole file unreadable: a desktop is restored
// completely or not at all.
#pragma once

#include "library/result.h"
#include "platform/os2def.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::shell {

struct SavedObject {
  ULONG handle = 0;
  std::string className;
  ULONG folder = 0;
  std::string objectId;
  std::map<std::string, std::map<ULONG, std::string>> state;
  bool operator==(const SavedObject&) const = default;
};

struct SavedDesktop {
  std::vector<std::pair<std::string, std::string>> classes;  // class name, module name
  std::vector<SavedObject> objects;                          // folders before what they hold
  bool operator==(const SavedDesktop&) const = default;
};

// The desktop the text holds, or "line N: what" when the text is no saved desktop.
Result<SavedDesktop, std::string> parseSavedDesktop(std::string_view text);
std::string formatSavedDesktop(const SavedDesktop& desktop);

}  // namespace tessaly::shell
