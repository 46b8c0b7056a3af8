#include "converter/found_icon_sources.h"

#include "converter/os2_archive.h"
#include "library/entry_names.h"
#include "library/module_header.h"
#include "library/module_icons.h"
#include "library/safe_file_name.h"

namespace tessaly::converter {
namespace {

constexpr const char* kIconEnding = ".ico";

std::string lastPart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An archive entry's path without the "/" that ends a folder's.
std::string entryStem(const IconPlace& place) {
  std::string stem = place.path;
  if (!stem.empty() && stem.back() == '/') stem.pop_back();
  return stem;
}

IconInput programIcon(const std::string& path, const FoundIcon& icon) {
  IconInput input;
  const std::string id = std::to_string(icon.place.resourceId);
  input.name = fileNameStem(path) + "-" + id;
  input.fileName = input.name + kIconEnding;
  input.label = id;
  input.heading = path + ", resource " + id;
  return input;
}

IconInput archiveIcon(const std::string& path, const FoundIcon& icon) {
  IconInput input;
  const IconPlace& place = icon.place;
  const std::string quoted = path + ", \"" + place.path + "\"";
  if (place.source == IconSourceKind::ArchiveFile) {
    input.fileName = safeFileNameFor(place.path);
    input.label = lastPart(place.path);
    input.heading = quoted;
  } else if (place.attribute.empty()) {
    input.heading = quoted + ", extended attributes";
  } else {
    const bool open = place.attribute == ".ICON1";
    input.fileName = safeFileNameFor(entryStem(place)) + (open ? "-open" : "") + kIconEnding;
    input.label = lastPart(entryStem(place)) + (open ? " (open)" : "");
    input.heading = quoted + ", " + place.attribute;
    if (place.value != 0) input.heading += ", value " + std::to_string(place.value + 1);
  }
  input.name = iconNameFromPath(input.fileName);
  return input;
}

// A DOS program's signature, which OS/2 modules mostly start with: one whose header is not an OS/2
// module's is a program of another system, or one cut short.
bool startsAsDosProgram(std::span<const std::uint8_t> file) {
  return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

}  // namespace

bool holdsFoundIcons(std::span<const std::uint8_t> file) {
  return startsAsDosProgram(file) || isOs2Module(file) || isZipArchive(file);
}

std::string picturesDirectoryFor(const std::string& path) {
  const std::string base = fileNameStem(path);
  const std::string name = lastPart(path);
  return path.substr(0, path.size() - name.size()) + base + (base == name ? ".pictures" : "");
}

std::string leftOutCursors(std::size_t count) {
  if (count == 0) return {};
  return "; " + std::to_string(count) + (count == 1 ? " Windows cursor" : " Windows cursors") +
         " left out";
}

Result<SourceKind, std::string> readFoundIcons(IconSource& source) {
  const std::span<const std::uint8_t> file(source.file);
  const bool program = !isZipArchive(file);
  if (program && !isOs2Module(file)) return std::string("not an OS/2 program or DLL");
  auto found = program ? readModuleIcons(file) : readArchiveIcons(file);
  if (!found) return program ? "not readable as an OS/2 module: " + found.error() : found.error();
  source.found = std::move(found).value();
  if (program) {
    source.form = findModuleHeader(file).format == ModuleFormat::Lx ? "32-bit OS/2 module"
                                                                    : "16-bit OS/2 module";
  } else {
    source.form = "ZIP archive";
  }
  for (const FoundIcon& icon : source.found) {
    IconInput input = program ? programIcon(source.path, icon) : archiveIcon(source.path, icon);
    input.found = &icon;
    input.stored = icon.bytes;
    input.iconSize = icon.bytes.size();
    source.icons.push_back(std::move(input));
  }
  return program ? SourceKind::Program : SourceKind::Archive;
}

}  // namespace tessaly::converter
