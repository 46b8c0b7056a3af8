#include "platform/shell_saved.h"

namespace tessaly::shell {

namespace {

constexpr std::string_view kHeader = "TESSALY-DESKTOP 1";

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  if (bytes.empty()) return "-";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> unhex(std::string_view text) {
  if (text == "-") return std::string();
  if (text.empty() || text.size() % 2) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = value(text[i]), lo = value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::optional<ULONG> number(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<ULONG>(v);
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

Result<SavedDesktop, std::string> parseSavedDesktop(std::string_view text) {
  SavedDesktop saved;
  int lineNo = 0;
  auto fail = [&](const char* what) -> Result<SavedDesktop, std::string> {
    return "line " + std::to_string(lineNo) + ": " + what;
  };
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    if (lineNo == 1) {
      if (line != kHeader) return fail("not a saved desktop");
      continue;
    }
    std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "class" && w.size() == 3) {
      auto name = unhex(w[1]), module = unhex(w[2]);
      if (!name || !module || name->empty()) return fail("damaged class line");
      saved.classes.emplace_back(*name, *module);
    } else if (w[0] == "object" && w.size() == 5) {
      auto handle = number(w[1]), folder = number(w[3]);
      auto cls = unhex(w[2]), id = unhex(w[4]);
      if (!handle || !*handle || !folder || !cls || !id || cls->empty())
        return fail("damaged object line");
      saved.objects.push_back({*handle, *cls, *folder, *id, {}});
    } else if (w[0] == "state" && w.size() == 4 && !saved.objects.empty()) {
      auto cls = unhex(w[1]), value = unhex(w[3]);
      auto key = number(w[2]);
      if (!cls || !key || !value) return fail("damaged state line");
      saved.objects.back().state[*cls][*key] = *value;
    } else {
      return fail("unknown line");
    }
  }
  if (lineNo == 0) return fail("not a saved desktop");
  return saved;
}

std::string formatSavedDesktop(const SavedDesktop& desktop) {
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [name, module] : desktop.classes)
    text += "class " + hex(name) + " " + hex(module) + "\n";
  for (const SavedObject& obj : desktop.objects) {
    text += "object " + std::to_string(obj.handle) + " " + hex(obj.className) + " " +
            std::to_string(obj.folder) + " " + hex(obj.objectId) + "\n";
    for (const auto& [cls, keys] : obj.state)
      for (const auto& [key, value] : keys)
        text += "state " + hex(cls) + " " + std::to_string(key) + " " + hex(value) + "\n";
  }
  return text;
}

}  // namespace tessaly::shell
