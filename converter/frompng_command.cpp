// os2icon frompng: a new icon from pictures.
#include <algorithm>
#include <ostream>

#include "converter/command_table.h"
#include "converter/icon_building.h"
#include "converter/icon_sources.h"
#include "converter/png_file.h"
#include "converter/windows_icons.h"
#include "library/terminal_text.h"
#include "library/windows_icon.h"

namespace tessaly::converter {

int runFromPng(CommandRun& command, const Options& options) {
  if (options.operands.empty())
    return command.usage("frompng needs at least one PNG or Windows icon");
  if (!options.has("-o")) return command.usage("frompng needs -o OUT.ico");
  IconOptions icon;
  icon.dither = options.has("--dither");
  icon.keepWithinLimit = !options.has("--no-limit");
  if (options.has("--sizes")) {
    icon.sides.clear();
    std::string list = options.values.at("--sizes");
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(',', start), list.size());
      const auto side = numberIn(list.substr(start, end - start), 1, 256);
      if (!side) return command.usage("--sizes takes sides of 1 to 256 pixels, as 16,20,32,40");
      icon.sides.push_back(*side);
      start = end + 1;
    }
  }
  if (command.refuseOverInput(options.values.at("-o"))) return command.status();
  std::vector<Picture> pictures;
  for (const std::string& path : options.operands) {
    auto bytes = readWholeFile(path, kMaxInputSize);
    if (!bytes) {
      command.problem(path, bytes.error());
      continue;
    }
    // A Windows icon gives all its entries; each member is drawn from the nearest size.
    if (startsAsWindowsIcon(bytes.value())) {
      auto entries = windowsIconPictures(bytes.value());
      if (!entries) {
        command.problem(path, entries.error());
        continue;
      }
      for (Picture& entry : entries.value()) pictures.push_back(std::move(entry));
      continue;
    }
    PngRead picture = readPng(bytes.value());
    if (!picture) {
      command.problem(path, picture.error());
      continue;
    }
    pictures.push_back(std::move(picture).value());
  }
  const std::string& out = options.values.at("-o");
  if (command.status() != kExitDone) {
    command.err() << "os2icon: " << printable(out) << " is not written\n";
    return command.status();
  }
  auto built = buildIcon(pictures, icon);
  if (!built) {
    command.problem(out, built.error());
    return command.status();
  }
  const BuiltIcon& result = built.value();
  if (!command.writeBytes(out, result.bytes)) return command.status();
  command.out() << printable(out) << ": " << result.members.size() << " members, "
                << result.bytes.size() << " bytes";
  if (!result.dropped.empty()) {
    command.out() << "; left out to stay within " << kLibraryIconLimit << " bytes:";
    for (const MemberTarget& m : result.dropped) {
      command.out() << " " << m.width << "x" << m.height << "x" << m.bitsPerPixel;
    }
  }
  command.out() << "\n";
  return command.status();
}

}  // namespace tessaly::converter
