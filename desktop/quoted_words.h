#pragma once
// Splits one line of a desktop script into words.
//
// Words are separated by blanks (spaces and tabs). Text in double quotes is one word or part of
// one, blanks included; inside quotes \" stands for a quote and \\ for a backslash, and any other
// backslash is kept as it is (so that paths such as C:\ICONS survive). A # outside quotes at the
// start of a word begins a comment that runs to the end of the line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::desktop {

struct Word {
  std::string text;
  // Offset into `text` where quoted text began; npos when the word has no quoted part.
  // "My Icons/Disk" has 0, file:"a b.ico" has 5, <QRX_ICONS> has npos.
  std::size_t quotedFrom = std::string::npos;

  bool whollyQuoted() const { return quotedFrom == 0; }
  bool quoted() const { return quotedFrom != std::string::npos; }
};

struct LexResult {
  std::vector<Word> words;
  std::optional<std::string> error;
};

LexResult lexLine(std::string_view line);

}  // namespace tessaly::desktop
