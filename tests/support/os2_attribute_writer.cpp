#include "tests/support/os2_attribute_writer.h"

#include "library/little_endian.h"

namespace tessaly::tests {
namespace {

void append16(AttributeBytes& bytes, std::size_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
void appendBytes(AttributeBytes& bytes, const AttributeBytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

AttributeBytes typed(std::uint16_t type, const AttributeBytes& bytes) {
  AttributeBytes value;
  append16(value, type);
  append16(value, bytes.size());
  appendBytes(value, bytes);
  return value;
}

}  // namespace

AttributeBytes attributeList(const std::vector<AttributeSpec>& attributes) {
  AttributeBytes list(4, 0);
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const AttributeSpec& attribute = attributes[i];
    const std::size_t start = list.size();
    list.resize(start + 8, 0);
    list[start + 4] = attribute.flags;
    list[start + 5] = static_cast<std::uint8_t>(attribute.name.size());
    writeLe16(list.data() + start + 6, static_cast<std::uint16_t>(attribute.value.size()));
    list.insert(list.end(), attribute.name.begin(), attribute.name.end());
    list.push_back(0);
    appendBytes(list, attribute.value);
    if (i + 1 == attributes.size()) break;
    while (list.size() % 4 != 0) list.push_back(0);
    writeLe32(list.data() + start, static_cast<std::uint32_t>(list.size() - start));
  }
  writeLe32(list.data(), static_cast<std::uint32_t>(list.size()));
  return list;
}

AttributeBytes iconValue(const AttributeBytes& icon) { return typed(0xFFF9, icon); }

AttributeBytes textValue(const std::string& text) {
  return typed(0xFFFD, AttributeBytes(text.begin(), text.end()));
}

AttributeBytes multiValue(const std::vector<AttributeBytes>& values) {
  AttributeBytes value;
  append16(value, 0xFFDF);
  append16(value, 0);
  append16(value, values.size());
  for (const AttributeBytes& item : values) appendBytes(value, item);
  return value;
}

AttributeBytes singleTypeMultiValue(std::uint16_t type, const std::vector<AttributeBytes>& items) {
  AttributeBytes value;
  append16(value, 0xFFDE);
  append16(value, 0);
  append16(value, items.size());
  append16(value, type);
  for (const AttributeBytes& item : items) {
    append16(value, item.size());
    appendBytes(value, item);
  }
  return value;
}

}  // namespace tessaly::tests
