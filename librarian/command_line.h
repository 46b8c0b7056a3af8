#pragma once
// The glyphbox run: banner, usage, the two passes over the arguments, the switch table, and the
// exit status.
//
//   glyphbox <libfile> <options> <iconfiles>
//
// The first argument names the library; every later argument that starts with "-" is a switch,
// carried out at its place in the order given; every other one names an icon file to add.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "librarian/glyphbox_settings.h"
#include "librarian/library_document.h"

namespace tessaly {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSaveFailed = 1;  // the library could not be written back
inline constexpr int kExitUsage = 9;       // no arguments, or a library that cannot be used

// The fourteen lines printed when glyphbox is started without arguments.
extern const char* const kUsageLines[14];

// The first pass: "-i" or "-f" (exactly) ask for the recovery load, "-u" (exactly) for undeleting.
GlyphboxSettings firstPass(const std::vector<std::string>& arguments);

// Parses the number of a -b switch's operand like the C library's atoi: leading white space, an
// optional sign, then digits up to the first non-digit; no digits give 0. Saturates rather than
// overflowing.
long long parseCodeWidth(std::string_view operand);

// Carries out one switch argument (it starts with "-") on the open document.
void runSwitch(LibraryDocument& document, const std::string& argument, GlyphboxSettings& settings,
               std::ostream& out);

// The whole run over `arguments` (the program name not included); returns the exit status.
int runGlyphbox(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace tessaly
