#pragma once
// Icons added to a library file in memory, as a tool that writes the whole file adds them: a live
// entry of the same name (the letters A to Z in either case alike) is replaced where it stands,
// and the others follow the last record. Every other record, deleted ones too, and the header
// stay byte for byte but for the record count.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_format.h"
#include "library/result.h"

namespace tessaly {

struct NewLibraryIcon {
  std::string name;  // cut to kMaxNameLength
  std::span<const std::uint8_t> bytes;
};

enum class IconAddition : std::uint8_t {
  Added,
  Replaced,
  TooLarge,     // more than MaxIconSize bytes
  NotPackable,  // nothing beyond a header template: no library entry can hold it
  LibraryFull,  // kMaxLibraryRecords records already
};

// Short English text of an addition that did not happen, for tools that report it.
const char* describe(IconAddition addition);

struct LibraryAdditions {
  std::vector<std::uint8_t> file;
  std::vector<IconAddition> additions;  // one for each icon, in order
};

// The library `existing` (empty bytes for a new one, which takes `newLibraryName`) with the icons
// added; or why it is not changed: no library, or one whose records cannot all be read (English
// text).
Result<LibraryAdditions, std::string> addIconsToLibrary(std::span<const std::uint8_t> existing,
                                                        std::string_view newLibraryName,
                                                        std::span<const NewLibraryIcon> icons);

}  // namespace tessaly
