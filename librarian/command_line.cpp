#include "librarian/command_line.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <ostream>

#include "librarian/console_display.h"
#include "librarian/icon_adding.h"
#include "librarian/icon_extraction.h"
#include "librarian/library_editing.h"
#include "librarian/library_listing.h"
#include "library/terminal_text.h"

namespace tessaly {

const char* const kUsageLines[14] = {
    "Usage: glyphbox <libfile> <options> <iconfiles>",
    "Options: -nname sets library name (in wps)",
    "         -s     sorts library alphabetically",
    "         -sb    sorts library binary",
    "         -l     lowercases all entries (except for first character)",
    "                and strips extensions",
    "         -L     same as above but also lowercases first character",
    "         -dname deletes an icon",
    "         -xname extracts an icon to a file",
    "         -xa    extracts all icons",
    "         -v     show detail view",
    "         -i     ignore header information",
    "         -f     fix library when header is corrupt",
    "         -u     undelete deleted icons",
};

GlyphboxSettings firstPass(const std::vector<std::string>& arguments) {
  GlyphboxSettings settings;
  for (const std::string& argument : arguments) {
    if (argument == "-i" || argument == "-f") settings.ignoreHeader = true;
    if (argument == "-u") settings.undelete = true;
  }
  return settings;
}

long long parseCodeWidth(std::string_view operand) {
  std::size_t i = 0;
  while (i < operand.size() && std::isspace(static_cast<unsigned char>(operand[i]))) ++i;
  bool negative = false;
  if (i < operand.size() && (operand[i] == '+' || operand[i] == '-'))
    negative = operand[i++] == '-';
  long long value = 0;
  for (; i < operand.size() && operand[i] >= '0' && operand[i] <= '9'; ++i)
    value = std::min<long long>(value * 10 + (operand[i] - '0'), INT_MAX);
  return negative ? -value : value;
}

namespace {

void setCodeWidth(std::string_view operand, GlyphboxSettings& settings, std::ostream& out) {
  const long long width = parseCodeWidth(operand);
  if (width > CodeStream::kStoredCodeWidth) {
    // Wider codes would make entries that nothing can expand again.
    out << "Code width " << width << " is not supported, using " << CodeStream::kStoredCodeWidth
        << "\n";
    settings.requestedCodeWidth = CodeStream::kStoredCodeWidth;
    return;
  }
  settings.requestedCodeWidth = static_cast<std::int32_t>(width);
}

}  // namespace

void runSwitch(LibraryDocument& document, const std::string& argument, GlyphboxSettings& settings,
               std::ostream& out) {
  const char action = argument.size() > 1 ? argument[1] : '\0';
  const std::string_view operand =
      argument.size() > 2 ? std::string_view(argument).substr(2) : std::string_view();
  switch (action) {
    case 'D':
    case 'd': deleteIcon(document, operand, out); return;
    case 'S':
    case 's':
      sortIcons(document, argument.size() > 2 && argument[2] == 'b', settings.requestedCodeWidth,
                out);
      return;
    case 'l': lowercaseNames(document, false, out); return;
    case 'L': lowercaseNames(document, true, out); return;
    case 'N':
    case 'n': setName(document, operand); return;
    case 'V':
    case 'v': listContents(document, out); return;
    case 'X':
    case 'x':
      if (argument.size() == 3 && argument[2] == 'a')
        extractAll(document, settings, out);
      else
        extractIcon(document, operand, settings, out);
      return;
    case 'b': setCodeWidth(operand, settings, out); return;
    case 'f': document.repair(out); return;
    case 'i':
    case 'u': return;  // both were taken in the first pass
    default: out << "invalid switch " << printable(argument) << "\n"; return;
  }
}

int runGlyphbox(const std::vector<std::string>& arguments, std::ostream& out) {
  out << "Tessaly Librarian 1.13\n"
      << "Made by the Tessaly project\n";
  if (arguments.empty()) {
    for (const char* line : kUsageLines) out << line << "\n";
    return kExitUsage;
  }

  GlyphboxSettings settings = firstPass(arguments);
  LibraryDocument document;
  const OpenOutcome opened =
      document.open(arguments[0], OpenOptions{settings.ignoreHeader, settings.undelete}, out);
  if (opened != OpenOutcome::Loaded && opened != OpenOutcome::Created) return kExitUsage;

  // A library file cut short by another program, or one the disk fails to deliver, ends the run
  // where that shows, and nothing is saved.
  auto lost = [&] {
    if (!document.libraryLost()) return false;
    out << kLibraryLostMessage << "\n";
    out.flush();
    return true;
  };
  if (arguments.size() == 1) {
    out << "Display all icons\n";
    out.flush();
    displayIcons(document);
    if (lost()) return kExitUsage;
  } else {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      if (!argument.empty() && argument[0] == '-')
        runSwitch(document, argument, settings, out);
      else
        addIconFile(document, argument, settings, out);
      if (lost()) return kExitUsage;
    }
  }
  const bool saved = document.close(out);
  if (lost()) return kExitUsage;
  out.flush();
  return saved ? kExitOk : kExitSaveFailed;
}

}  // namespace tessaly
