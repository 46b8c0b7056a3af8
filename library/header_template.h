#pragma once
// The two icon-file header prefixes that the packed form replaces by a single code. They are
// constants of the format: every packed icon that starts with code 511 or 510 expands to these
// exact bytes, so changing one byte here makes existing libraries unreadable.
//
// Both are the start of an OS/2 bitmap-array icon file with 12-byte information headers:
//   SingleIconTemplate (75 bytes, code 511): the only member, a 32x32 16-colour icon without
//     hot spot; mask bits at 120, colour bits at 376 (an 888-byte file in all).
//   IconArrayTemplate (88 bytes, code 510): a first member of 32x32 16 colours with hot spot
//     (16, 16) and another member at offset 120; mask bits at 474, colour bits at 730; the
//     template runs into the colour table (black, 3F grey, 80 grey, C0 grey, white).
// They differ at offset 6, so no input can start with both.

#include <cstdint>
#include <span>

namespace tessaly {

struct HeaderTemplate {
  int code;                             // the code that stands for the prefix
  std::span<const std::uint8_t> bytes;  // the prefix itself
};

extern const HeaderTemplate SingleIconTemplate;
extern const HeaderTemplate IconArrayTemplate;

// The template that `bytes` starts with, SingleIconTemplate tested first; null when neither
// matches (an input shorter than a template never matches it).
const HeaderTemplate* matchTemplate(std::span<const std::uint8_t> bytes);

// The template a first code stands for, or null.
const HeaderTemplate* templateForCode(int code);

}  // namespace tessaly
