#pragma once
// Text split into words the way the desktop's files and commands write them: the lines of the
// host's settings file and the lines of a desktop script. (The command that stands for an
// executable is split as every command the programs run is: library/command_words.h.)
//
// Words are separated by blanks (spaces and tabs). Text in double quotes is one word or part of
// one, blanks included; inside quotes \" stands for a quote and \\ for a backslash, and any other
// backslash is kept as it is (so that paths such as C:\ICONS survive). A # outside quotes at the
// start of a word begins a comment that runs to the end of the line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/result.h"

namespace tessaly::desktop {

struct Word {
  std::string text;
  // Offset into `text` where quoted text began; npos when the word has no quoted part.
  // "My Icons/Disk" has 0, file:"a b.ico" has 5, <QRX_ICONS> has npos.
  std::size_t quotedFrom = std::string::npos;

  bool whollyQuoted() const { return quotedFrom == 0; }
  bool quoted() const { return quotedFrom != std::string::npos; }
};

// The words of a line, or why it has none (unterminated quoted text).
using SplitWords = Result<std::vector<Word>>;

SplitWords splitWords(std::string_view line);

// A number as the desktop's files and commands write it: decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> wordNumber(std::string_view text);

// A system version as the desktop's files and commands write it: MAJOR.MINOR ("20.45"), two
// numbers of at most 255 each.
struct Version {
  int major = 0;
  int minor = 0;
};
std::optional<Version> versionNumber(std::string_view text);

// The text in quotes, so that splitting gives it back unchanged as one word.
std::string quoted(const std::string& text);

}  // namespace tessaly::desktop
