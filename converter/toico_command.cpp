// os2icon toico: an OS/2 icon as a Windows icon, one entry for each size.
#include <ostream>

#include "converter/command_table.h"
#include "converter/icon_report.h"
#include "converter/icon_sources.h"
#include "converter/windows_icons.h"
#include "library/terminal_text.h"

namespace tessaly::converter {

int runToIco(CommandRun& command, const Options& options) {
  if (options.operands.size() != 1) return command.usage("toico takes one icon file");
  if (!options.has("-o")) return command.usage("toico needs -o OUT.ico");
  const std::string& path = options.operands[0];
  const std::string& out = options.values.at("-o");
  auto source = openIconSource(path);
  if (!source) {
    command.problem(path, source.error());
    return command.status();
  }
  if (source->kind == SourceKind::Library) {
    command.problem(path,
                    "is a library; toico takes one icon file (os2icon topng takes libraries)");
    return command.status();
  }
  if (source->kind != SourceKind::IconFile) {
    command.problem(path, "is a " + source->form +
                              "; toico takes one icon file (os2icon extract takes its icons out)");
    return command.status();
  }
  auto bytes = iconBytes(source->icons.at(0));
  if (!bytes) {
    command.problem(path, bytes.error());
    return command.status();
  }
  auto made = windowsIconFromOs2(bytes.value());
  if (!made) {
    command.problem(path, made.error());
    return command.status();
  }
  if (!command.writeBytes(out, made->bytes)) return command.status();
  command.out() << printable(out) << ": " << made->members.size()
                << (made->members.size() == 1 ? " entry" : " entries");
  const char* separator = " (";
  for (const Os2IconMember& m : made->members) {
    command.out() << separator << m.width << "x" << m.height;
    separator = ", ";
  }
  command.out() << "), " << made->bytes.size() << " bytes";
  if (!made->tooLarge.empty()) {
    command.out() << "; left out, larger than a Windows icon holds:";
    for (const Os2IconMember& m : made->tooLarge)
      command.out() << " " << m.width << "x" << m.height;
  }
  command.out() << "\n";
  // The sound members still give their entries; the damage is not passed over.
  for (const std::string& line : unsoundness(bytes.value())) command.problem(path, line);
  return command.status();
}

}  // namespace tessaly::converter
