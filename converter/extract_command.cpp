// os2icon extract: every OS/2 icon and pointer of OS/2 programs, DLLs and ZIP archives made on
// OS/2, unchanged: as icon files in a directory, or as the entries of a library.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <set>

#include "converter/command_table.h"
#include "converter/found_icon_sources.h"
#include "converter/icon_pictures.h"
#include "converter/icon_sources.h"
#include "library/entry_names.h"
#include "library/library_additions.h"
#include "library/library_format.h"
#include "library/terminal_text.h"

namespace tessaly::converter {
namespace {

// The icons of one program or archive that extract takes: its OS/2 icons and pointers. The
// damaged ones are reported here and Windows cursors counted.
struct Taken {
  const IconSource* source = nullptr;
  std::vector<const IconInput*> icons;
  std::size_t cursors = 0;
};

Taken takenIcons(CommandRun& command, const IconSource& source) {
  Taken taken{&source, {}, 0};
  for (const IconInput& icon : source.icons) {
    switch (icon.found->kind) {
      case FoundIconKind::Os2Icon: taken.icons.push_back(&icon); break;
      case FoundIconKind::WindowsCursor: ++taken.cursors; break;
      case FoundIconKind::Damaged: command.problem(icon.heading, icon.found->fault); break;
    }
  }
  return taken;
}

std::string icons(std::size_t n) { return std::to_string(n) + (n == 1 ? " icon" : " icons"); }

// The entry name for `name` (cut to the longest a library keeps) that no icon before it in this
// run has taken, letters A to Z in either case alike; "-2", "-3" ... end it when need be, as a
// file name that comes up again in a directory. Two DLLs of one name would otherwise give
// entries that no lookup by name tells apart.
std::string uniqueEntryName(const std::string& name, std::set<std::string>& taken) {
  constexpr auto kLongest = static_cast<std::size_t>(kMaxNameLength);
  std::string candidate = name.substr(0, kLongest);
  for (int n = 2; taken.count(foldEntryName(candidate)) != 0; ++n) {
    const std::string number = std::to_string(n);
    candidate = name.substr(0, kLongest - 1 - number.size());
    candidate += '-';
    candidate += number;
  }
  taken.insert(foldEntryName(candidate));
  return candidate;
}

void extractToDirectory(CommandRun& command, const std::vector<Taken>& sources,
                        const std::string& directory) {
  if (!command.makeDirectory(directory)) return;
  std::set<std::string> names;
  for (const Taken& taken : sources) {
    std::size_t written = 0;
    for (const IconInput* icon : taken.icons) {
      const std::string file = joined(directory, uniqueFileName(icon->fileName, names));
      const std::vector<std::uint8_t> bytes(icon->stored.begin(), icon->stored.end());
      if (command.writeBytes(file, bytes)) ++written;
    }
    command.out() << printable(taken.source->path) << ": " << icons(written) << " in "
                  << printable(directory) << leftOutCursors(taken.cursors) << "\n";
  }
}

void extractToLibrary(CommandRun& command, const std::vector<Taken>& sources,
                      const std::string& library) {
  std::vector<std::uint8_t> existing;
  struct stat st {};
  if (::stat(library.c_str(), &st) == 0 || errno != ENOENT) {
    auto read = readWholeFile(library, kMaxInputSize);
    if (!read) {
      command.problem(library, read.error());
      return;
    }
    existing = std::move(read).value();
    if (existing.empty()) {
      command.problem(library, "an empty file, not a library; not changed");
      return;
    }
  }
  std::vector<NewLibraryIcon> added;
  std::set<std::string> names;
  for (const Taken& taken : sources) {
    for (const IconInput* icon : taken.icons) {
      added.push_back({uniqueEntryName(icon->name, names), icon->stored});
    }
  }
  if (added.empty()) {
    command.problem(library, "not written: no icons to add");
    return;
  }
  auto result = addIconsToLibrary(existing, fileNameStem(library), added);
  if (!result) {
    command.problem(library, result.error() + "; not changed");
    return;
  }
  const auto stored = [](IconAddition addition) {
    return addition == IconAddition::Added || addition == IconAddition::Replaced;
  };
  const bool changed = std::any_of(result->additions.begin(), result->additions.end(), stored);
  if (changed && !command.writeBytes(library, result->file)) return;
  std::size_t at = 0;
  for (const Taken& taken : sources) {
    std::size_t count = 0;
    for (const IconInput* icon : taken.icons) {
      const IconAddition addition = result->additions[at++];
      if (stored(addition)) {
        ++count;
      } else {
        command.problem(icon->heading, std::string("not added: ") + describe(addition));
      }
    }
    command.out() << printable(taken.source->path) << ": " << icons(count) << " into "
                  << printable(library) << leftOutCursors(taken.cursors) << "\n";
  }
}

}  // namespace

int runExtract(CommandRun& command, const Options& options) {
  if (options.operands.empty()) {
    return command.usage("extract needs an OS/2 program, DLL or ZIP archive");
  }
  if (options.has("-o") == options.has("--library")) {
    return command.usage("extract writes to -o DIR or to --library LIB.qrx: give one of them");
  }
  std::vector<IconSource> sources;
  for (const std::string& path : options.operands) {
    auto opened = openIconSource(path);
    if (!opened) {
      command.problem(path, opened.error());
    } else if (opened->kind != SourceKind::Program && opened->kind != SourceKind::Archive) {
      command.problem(path, "not an OS/2 program, DLL or ZIP archive");
    } else {
      sources.push_back(std::move(opened).value());
    }
  }
  std::vector<Taken> taken;
  for (const IconSource& source : sources) taken.push_back(takenIcons(command, source));
  if (options.has("-o")) {
    extractToDirectory(command, taken, options.values.at("-o"));
  } else {
    extractToLibrary(command, taken, options.values.at("--library"));
  }
  return command.status();
}

}  // namespace tessaly::converter
