#pragma once
// A command given as one line of text, split into the words of the program to run and its
// arguments as a shell splits them, but never handed to one: blanks (spaces, tabs, newlines)
// separate words; '...' groups its text as it stands; "..." groups its text too; a backslash
// outside single quotes takes the next character as it is, also inside "...". Nothing else is
// special: no variables, no globbing, no comments.
//
// The rule of every command a user writes for the programs to run: os2icon's --editor and
// OS2ICON_EDITOR, and the programs qrxdesk runs for executable names (`set program`).

#include <string>
#include <string_view>
#include <vector>

#include "library/result.h"

namespace tessaly {

// Why a command has no words.
enum class CommandWordsError {
  UnclosedQuote,  // a ' or " that nothing closes
};

// The words of `command` (none for a blank one).
Result<std::vector<std::string>, CommandWordsError> commandWords(std::string_view command);

}  // namespace tessaly
