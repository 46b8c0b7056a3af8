// Help libraries: reading the panels of a help file and showing one to the user.
#include "platform/pm_help.h"

#include "platform/pm_user.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace tessaly::pm {
namespace {

constexpr std::string_view kHeader = "TESSALY-HELP 1";
constexpr std::string_view kPanel = ".panel ";

std::string_view trimEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

// Drops empty lines at both ends of a panel's text.
std::string finishText(const std::vector<std::string_view>& lines) {
  std::size_t first = 0, last = lines.size();
  while (first < last && lines[first].empty()) ++first;
  while (last > first && lines[last - 1].empty()) --last;
  std::string text;
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

std::optional<std::map<ULONG, HelpPanel>> parseHelpLibrary(std::string_view text) {
  std::map<ULONG, HelpPanel> panels;
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(trimEnd(text.substr(start, end - start)));
    start = end + 1;
  }
  if (lines.empty() || lines.front() != kHeader) return std::nullopt;

  std::optional<ULONG> current;
  HelpPanel panel;
  std::vector<std::string_view> body;
  auto finish = [&] {
    if (current) {
      panel.text = finishText(body);
      panels.try_emplace(*current, std::move(panel));
    }
    panel = {};
    body.clear();
  };
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.starts_with("..")) continue;
    if (line.starts_with(kPanel)) {
      finish();
      std::string_view rest = line.substr(kPanel.size());
      ULONG number = 0;
      auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
      if (ec != std::errc{} || (end != rest.data() + rest.size() && *end != ' ')) {
        current.reset();  // a malformed panel line: its text belongs to no panel
        continue;
      }
      current = number;
      std::string_view title = rest.substr(static_cast<std::size_t>(end - rest.data()));
      while (!title.empty() && title.front() == ' ') title.remove_prefix(1);
      panel.title = std::string(title);
      continue;
    }
    if (current) body.push_back(line);
  }
  finish();
  return panels;
}

bool displayHelp(const std::string& library, ULONG panel) {
  HelpShown shown;
  shown.library = library;
  shown.panel = panel;
  std::ifstream in(library, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (auto panels = parseHelpLibrary(text.str())) {
      if (auto it = panels->find(panel); it != panels->end()) {
        shown.found = true;
        shown.title = it->second.title;
        shown.text = it->second.text;
      }
    }
  }
  if (User* user = currentUser()) user->helpShown(shown);
  return shown.found;
}

}  // namespace tessaly::pm
