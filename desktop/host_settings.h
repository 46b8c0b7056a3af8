#pragma once
// The host's own settings that belong to a desktop and outlive a run: the system version the
// platform reports, the "TMP" directory and the programs that executable names stand for. They
// are kept in the desktop directory as `set` commands of the host's own language, so the file
// reads like the script that made them.

#include <map>
#include <optional>
#include <string>

namespace tessaly::desktop {

struct HostSettings {
  int versionMajor = 20;
  int versionMinor = 45;
  // "TMP" as the host should see it. Nothing: leave the environment the host started with.
  enum class Tmp { Inherited, Unset, Directory } tmp = Tmp::Inherited;
  std::string tmpDirectory;
  // Executable name (e.g. "iconedit.exe") to the command that plays it.
  std::map<std::string, std::string> programs;

  std::string serialise() const;
  // Answers an error message for the first line that is not a setting.
  static std::optional<std::string> parse(const std::string& text, HostSettings& settings);
};

// Quotes text for the command language, so that lexing gives it back unchanged.
std::string quoted(const std::string& text);

}  // namespace tessaly::desktop
