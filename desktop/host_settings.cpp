#include "desktop/host_settings.h"

#include "desktop/quoted_words.h"
#include "files/file_paths.h"
#include "files/file_replace.h"
#include "library/command_words.h"
#include "platform/pm_host.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessaly::desktop {
namespace {

constexpr const char* kTmp = "TMP";

// One line of the file (a setting, or nothing at all) into the settings.
Status readLine(const std::string& line, HostSettings& settings) {
  const SplitWords split = splitWords(line);
  if (!split) return failure(split.error());
  const std::vector<Word>& words = split.value();
  if (words.empty()) return Done{};
  const Failure notASetting = failure("not a setting");
  if (words.size() != 3 && words.size() != 4) return notASetting;
  if (words[0].quoted() || words[0].text != "set") return notASetting;
  const std::string& what = words[1].text;
  if (what == "version" && words.size() == 3) {
    const auto version = versionNumber(words[2].text);
    if (!version) return failure("'" + words[2].text + "' is not a version such as 20.45");
    settings.versionMajor = version->major;
    settings.versionMinor = version->minor;
  } else if (what == "tmp" && words.size() == 3) {
    const bool none = !words[2].quoted() && words[2].text == "none";
    settings.tmp = none ? HostSettings::Tmp::Unset : HostSettings::Tmp::Directory;
    settings.tmpDirectory = none ? std::string() : words[2].text;
  } else if (what == "program" && words.size() == 4) {
    settings.programs[words[2].text] = words[3].text;
  } else {
    return notASetting;
  }
  return Done{};
}

// The shell's icon editor. When the desktop names no program for it, os2icon's editor round trip
// plays it, so that "Open > Icon Editor" works out of the box: os2icon found beside this
// program, in the build tree beside it, or on the PATH, as the class library is found.
constexpr const char* kIconEditor = "iconedit.exe";

std::vector<std::string> defaultIconEditor() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  if (const std::optional<fs::path> here = runningProgramDirectory()) {
    candidates.push_back(*here / "os2icon");
    candidates.push_back(here->parent_path() / "converter" / "os2icon");
  }
  if (std::optional<fs::path> onPath = findOnPath("os2icon")) candidates.push_back(*onPath);
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
      return {candidate.string(), "edit"};
    }
  }
  return {};
}

bool isIconEditor(const std::string& executable) {
  std::string name = std::filesystem::path(executable).filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == kIconEditor;
}

}  // namespace

std::string HostSettings::serialise() const {
  std::ostringstream out;
  out << "# Settings of this desktop, kept by qrxdesk as its own commands.\n";
  out << "set version " << versionMajor << "." << versionMinor << "\n";
  if (tmp == Tmp::Unset) out << "set tmp none\n";
  if (tmp == Tmp::Directory) out << "set tmp " << quoted(tmpDirectory) << "\n";
  for (const auto& [name, command] : programs)
    out << "set program " << quoted(name) << " " << quoted(command) << "\n";
  return out.str();
}

Result<HostSettings> HostSettings::parse(const std::string& text) {
  HostSettings settings;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (Status read = readLine(line, settings); !read)
      return failure("line " + std::to_string(number) + ": " + read.error());
  }
  return settings;
}

Result<HostSettingsFile> HostSettingsFile::read(std::string path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return HostSettingsFile(std::move(path), {});
  std::ifstream in(path, std::ios::binary);
  if (!in) return failure(path + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  Result<HostSettings> settings = HostSettings::parse(text.str());
  if (!settings) return failure(path + ": " + settings.error());
  return HostSettingsFile(std::move(path), std::move(settings.value()));
}

void HostSettingsFile::applyAtStart() const {
  applyTmp();
  mapProgram(kIconEditor, "");
  for (const auto& [name, command] : settings_.programs) mapProgram(name, command);
}

void HostSettingsFile::applyVersion() const {
  pm::setSystemVersion(static_cast<ULONG>(settings_.versionMajor),
                       static_cast<ULONG>(settings_.versionMinor));
}

void HostSettingsFile::applyTmp() const {
  switch (settings_.tmp) {
    case HostSettings::Tmp::Inherited: pm::inheritEnvironmentValue(kTmp); break;
    case HostSettings::Tmp::Unset: pm::setEnvironmentValue(kTmp, std::nullopt); break;
    case HostSettings::Tmp::Directory: pm::setEnvironmentValue(kTmp, settings_.tmpDirectory); break;
  }
}

// Without a command, the icon editor is os2icon's.
void HostSettingsFile::mapProgram(const std::string& name, const std::string& command) {
  // A command with an unclosed quote stands for no program at all.
  auto split = commandWords(command);
  std::vector<std::string> words = split ? std::move(split).value() : std::vector<std::string>{};
  if (words.empty() && isIconEditor(name)) words = defaultIconEditor();
  pm::setProgram(name, std::move(words));
}

Status HostSettingsFile::setVersion(int major, int minor) {
  settings_.versionMajor = major;
  settings_.versionMinor = minor;
  return write();
}

Status HostSettingsFile::setTmp(const std::optional<std::string>& directory) {
  settings_.tmp = directory ? HostSettings::Tmp::Directory : HostSettings::Tmp::Unset;
  settings_.tmpDirectory = directory.value_or("");
  applyTmp();
  return write();
}

Status HostSettingsFile::setProgram(const std::string& name, const std::string& command) {
  if (command.empty()) {
    settings_.programs.erase(name);
  } else {
    settings_.programs[name] = command;
  }
  mapProgram(name, command);
  return write();
}

Status HostSettingsFile::write() const {
  if (!replaceFile(path_, settings_.serialise())) return failure("cannot write " + path_);
  return Done{};
}

}  // namespace tessaly::desktop
