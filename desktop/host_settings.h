#pragma once
// The host's own settings that belong to a desktop and outlive a run: the system version the
// platform reports, the "TMP" directory and the programs that executable names stand for. They
// are kept in the desktop directory in the file qrxdesk.settings, one `set` line each, written
// like the commands of a desktop script so that the file reads like the script that made them:
//
//   # Settings of this desktop, kept by qrxdesk as its own commands.
//   set version 20.45
//   set tmp "/var/tmp"            or: set tmp none
//   set program "iconedit.exe" "/usr/bin/my-editor --wait"
//
// Words are split as desktop/quoted_words.h says; blank lines and comments are allowed. Older and
// newer hosts read the same file, so its lines stay exactly these.

#include "desktop/result.h"

#include <map>
#include <optional>
#include <string>

namespace tessaly::desktop {

struct HostSettings {
  int versionMajor = 20;
  int versionMinor = 45;
  // "TMP" as the host should see it. Inherited: as the process environment has it.
  enum class Tmp { Inherited, Unset, Directory } tmp = Tmp::Inherited;
  std::string tmpDirectory;
  // Executable name (e.g. "iconedit.exe") to the command that plays it.
  std::map<std::string, std::string> programs;

  std::string serialise() const;
  // The settings the text holds (the defaults where it says nothing), or "line N: ..." for its
  // first line that is not a setting.
  static Result<HostSettings> parse(const std::string& text);
};

// The settings of one desktop directory: read when the desktop starts, handed to the platform,
// and written whole (files/file_replace.h) whenever one of them changes.
class HostSettingsFile {
 public:
  // The settings kept at `path`, or the defaults when there is no file yet.
  static Result<HostSettingsFile> read(std::string path);

  const HostSettings& settings() const { return settings_; }

  // TMP and the programs take effect at once; the version only when the shell comes up
  // (applyVersion), since the shell and the class library take it when they start.
  void applyAtStart() const;
  void applyVersion() const;

  Status setVersion(int major, int minor);
  Status setTmp(const std::optional<std::string>& directory);
  Status setProgram(const std::string& name, const std::string& command);

 private:
  HostSettingsFile(std::string path, HostSettings settings)
      : path_(std::move(path)), settings_(std::move(settings)) {}
  void applyTmp() const;
  // The one place where the host tells the platform what an executable name runs.
  static void mapProgram(const std::string& name, const std::string& command);
  Status write() const;

  std::string path_;
  HostSettings settings_;
};

}  // namespace tessaly::desktop
