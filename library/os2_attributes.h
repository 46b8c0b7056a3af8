#pragma once
// OS/2 extended attributes as ZIP archives made on OS/2 keep them: bytes in, attributes and their
// icons out. No inflating here (the archive reader does that); every length is checked against
// what is left.
//
// The extra field with tag 0x0009 of a local header (little-endian) holds: the size of the
// attribute list unpacked (4), the packing method (2; 0 stored, 8 deflated), the CRC-32 of the
// unpacked list (4), then the packed list. (The central header's field of the same tag holds only
// the size.)
//
// The attribute list: its own length (4, counting itself), then attributes, each: offset of the
// next attribute from this one's start (4; 0 for the last), flags (1), name length (1), value
// length (2), the name, a zero byte, the value. An attribute's value starts with its type (2):
//   0xFFF9 icon:         length (2), an OS/2 icon file.
//   0xFFDF multi-valued, each value with its own type: code page (2), count (2), then count
//                        values, each a type (2), length (2) and bytes.
//   0xFFDE multi-valued, one type for all: code page (2), count (2), type (2), then count values,
//                        each a length (2) and bytes.
// ".ICON" is the icon of a file or folder, ".ICON1" the icon of a folder while it is open.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/result.h"

namespace tessaly {

inline constexpr std::uint16_t kOs2AttributesExtraField = 0x0009;
inline constexpr std::uint16_t kAttributeTypeIcon = 0xFFF9;
inline constexpr std::uint16_t kAttributeTypeMultiValued = 0xFFDF;
inline constexpr std::uint16_t kAttributeTypeMultiValuedSingleType = 0xFFDE;

// The local header's field (its data, after tag and size).
struct Os2AttributeField {
  std::uint32_t listSize = 0;  // unpacked
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::span<const std::uint8_t> packed;
};
Result<Os2AttributeField, std::string> readOs2AttributeField(std::span<const std::uint8_t> data);

struct Os2Attribute {
  std::string name;  // as stored
  std::uint8_t flags = 0;
  std::span<const std::uint8_t> value;
};

// Every attribute of a list up to the first damage, and that damage (English text; empty for a
// sound list). The list's length field may be smaller than the bytes, never larger.
struct Os2AttributeList {
  std::vector<Os2Attribute> attributes;
  std::string fault;
};
Os2AttributeList readOs2AttributeList(std::span<const std::uint8_t> list);

// The icon files a value holds: one for an icon value, each icon value of a multi-valued one
// (which may hold none); or why they cannot be had (English text), which for a value of another
// type names the type.
Result<std::vector<std::span<const std::uint8_t>>, std::string> attributeIcons(
    std::span<const std::uint8_t> value);

}  // namespace tessaly
