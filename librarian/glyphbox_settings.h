#pragma once
// The settings of one glyphbox run, made once at start and living until it ends.

#include <cstdint>

#include "library/code_stream.h"

namespace tessaly {

struct GlyphboxSettings {
  bool ignoreHeader = false;  // "-i" or "-f" given exactly: the recovery load
  bool undelete = false;      // "-u" given exactly
  // Asked of the code stream for icons added after a -b switch and for the content sort. The
  // stored format has 9-bit codes only, so anything else ends up as 9.
  std::int32_t requestedCodeWidth = CodeStream::kStoredCodeWidth;
  // Numbers the fallback files of extractions, 0.ICO, 1.ICO, ...; never reset during a run.
  std::int32_t extractCounter = 0;
};

}  // namespace tessaly
