#include "converter/command_dispatch.h"

#include <algorithm>
#include <ostream>
#include <span>
#include <sstream>

#include "converter/command_table.h"
#include "library/terminal_text.h"

#ifndef OS2ICON_VERSION
#define OS2ICON_VERSION "unknown"
#endif

namespace tessaly::converter {
namespace {

constexpr const char* kAbout =
    "OS/2 icons and libraries to and from PNG and Windows icons, contact sheets, the icons of\n"
    "OS/2 programs and archives, thumbnails, and editing an icon in an image editor.\n"
    "\"os2icon help COMMAND\" or \"os2icon COMMAND --help\" explains a command; see os2icon(1).\n";

// A usage line after `lead`, its further lines lined up under the first one's operands.
void putUsage(std::ostream& out, const std::string& lead, const CommandEntry& entry) {
  const std::string indent(lead.size() + std::char_traits<char>::length(entry.name) + 1, ' ');
  std::istringstream lines(entry.usage);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    out << (first ? lead : indent) << line << "\n";
    first = false;
  }
}

std::string usageText() {
  std::ostringstream out;
  bool first = true;
  for (const CommandEntry& entry : commandTable()) {
    putUsage(out, first ? "usage: os2icon " : "       os2icon ", entry);
    first = false;
  }
  out << "       os2icon help [COMMAND]\n"
      << "       os2icon --version\n"
      << kAbout;
  return out.str();
}

// What follows a mistake on one command's line: that command's usage, not every command's.
std::string commandUsage(const CommandEntry& entry) {
  std::ostringstream out;
  putUsage(out, "usage: os2icon ", entry);
  out << "\"os2icon help " << entry.name << "\" says more.\n";
  return out.str();
}

std::string commandHelp(const CommandEntry& entry) {
  std::ostringstream out;
  putUsage(out, "usage: os2icon ", entry);
  out << "\n" << entry.summary << "\n";
  std::size_t width = 0;
  const auto shown = [](const OptionSpec& option) {
    return std::string(option.name) +
           (option.value != nullptr ? std::string(" ") + option.value : std::string());
  };
  for (const OptionSpec& option : entry.options) width = std::max(width, shown(option).size());
  if (!entry.options.empty()) out << "\n";
  for (const OptionSpec& option : entry.options) {
    const std::string name = shown(option);
    out << "  " << name << std::string(width - name.size() + 2, ' ') << option.help << "\n";
  }
  return out.str();
}

const CommandEntry* findCommand(const std::string& name) {
  for (const CommandEntry& entry : commandTable()) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

bool asksForHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

int runOs2Icon(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CommandRun command(out, err);
  command.setUsage(usageText());
  if (arguments.empty()) return command.usage("no command given");
  const std::string& name = arguments[0];
  if (asksForHelp(name) || name == "help") {
    if (name == "help" && arguments.size() > 1) {
      const CommandEntry* entry = findCommand(arguments[1]);
      if (entry == nullptr) return command.usage("unknown command " + printable(arguments[1]));
      out << commandHelp(*entry);
      return kExitDone;
    }
    out << usageText();
    return kExitDone;
  }
  if (name == "--version") {
    out << "os2icon " << OS2ICON_VERSION << "\n";
    return kExitDone;
  }
  const CommandEntry* entry = findCommand(name);
  if (entry == nullptr) return command.usage("unknown command " + printable(name));
  const std::span<const std::string> rest(arguments.begin() + 1, arguments.end());
  const auto endOfOptions = std::find(rest.begin(), rest.end(), "--");
  if (std::any_of(rest.begin(), endOfOptions, asksForHelp)) {
    out << commandHelp(*entry);
    return kExitDone;
  }
  command.setUsage(commandUsage(*entry));
  auto parsed = parseOptions(name, rest, entry->options);
  if (!parsed) return command.usage(parsed.error());
  command.noteInputs(parsed->operands);
  return entry->run(command, parsed.value());
}

}  // namespace tessaly::converter
