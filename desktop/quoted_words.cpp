#include "desktop/command_lexer.h"

namespace tessaly::desktop {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

LexResult lexLine(std::string_view line) {
  LexResult result;
  std::size_t at = 0;
  while (at < line.size()) {
    if (isBlank(line[at])) {
      ++at;
      continue;
    }
    if (line[at] == '#') break;
    Word word;
    bool sawQuote = false;
    while (at < line.size() && !isBlank(line[at])) {
      if (line[at] != '"') {
        word.text.push_back(line[at++]);
        continue;
      }
      if (!sawQuote) word.quotedFrom = word.text.size();
      sawQuote = true;
      const std::size_t opened = at++;
      bool closed = false;
      while (at < line.size()) {
        const char c = line[at++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && at < line.size() && (line[at] == '"' || line[at] == '\\')) {
          word.text.push_back(line[at++]);
          continue;
        }
        word.text.push_back(c);
      }
      if (!closed) {
        result.error = "unterminated quoted text starting at column " + std::to_string(opened + 1);
        result.words.clear();
        return result;
      }
    }
    result.words.push_back(std::move(word));
  }
  return result;
}

}  // namespace tessaly::desktop
