#include "library/os2_attributes.h"

#include "library/little_endian.h"
#include "library/module_header.h"

namespace tessaly {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Text = std::string;
using IconValues = std::vector<Bytes>;

constexpr std::size_t kFieldHeaderSize = 10;      // list size, method, CRC
constexpr std::size_t kAttributeHeaderSize = 8;   // next offset, flags, name and value lengths
constexpr std::size_t kMultiValueHeaderSize = 4;  // code page, count

Text hex(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Text text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// A length-prefixed icon value's bytes at `at`, moving `at` past them.
Result<Bytes, Text> lengthPrefixed(Bytes value, std::size_t& at) {
  if (!insideBytes(value, at, 2)) return Text("the value is cut short");
  const std::size_t length = readLe16(value.data() + at);
  if (!insideBytes(value, at + 2, length)) return Text("the value is cut short");
  const Bytes bytes = value.subspan(at + 2, length);
  at += 2 + length;
  return bytes;
}

}  // namespace

Result<Os2AttributeField, Text> readOs2AttributeField(Bytes data) {
  if (data.size() < kFieldHeaderSize) return Text("the OS/2 attribute field is cut short");
  Os2AttributeField field;
  field.listSize = readLe32(data.data());
  field.method = readLe16(data.data() + 4);
  field.crc = readLe32(data.data() + 6);
  field.packed = data.subspan(kFieldHeaderSize);
  return field;
}

Os2AttributeList readOs2AttributeList(Bytes list) {
  Os2AttributeList result;
  if (list.size() < 4) {
    result.fault = "the attribute list is cut short";
    return result;
  }
  const std::uint32_t length = readLe32(list.data());
  if (length > list.size() || length < 4) {
    result.fault = "the attribute list's length " + std::to_string(length) + " does not fit its " +
                   std::to_string(list.size()) + " bytes";
    return result;
  }
  const Bytes entries = list.first(length);
  std::size_t at = 4;
  while (at < entries.size()) {
    if (!insideBytes(entries, at, kAttributeHeaderSize)) {
      result.fault = "an attribute at byte " + std::to_string(at) + " is cut short";
      return result;
    }
    const std::uint32_t next = readLe32(entries.data() + at);
    const std::size_t nameLength = entries[at + 5];
    const std::size_t valueLength = readLe16(entries.data() + at + 6);
    const std::size_t size = kAttributeHeaderSize + nameLength + 1 + valueLength;
    if (!insideBytes(entries, at, size)) {
      result.fault = "an attribute at byte " + std::to_string(at) + " is cut short";
      return result;
    }
    const auto* name = reinterpret_cast<const char*>(entries.data() + at + kAttributeHeaderSize);
    result.attributes.push_back(
        {Text(name, nameLength), entries[at + 4],
         entries.subspan(at + kAttributeHeaderSize + nameLength + 1, valueLength)});
    if (next == 0) break;
    // Forwards only and never into this attribute, so that the walk ends.
    if (next < size) {
      result.fault = "the attribute after byte " + std::to_string(at) + " overlaps it";
      return result;
    }
    at += next;
  }
  return result;
}

Result<IconValues, Text> attributeIcons(Bytes value) {
  if (value.size() < 2) return Text("the value is cut short");
  const std::uint16_t type = readLe16(value.data());
  std::size_t at = 2;
  IconValues icons;
  switch (type) {
    case kAttributeTypeIcon: {
      auto icon = lengthPrefixed(value, at);
      if (!icon) return icon.error();
      icons.push_back(*icon);
      return icons;
    }
    case kAttributeTypeMultiValued:
    case kAttributeTypeMultiValuedSingleType: {
      if (!insideBytes(value, at, kMultiValueHeaderSize)) return Text("the value is cut short");
      const std::size_t count = readLe16(value.data() + at + 2);
      at += kMultiValueHeaderSize;
      std::uint16_t sharedType = 0;
      if (type == kAttributeTypeMultiValuedSingleType) {
        if (!insideBytes(value, at, 2)) return Text("the value is cut short");
        sharedType = readLe16(value.data() + at);
        at += 2;
      }
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t itemType = sharedType;
        if (type == kAttributeTypeMultiValued) {
          if (!insideBytes(value, at, 2)) return Text("the value is cut short");
          itemType = readLe16(value.data() + at);
          at += 2;
        }
        auto item = lengthPrefixed(value, at);
        if (!item) return item.error();
        if (itemType == kAttributeTypeIcon) icons.push_back(*item);
      }
      return icons;
    }
    default: return "a value of type " + hex(type) + ", not an icon";
  }
}

}  // namespace tessaly
