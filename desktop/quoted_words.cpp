#include "desktop/quoted_words.h"

#include <charconv>

namespace tessaly::desktop {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

SplitWords splitWords(std::string_view line) {
  std::vector<Word> words;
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
        return failure("unterminated quoted text starting at column " + std::to_string(opened + 1));
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<std::uint32_t> wordNumber(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Version> versionNumber(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto major = wordNumber(text.substr(0, dot));
  const auto minor = wordNumber(text.substr(dot + 1));
  if (!major || !minor || *major > 255 || *minor > 255) return std::nullopt;
  return Version{static_cast<int>(*major), static_cast<int>(*minor)};
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace tessaly::desktop
