#pragma once
// Icons found where OS/2 keeps them besides icon files: as resources of programs and DLLs, and
// as extended attributes of files kept in archives. One form for both, so that a tool lists,
// draws or writes them alike: where each came from, what it is, and its bytes unchanged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessaly {

enum class IconSourceKind : std::uint8_t {
  Resource,          // a resource of a program or DLL
  ArchiveFile,       // an icon file inside an archive
  ArchiveAttribute,  // the ".ICON" or ".ICON1" extended attribute of an archive's entry
};

struct IconPlace {
  IconSourceKind source = IconSourceKind::Resource;
  std::uint16_t resourceType = 0;  // Resource: type and id, as stored
  std::uint16_t resourceId = 0;
  std::string path;       // archives: the entry's path, as stored ("/" ends a folder's)
  std::string attribute;  // ArchiveAttribute: ".ICON" (a file's or folder's icon) or ".ICON1"
                          // (a folder's open icon); empty when the entry's attribute list as a
                          // whole is damaged
  bool folder = false;    // ArchiveAttribute: the entry is a folder
  std::size_t value = 0;  // ArchiveAttribute: which icon of a multi-valued attribute (from 0)
};

enum class FoundIconKind : std::uint8_t {
  Os2Icon,        // an OS/2 icon or pointer file (with at least one member a decoder can read)
  WindowsCursor,  // a Windows cursor resource, which some 16-bit programs keep under type 1
  Damaged,        // not readable as either: `fault` says why
};

struct FoundIcon {
  IconPlace place;
  FoundIconKind kind = FoundIconKind::Damaged;
  std::string fault;                // Damaged: why, in English, to put beside the place
  std::vector<std::uint8_t> bytes;  // as stored (empty when they could not be had)
};

// What bytes that should hold an icon are, and why not when they are not.
struct IconBytesKind {
  FoundIconKind kind = FoundIconKind::Damaged;
  std::string fault;
};
IconBytesKind classifyIconBytes(std::span<const std::uint8_t> bytes);

// A found icon of the given place: its bytes classified, or damaged for the given reason.
FoundIcon foundIcon(IconPlace place, std::vector<std::uint8_t> bytes);
FoundIcon damagedIcon(IconPlace place, std::string fault);

// How many bytes the icons found in a file of this size may hold together, so that memory stays
// within a small multiple of the file: packed pages and deflated attributes of real icons unpack
// to a few times their size, while zero-filled pages or long runs could ask for hundreds of times.
std::size_t iconBytesLimit(std::size_t fileSize);

// What each found icon counts against that limit besides its bytes: its place, names and reasons.
// A file could otherwise name millions of empty resources or attribute values in a few bytes each
// (or, deflated, in less), each of them a found icon.
inline constexpr std::size_t kFoundIconCost = 1024;

// The damaged icon that stands for every one a reader did not come to because the limit was
// spent: at the place of the first of them, counting those after it.
FoundIcon notReachedIcon(IconPlace place, std::size_t after, const char* what);

}  // namespace tessaly
