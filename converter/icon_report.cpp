#include "converter/icon_report.h"

#include <ostream>
#include <string>

#include "converter/png_file.h"
#include "library/terminal_text.h"
#include "library/windows_icon.h"

namespace tessaly::converter {
namespace {

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Reports one icon file's bytes; true when sound.
bool reportIcon(std::span<const std::uint8_t> bytes, const std::string& heading,
                const std::string& where, std::ostream& out) {
  const Os2IconScan scan = scanOs2Icon(bytes);
  out << heading << ": ";
  if (scan.bitmapArray) {
    out << "bitmap array of " << plural(scan.members.size(), "member", "members");
  } else if (!scan.members.empty()) {
    out << "bare " << kindName(scan.members[0].kind);
  } else {
    out << "no icon";
  }
  out << ", " << plural(bytes.size(), "byte", "bytes") << where << "\n";
  for (std::size_t k = 0; k < scan.members.size(); ++k) {
    const Os2IconMember& m = scan.members[k];
    out << "  member " << k + 1 << ": " << kindName(m.kind) << ", " << m.width << "x" << m.height
        << ", " << plural(static_cast<std::size_t>(m.bitsPerPixel), "bit", "bits") << " per pixel, "
        << (m.wideHeaders ? "second" : "first") << " header form, hot spot " << m.hotspotX << ","
        << m.hotspotY;
    if (m.displayWidth != 0 || m.displayHeight != 0) {
      out << ", for " << m.displayWidth << "x" << m.displayHeight << " screens";
    }
    out << "\n";
  }
  for (const std::string& line : unsoundness(bytes, scan)) out << "  " << line << "\n";
  if (scan.sound()) out << "  sound\n";
  return scan.sound();
}

// A program's or archive's icons, each headed by where it came from. A Windows cursor is named
// as such and is no fault: 16-bit programs keep them where OS/2 keeps pointers.
bool reportFoundIcons(const IconSource& source, std::ostream& out) {
  out << printable(source.path) << ": " << source.form << ", "
      << plural(source.icons.size(), "icon", "icons") << "\n";
  bool sound = true;
  for (const IconInput& icon : source.icons) {
    const std::string heading = printable(icon.heading);
    switch (icon.found->kind) {
      case FoundIconKind::Os2Icon:
        sound = reportIcon(icon.stored, heading, "", out) && sound;
        break;
      case FoundIconKind::WindowsCursor:
        out << heading << ": Windows cursor, " << plural(icon.stored.size(), "byte", "bytes")
            << "\n  not an OS/2 icon: left out\n";
        break;
      case FoundIconKind::Damaged:
        if (icon.stored.empty()) {
          out << heading << ": no icon\n  not sound: " << icon.found->fault << "\n";
          sound = false;
        } else {
          sound = reportIcon(icon.stored, heading, "", out) && sound;
        }
        break;
    }
  }
  return sound;
}

}  // namespace

std::string whyNoIcon(std::span<const std::uint8_t> file, Os2IconError error) {
  if (error != Os2IconError::NotAnIcon) return describe(error);
  // What a user most likely gave instead, and the command that takes it.
  if (startsAsWindowsIcon(file)) {
    return std::string("a Windows ") + (file[2] == 1 ? "icon" : "cursor") +
           ", not an OS/2 one; frompng makes an OS/2 icon of it";
  }
  if (startsAsPng(file)) return "a PNG picture, not an icon; frompng makes an icon of it";
  return describe(error);
}

std::vector<std::string> unsoundness(std::span<const std::uint8_t> icon, const Os2IconScan& scan) {
  std::vector<std::string> lines;
  for (const Os2IconProblem& problem : scan.problems) {
    lines.push_back("not sound: at byte " + std::to_string(problem.offset) + ": " +
                    (problem.offset == 0 ? whyNoIcon(icon, problem.error)
                                         : std::string(describe(problem.error))));
  }
  return lines;
}

std::vector<std::string> unsoundness(std::span<const std::uint8_t> icon) {
  return unsoundness(icon, scanOs2Icon(icon));
}

const char* kindName(Os2IconKind kind) {
  switch (kind) {
    case Os2IconKind::ColourIcon: return "colour icon";
    case Os2IconKind::MonoIcon: return "mono icon";
    case Os2IconKind::ColourPointer: return "colour pointer";
    case Os2IconKind::MonoPointer: return "mono pointer";
  }
  return "icon";
}

bool reportIconSource(const IconSource& source, std::ostream& out) {
  const std::string path = printable(source.path);
  if (source.kind == SourceKind::IconFile) {
    return reportIcon(source.icons.at(0).stored, path, "", out);
  }
  if (source.kind != SourceKind::Library) return reportFoundIcons(source, out);

  out << path << ": library \"" << printable(source.libraryName) << "\", "
      << plural(source.icons.size(), "icon", "icons");
  if (source.deletedEntries != 0) {
    out << ", " << plural(source.deletedEntries, "deleted entry", "deleted entries");
  }
  out << "\n";
  bool sound = true;
  for (const IconInput& icon : source.icons) {
    const std::string heading = printable(icon.heading);
    const std::string where = ", record at byte " + std::to_string(icon.recordOffset);
    auto bytes = iconBytes(icon);
    if (!bytes) {
      out << heading << ": " << plural(icon.iconSize, "byte", "bytes") << where << "\n"
          << "  not sound: " << bytes.error() << "\n";
      sound = false;
      continue;
    }
    sound = reportIcon(bytes.value(), heading, where, out) && sound;
  }
  if (!source.fault.empty()) {
    out << path << ": not sound: " << source.fault << "\n";
    sound = false;
  }
  return sound;
}

}  // namespace tessaly::converter
