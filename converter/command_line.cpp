#include "converter/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

#include "converter/contact_sheet.h"
#include "converter/icon_building.h"
#include "converter/icon_editing.h"
#include "converter/icon_pictures.h"
#include "converter/icon_report.h"
#include "converter/icon_sources.h"
#include "converter/png_file.h"
#include "files/file_replace.h"
#include "library/safe_file_name.h"
#include "library/terminal_text.h"

#ifndef OS2ICON_VERSION
#define OS2ICON_VERSION "unknown"
#endif

namespace tessaly::converter {
namespace {

constexpr const char* kUsage =
    "usage: os2icon info FILE...\n"
    "       os2icon topng FILE... [-o OUT] [--size N | --member K] [--all]\n"
    "       os2icon frompng PICTURE.png... -o OUT.ico [--sizes N,N...] [--dither] [--no-limit]\n"
    "       os2icon sheet LIBRARY.qrx|FILE... -o SHEET.png [--columns N] [--size 32|40|64]\n"
    "                     [--scale N]\n"
    "       os2icon edit FILE [--editor COMMAND] [--dither]\n"
    "OS/2 icons to and from PNG, contact sheets of icon libraries, and editing an icon in an\n"
    "image editor. See os2icon(1).\n";

struct Options {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool has(const std::string& name) const {
    return values.count(name) != 0 || flags.count(name) != 0;
  }
};

// Splits the arguments after the command into operands and options ("--name value",
// "--name=value", "-o value"); the text of the first mistake otherwise.
Result<Options, std::string> parseOptions(const std::vector<std::string>& arguments,
                                          const std::set<std::string>& withValue,
                                          const std::set<std::string>& flags) {
  Options options;
  bool onlyOperands = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (onlyOperands || arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (flags.count(name) != 0 && !value) {
      options.flags.insert(name);
    } else if (withValue.count(name) != 0) {
      if (!value) {
        if (i + 1 >= arguments.size()) return name + " needs a value";
        value = arguments[++i];
      }
      options.values[name] = *value;
    } else {
      return "unknown option " + arg + " for " + arguments[0];
    }
  }
  return options;
}

// A whole number from min to max, or nothing.
std::optional<int> numberIn(const std::string& text, int min, int max) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& directory, const std::string& name) {
  return directory == "." ? name : (directory == "/" ? "/" : directory + "/") + name;
}

class Command {
 public:
  Command(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  int usage(const std::string& problem) {
    err_ << "os2icon: " << problem << "\n" << kUsage;
    return ExitUsage;
  }
  // A message about one file; the command goes on, and ends with status 1.
  void problem(const std::string& file, const std::string& what) {
    err_ << "os2icon: " << printable(file) << ": " << what << "\n";
    failed_ = true;
  }
  int status() const { return failed_ ? ExitFailed : ExitDone; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  // Replaces the file at `path` (a new file renamed over the old, so a failed write leaves the
  // old one); reports a failure.
  bool writeFile(const std::string& path, const ContentProducer& contents) {
    errno = 0;
    if (replaceFile(path, contents, FileOutput::system())) return true;
    problem(path, std::string("cannot be written") +
                      (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
    return false;
  }
  bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeFile(path, [&bytes](ContentSink& sink) { return sink.put(bytes); });
  }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool failed_ = false;
};

int runInfo(Command& command, const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(arguments, {}, {});
  if (!parsed) return command.usage(parsed.error());
  const Options& options = parsed.value();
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
  return sound ? command.status() : ExitFailed;
}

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
  if (!members) return std::string("not an icon (") + describe(members.error()) + ")";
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

int runToPng(Command& command, const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(arguments, {"-o", "--size", "--member"}, {"--all"});
  if (!parsed) return command.usage(parsed.error());
  const Options& options = parsed.value();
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

  for (const std::string& path : options.operands) {
    auto opened = openIconSource(path);
    if (!opened) {
      command.problem(path, opened.error());
      continue;
    }
    const IconSource& source = opened.value();
    const bool oneFile = !source.library && !choice.all;
    // Where the pictures go: a file for one picture, a directory for several.
    std::string target;
    if (named) {
      target = options.values.at("-o");
    } else if (oneFile) {
      target = joined(directoryOf(path), iconNameOf(path) + ".png");
    } else if (source.library) {
      std::string ending = path.size() > 4 ? path.substr(path.size() - 4) : "";
      for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      target = ending == ".qrx" ? path.substr(0, path.size() - 4) : path + ".pictures";
    } else {
      target = directoryOf(path);
    }
    if (oneFile) {
      auto bytes = iconBytes(source.icons.at(0));
      auto pictures = picturesOf(bytes.value(), "", choice);
      if (!pictures) {
        command.problem(path, pictures.error());
        continue;
      }
      command.writeBytes(target, pngBytes(pictures->at(0).second));
      continue;
    }
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (error || !std::filesystem::is_directory(target)) {
      command.problem(
          target, "cannot be made a directory" + (error ? ": " + error.message() : std::string()));
      continue;
    }
    std::set<std::string> taken;
    std::size_t written = 0;
    for (const IconInput& icon : source.icons) {
      const std::string where =
          source.library ? path + ", entry \"" + printable(icon.name) + "\"" : path;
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
      for (const auto& [name, picture] : pictures.value()) {
        const std::string file = joined(target, uniqueFileName(name, taken));
        bool created = false;
        if (!writeNewFile(file, pngBytes(picture), created, FileOutput::system())) {
          if (created) ::unlink(file.c_str());
          command.problem(file, std::string("cannot be written: ") + std::strerror(errno));
          continue;
        }
        ++written;
      }
    }
    if (!source.fault.empty()) command.problem(path, "damaged library: " + source.fault);
    command.out() << printable(path) << ": " << written
                  << (written == 1 ? " picture in " : " pictures in ") << printable(target) << "\n";
  }
  return command.status();
}

int runFromPng(Command& command, const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(arguments, {"-o", "--sizes"}, {"--dither", "--no-limit"});
  if (!parsed) return command.usage(parsed.error());
  const Options& options = parsed.value();
  if (options.operands.empty()) return command.usage("frompng needs at least one PNG");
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
  std::vector<Picture> pictures;
  for (const std::string& path : options.operands) {
    auto bytes = readWholeFile(path, MaxInputSize);
    if (!bytes) {
      command.problem(path, bytes.error());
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
  if (command.status() != ExitDone) {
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
    command.out() << "; left out to stay within " << LibraryIconLimit << " bytes:";
    for (const MemberTarget& m : result.dropped) {
      command.out() << " " << m.width << "x" << m.height << "x" << m.bitsPerPixel;
    }
  }
  command.out() << "\n";
  return command.status();
}

int runSheet(Command& command, const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(arguments, {"-o", "--columns", "--size", "--scale"}, {});
  if (!parsed) return command.usage(parsed.error());
  const Options& options = parsed.value();
  if (options.operands.empty()) return command.usage("sheet needs a library or icon files");
  if (!options.has("-o")) return command.usage("sheet needs -o SHEET.png");
  SheetOptions sheet;
  if (options.has("--columns")) {
    const auto columns = numberIn(options.values.at("--columns"), 1, MaxSheetColumns);
    if (!columns) {
      return command.usage("--columns takes 1 to " + std::to_string(MaxSheetColumns));
    }
    sheet.columns = *columns;
  }
  if (options.has("--size")) {
    const std::string& side = options.values.at("--size");
    if (side != "32" && side != "40" && side != "64") {
      return command.usage("--size takes 32, 40 or 64");
    }
    sheet.side = std::stoi(side);
  }
  if (options.has("--scale")) {
    const auto scale = numberIn(options.values.at("--scale"), 1, MaxSheetScale);
    if (!scale) return command.usage("--scale takes 1 to " + std::to_string(MaxSheetScale));
    sheet.scale = *scale;
  }

  std::vector<IconSource> sources;
  for (const std::string& path : options.operands) {
    auto opened = openIconSource(path);
    if (!opened) {
      command.problem(path, opened.error());
      continue;
    }
    sources.push_back(std::move(opened).value());
    if (!sources.back().fault.empty()) {
      command.problem(path, "damaged library: " + sources.back().fault);
    }
  }
  const std::string& out = options.values.at("-o");
  std::vector<SheetIcon> icons;
  for (const IconSource& source : sources) {
    for (const IconInput& input : source.icons) {
      const IconInput* icon = &input;
      icons.push_back(SheetIcon{icon->name, [icon](int side) -> Result<SheetPicture, std::string> {
                                  auto bytes = iconBytes(*icon);
                                  if (!bytes) return bytes.error();
                                  return sheetPicture(bytes.value(), side);
                                }});
    }
  }
  if (icons.empty()) {
    command.problem(out, "not written: no icons to show");
    return command.status();
  }
  auto drawer = TextDrawer::open(SheetFontSize * sheet.scale);
  if (!drawer) {
    command.problem(out, "not written: " + drawer.error());
    return command.status();
  }
  TextDrawer& text = *drawer.value();
  std::vector<std::string> problems;
  const bool written = command.writeFile(out, [&](ContentSink& sink) {
    return writeSheet(
        icons, sheet, text,
        [&sink](std::span<const std::uint8_t> bytes) { return sink.put(bytes); }, problems);
  });
  for (const std::string& p : problems) {
    command.problem(out, "shows no picture for " + printable(p));
  }
  if (written) {
    const SheetLayout layout = layoutSheet(icons.size(), sheet, text.lineHeight());
    command.out() << printable(out) << ": " << icons.size()
                  << (icons.size() == 1 ? " icon, " : " icons, ") << layout.width << "x"
                  << layout.height << " pixels\n";
  }
  return command.status();
}

int runEdit(Command& command, const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(arguments, {"--editor"}, {"--dither"});
  if (!parsed) return command.usage(parsed.error());
  const Options& options = parsed.value();
  if (options.operands.size() != 1) return command.usage("edit takes one icon file");
  EditOptions edit;
  edit.dither = options.has("--dither");
  if (options.has("--editor")) edit.editor = options.values.at("--editor");
  return editIcon(options.operands[0], edit, command.out(), command.err());
}

}  // namespace

int runOs2Icon(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Command command(out, err);
  if (arguments.empty()) return command.usage("no command given");
  const std::string& name = arguments[0];
  if (name == "--help" || name == "-h" || name == "help") {
    out << kUsage;
    return ExitDone;
  }
  if (name == "--version") {
    out << "os2icon " << OS2ICON_VERSION << "\n";
    return ExitDone;
  }
  if (name == "info") return runInfo(command, arguments);
  if (name == "topng") return runToPng(command, arguments);
  if (name == "frompng") return runFromPng(command, arguments);
  if (name == "sheet") return runSheet(command, arguments);
  if (name == "edit") return runEdit(command, arguments);
  return command.usage("unknown command " + printable(name));
}

}  // namespace tessaly::converter
