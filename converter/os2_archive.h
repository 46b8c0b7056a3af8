#pragma once
// The icons of a ZIP archive made on OS/2: its icon and pointer files (by name: ".ico" or
// ".ptr" in any case), and the ".ICON" and ".ICON1" extended attributes that Info-ZIP keeps in
// the local header of each entry (extra field 0x0009). The archive through libzip, the packed
// attribute lists through zlib; the attribute lists themselves are read by
// library/os2_attributes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/found_icons.h"
#include "library/result.h"

namespace tessaly::converter {

// True when the bytes start as a ZIP archive (a local header, or the end record of an empty one).
bool isZipArchive(std::span<const std::uint8_t> file);

// Every icon of the archive in the order of its entries (for each entry its icon file, then its
// attributes' icons), each classified; a damaged entry, attribute list or icon is reported with
// its reason and the others are still given. An error (English text) only when the archive
// itself cannot be opened. The icons together hold at most `iconBytesLimit(archive.size())` bytes;
// those beyond are reported damaged.
Result<std::vector<FoundIcon>, std::string> readArchiveIcons(std::span<const std::uint8_t> archive);

}  // namespace tessaly::converter
