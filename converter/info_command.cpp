// os2icon info: the report of icon_report for every file given.
#include "converter/command_table.h"
#include "converter/icon_report.h"
#include "converter/icon_sources.h"

namespace tessaly::converter {

int runInfo(CommandRun& command, const Options& options) {
  if (options.operands.empty()) return command.usage("info needs at least one file");
  bool sound = true;
  for (const std::string& path : options.operands) {
    auto source = openIconSource(path);
    if (!source) {
      command.problem(path, source.error());
      continue;
    }
    sound = reportIconSource(source.value(), command.out()) && sound;
  }
  return sound ? command.status() : kExitFailed;
}

}  // namespace tessaly::converter
