#pragma once
// The icons of an OS/2 program or DLL: every resource of type 1 (pointer), 32-bit (LX) or
// 16-bit (NE for OS/2), read and classified. A damaged resource is reported with its reason and
// the others are still given; only a module whose tables cannot be read gives no icons at all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/found_icons.h"
#include "library/result.h"

namespace tessaly {

// The resource type of icons and pointers in OS/2 modules.
inline constexpr std::uint16_t kPointerResourceType = 1;

// True when the bytes start as an OS/2 module this reader knows (LX, or NE with a DOS stub or
// without), whatever the rest holds.
bool isOs2Module(std::span<const std::uint8_t> file);

// The type-1 resources in the order of the module's resource table, each classified; or why the
// module's tables cannot be read (English text). All the resources together unpack to at most
// `iconBytesLimit(file.size())` bytes; those beyond are reported damaged.
Result<std::vector<FoundIcon>, std::string> readModuleIcons(std::span<const std::uint8_t> file);

// What a desktop shows for the program or DLL: the first of its type-1 resources, in resource
// table order, that is an OS/2 icon or pointer file. nullptr when there is none.
const FoundIcon* firstProgramIcon(std::span<const FoundIcon> icons);

}  // namespace tessaly
