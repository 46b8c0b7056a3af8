#include "desktop/host_settings.h"

#include "desktop/command_parser.h"

#include <sstream>

namespace tessaly::desktop {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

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

std::optional<std::string> HostSettings::parse(const std::string& text, HostSettings& settings) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const ParseResult parsed = parseLine(line);
    if (parsed.error) return "line " + std::to_string(number) + ": " + *parsed.error;
    if (!parsed.command) continue;
    const Command& command = *parsed.command;
    switch (command.verb) {
      case Verb::SetVersion:
        settings.versionMajor = command.major;
        settings.versionMinor = command.minor;
        break;
      case Verb::SetTmp:
        settings.tmp = command.none ? Tmp::Unset : Tmp::Directory;
        settings.tmpDirectory = command.none ? std::string() : command.text;
        break;
      case Verb::SetProgram: settings.programs[command.name] = command.text; break;
      default: return "line " + std::to_string(number) + ": not a setting";
    }
  }
  return std::nullopt;
}

}  // namespace tessaly::desktop
