// os2icon topng: members of icons as PNG pictures, one file or a directory of them.
#include <unistd.h>
#include <ostream>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

#include "converter/command_table.h"
#include "converter/found_icon_sources.h"
#include "converter/icon_pictures.h"
#include "converter/icon_report.h"
#include "converter/icon_sources.h"
#include "converter/png_file.h"
#include "files/file_paths.h"
#include "library/entry_names.h"
#include "library/safe_file_name.h"
#include "library/terminal_text.h"

namespace tessaly::converter {
namespace {

// What topng makes of each icon.
struct PictureChoice {
  std::optional<int> side;    // --size
  std::optional<int> member;  // --member, from 1
  bool all = false;           // --all
};

// The pictures of one icon: (file name part, picture) for each one asked for, or a problem.
Result<std::vector<std::pair<std::string, Os2IconImage>>, std::string> picturesOf(
    std::span<const std::uint8_t> icon, const std::string& name, const PictureChoice& choice) {
  const auto members = listOs2IconMembers(icon);
  if (!members) return "not an icon (" + whyNoIcon(icon, members.error()) + ")";
  std::vector<const Os2IconMember*> chosen;
  if (choice.all) {
    for (const Os2IconMember& m : members.value()) chosen.push_back(&m);
  } else if (choice.member) {
    if (static_cast<std::size_t>(*choice.member) > members->size()) {
      return "has " + std::to_string(members->size()) +
             (members->size() == 1 ? " member" : " members") + ", not " +
             std::to_string(*choice.member);
    }
    chosen.push_back(&(*members)[static_cast<std::size_t>(*choice.member - 1)]);
  } else {
    chosen.push_back(shownOs2IconMember(members.value(), choice.side.value_or(32)));
  }
  std::vector<std::pair<std::string, Os2IconImage>> pictures;
  for (const Os2IconMember* member : chosen) {
    auto image = decodeOs2IconMember(icon, *member);
    if (!image) return std::string(describe(image.error()));
    pictures.emplace_back(choice.all ? memberPictureName(name, *member) : name + ".png",
                          std::move(image).value());
  }
  return pictures;
}

}  // namespace

int runToPng(CommandRun& command, const Options& options) {
  if (options.operands.empty()) return command.usage("topng needs an icon file or a library");
  PictureChoice choice;
  choice.all = options.has("--all");
  if (options.has("--size")) {
    choice.side = numberIn(options.values.at("--size"), 1, 1024);
    if (!choice.side) return command.usage("--size takes a side of 1 to 1024 pixels");
  }
  if (options.has("--member")) {
    choice.member = numberIn(options.values.at("--member"), 1, 100000);
    if (!choice.member) return command.usage("--member takes a member number, from 1");
  }
  if (int(choice.all) + int(choice.side.has_value()) + int(choice.member.has_value()) > 1) {
    return command.usage(
        "--size, --member and --all choose the picture in different ways; "
        "give one of them");
  }
  const bool named = options.has("-o");
  if (named && options.operands.size() > 1) {
    return command.usage("-o names the output of one file; give one file with it");
  }

  if (named && command.refuseOverInput(options.values.at("-o"))) return command.status();
  for (const std::string& path : options.operands) {
    auto opened = openIconSource(path);
    if (!opened) {
      command.problem(path, opened.error());
      continue;
    }
    const IconSource& source = opened.value();
    const bool oneFile = source.kind == SourceKind::IconFile && !choice.all;
    // Where the pictures go: a file for one picture, a directory for several.
    std::string target;
    if (named) {
      target = options.values.at("-o");
    } else if (oneFile) {
      target = joined(directoryOf(path), iconNameFromPath(path) + ".png");
    } else if (source.kind == SourceKind::Library) {
      std::string ending = path.size() > 4 ? path.substr(path.size() - 4) : "";
      for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      target = ending == ".qrx" ? path.substr(0, path.size() - 4) : path + ".pictures";
    } else if (source.kind != SourceKind::IconFile) {
      target = picturesDirectoryFor(path);
    } else {
      target = directoryOf(path);
    }
    if (oneFile) {
      const std::span<const std::uint8_t> bytes = source.icons.at(0).stored;
      auto pictures = picturesOf(bytes, "", choice);
      if (!pictures) {
        command.problem(path, pictures.error());
        continue;
      }
      // The sound members still give their pictures; the damage is not passed over.
      for (const std::string& line : unsoundness(bytes)) command.problem(path, line);
      command.writeBytes(target, pngBytes(pictures->at(0).second));
      continue;
    }
    // The directory is made for the first picture, so that an icon that gives none leaves none.
    bool directoryMade = false;
    std::set<std::string> taken;
    std::size_t written = 0;
    std::size_t cursors = 0;
    for (const IconInput& icon : source.icons) {
      const std::string& where = icon.heading;
      if (icon.found != nullptr && icon.found->kind == FoundIconKind::WindowsCursor) {
        ++cursors;
        continue;
      }
      auto bytes = iconBytes(icon);
      if (!bytes) {
        command.problem(where, bytes.error());
        continue;
      }
      auto pictures = picturesOf(bytes.value(), safeFileNameFor(icon.name), choice);
      if (!pictures) {
        command.problem(where, pictures.error());
        continue;
      }
      for (const std::string& line : unsoundness(bytes.value())) command.problem(where, line);
      if (!directoryMade && !command.makeDirectory(target)) break;
      directoryMade = true;
      for (const auto& [name, picture] : pictures.value()) {
        const std::string file = joined(target, uniqueFileName(name, taken));
        if (command.refuseOverInput(file)) continue;
        if (const auto written = writeNewFile(file, pngBytes(picture), FileOutput::system());
            !written) {
          if (written.error().created) ::unlink(file.c_str());
          command.problem(
              file, std::string("cannot be written: ") + std::strerror(written.error().error));
          continue;
        }
        ++written;
      }
    }
    if (!source.fault.empty()) command.problem(path, "damaged library: " + source.fault);
    command.out() << printable(path) << ": ";
    if (directoryMade) {
      command.out() << written << (written == 1 ? " picture in " : " pictures in ")
                    << printable(target);
    } else {
      command.out() << "no pictures";
    }
    command.out() << leftOutCursors(cursors) << "\n";
  }
  return command.status();
}

}  // namespace tessaly::converter
