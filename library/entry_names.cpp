#include "library/entry_names.h"

#include <algorithm>

#include "library/library_format.h"

namespace tessaly {

namespace {

bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isLowerLetter(char c) { return c >= 'a' && c <= 'z'; }
char lowerLetter(char c) { return isUpperLetter(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// The capitals rule: a name without a lower-case letter keeps its first character and has the
// other letters lower-cased.
void softenCapitals(std::string& name) {
  if (name.empty() || std::any_of(name.begin(), name.end(), isLowerLetter)) return;
  std::transform(name.begin() + 1, name.end(), name.begin() + 1, lowerLetter);
}

std::string_view fileNameOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void keepStorableLength(std::string& name) {
  if (name.size() > static_cast<std::size_t>(kMaxNameLength)) {
    name.resize(static_cast<std::size_t>(kMaxNameLength));
  }
}

}  // namespace

std::string entryNameFromFileName(std::string_view argument) {
  const auto separator = argument.find_last_of("/\\");
  std::string_view base =
      separator == std::string_view::npos ? argument : argument.substr(separator + 1);
  std::string name(base.substr(0, base.find('.')));
  keepStorableLength(name);
  softenCapitals(name);
  return name;
}

std::string entryNameFromTitle(const char* title) {
  std::string name = title == nullptr ? std::string() : std::string(title);
  if (name.ends_with(".ICO") || name.ends_with(".ico")) {
    name.resize(name.size() - 4);
    softenCapitals(name);
  }
  // Titles may be longer than a library keeps names.
  keepStorableLength(name);
  return name;
}

std::string iconNameFromPath(std::string_view path) {
  std::string name(fileNameOf(path));
  constexpr std::string_view kEnding = ".ico";
  if (name.size() > kEnding.size()) {
    const std::string_view ending = std::string_view(name).substr(name.size() - kEnding.size());
    if (std::equal(ending.begin(), ending.end(), kEnding.begin(),
                   [](char a, char b) { return lowerLetter(a) == b; })) {
      name.resize(name.size() - kEnding.size());
    }
  }
  return name;
}

std::string fileNameStem(std::string_view path) {
  const std::string_view name = fileNameOf(path);
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

}  // namespace tessaly
