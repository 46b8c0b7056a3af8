#pragma once
// OS/2 extended attribute lists written from their public description, for the tests of the
// attribute reader and of the archive reader: attributes in order, each placed on a 4-byte
// boundary with its offset to the next, as OS/2 lays out a full attribute list.

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::tests {

using AttributeBytes = std::vector<std::uint8_t>;

struct AttributeSpec {
  std::string name;
  AttributeBytes value;  // type first
  std::uint8_t flags = 0;
};

AttributeBytes attributeList(const std::vector<AttributeSpec>& attributes);

// Values: an icon (type 0xFFF9, length, bytes), an ASCII text (0xFFFD), multi-valued ones.
AttributeBytes iconValue(const AttributeBytes& icon);
AttributeBytes textValue(const std::string& text);
// Type 0xFFDF: code page 0, count, then each value with its own type.
AttributeBytes multiValue(const std::vector<AttributeBytes>& values);
// Type 0xFFDE: code page 0, count, one type for all, then each value's length and bytes.
AttributeBytes singleTypeMultiValue(std::uint16_t type, const std::vector<AttributeBytes>& items);

}  // namespace tessaly::tests
