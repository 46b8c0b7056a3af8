#include "library/os2_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/little_endian.h"
#include "tests/support/os2_attribute_writer.h"
#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using tests::AttributeBytes;
using tests::AttributeSpec;
using tests::textBytes;

AttributeBytes bytesOf(std::span<const std::uint8_t> span) {
  return AttributeBytes(span.begin(), span.end());
}

TEST(Os2AttributeLists, EveryAttributeIsReadWithItsNameFlagsAndValue) {
  const AttributeBytes list =
      tests::attributeList({{".TYPE", tests::textValue("Plain Text")},
                            {".ICON", tests::iconValue(textBytes("BA-icon")), 0x80},
                            {"X", {}}});
  const Os2AttributeList read = readOs2AttributeList(list);
  EXPECT_EQ(read.fault, "");
  ASSERT_EQ(read.attributes.size(), 3u);
  EXPECT_EQ(read.attributes[0].name, ".TYPE");
  EXPECT_EQ(bytesOf(read.attributes[0].value), tests::textValue("Plain Text"));
  EXPECT_EQ(read.attributes[1].name, ".ICON");
  EXPECT_EQ(read.attributes[1].flags, 0x80);
  EXPECT_EQ(bytesOf(read.attributes[1].value), tests::iconValue(textBytes("BA-icon")));
  EXPECT_EQ(read.attributes[2].name, "X");
  EXPECT_TRUE(read.attributes[2].value.empty());
}

TEST(Os2AttributeLists, DamageKeepsTheAttributesBeforeIt) {
  const AttributeBytes sound = tests::attributeList(
      {{".TYPE", tests::textValue("Bitmap")}, {".ICON", tests::iconValue(textBytes("BA"))}});
  struct Case {
    const char* name;
    AttributeBytes list;
    std::size_t kept;
    std::string fault;
  };
  AttributeBytes longerValue = sound;
  writeLe16(longerValue.data() + 28 + 6, 200);  // the second attribute's value length
  AttributeBytes backwards = sound;
  writeLe32(backwards.data() + 4, 4);  // the next attribute inside the first one
  AttributeBytes listTooLong = sound;
  writeLe32(listTooLong.data(), static_cast<std::uint32_t>(sound.size() + 1));
  AttributeBytes cutHeader = sound;
  cutHeader.resize(28 + 5);
  writeLe32(cutHeader.data(), static_cast<std::uint32_t>(cutHeader.size()));
  const std::vector<Case> cases{
      {"value longer than the list", longerValue, 1, "an attribute at byte 28 is cut short"},
      {"next offset inside the attribute", backwards, 1, "the attribute after byte 4 overlaps it"},
      {"length beyond the bytes", listTooLong, 0,
       "the attribute list's length 49 does not fit its 48 bytes"},
      {"attribute header cut short", cutHeader, 1, "an attribute at byte 28 is cut short"},
      {"no length at all", {1, 0}, 0, "the attribute list is cut short"},
  };
  ASSERT_EQ(sound.size(), 48u);
  for (const Case& c : cases) {
    const Os2AttributeList read = readOs2AttributeList(c.list);
    EXPECT_EQ(read.attributes.size(), c.kept) << c.name;
    EXPECT_EQ(read.fault, c.fault) << c.name;
  }
}

TEST(Os2AttributeValues, IconsComeFromIconValuesAndFromMultiValuedOnes) {
  const AttributeBytes a = textBytes("BA first"), b = textBytes("CI second");
  struct Case {
    const char* name;
    AttributeBytes value;
    std::vector<AttributeBytes> icons;
  };
  const std::vector<Case> cases{
      {"icon", tests::iconValue(a), {a}},
      {"multi-valued, mixed types",
       tests::multiValue({tests::textValue("x"), tests::iconValue(a), tests::iconValue(b)}),
       {a, b}},
      {"multi-valued without icons", tests::multiValue({tests::textValue("x")}), {}},
      {"multi-valued of one type", tests::singleTypeMultiValue(0xFFF9, {a, b}), {a, b}},
      {"multi-valued of text", tests::singleTypeMultiValue(0xFFFD, {a}), {}},
  };
  for (const Case& c : cases) {
    auto icons = attributeIcons(c.value);
    ASSERT_TRUE(icons) << c.name << ": " << icons.error();
    ASSERT_EQ(icons->size(), c.icons.size()) << c.name;
    for (std::size_t i = 0; i < c.icons.size(); ++i)
      EXPECT_EQ(bytesOf((*icons)[i]), c.icons[i]) << c.name;
  }
}

TEST(Os2AttributeValues, DamagedOrForeignValuesSayWhy) {
  AttributeBytes longIcon = tests::iconValue(textBytes("BA"));
  writeLe16(longIcon.data() + 2, 3);
  AttributeBytes moreItems = tests::multiValue({tests::iconValue(textBytes("BA"))});
  writeLe16(moreItems.data() + 4, 2);
  struct Case {
    const char* name;
    AttributeBytes value;
    std::string error;
  };
  const std::vector<Case> cases{
      {"icon length beyond the value", longIcon, "the value is cut short"},
      {"more values counted than there are", moreItems, "the value is cut short"},
      {"no type", {0xF9}, "the value is cut short"},
      {"multi-valued header cut short", {0xDF, 0xFF, 0, 0}, "the value is cut short"},
      // What a stray byte before the type makes of an icon value.
      {"another type", {0x6D, 0xF9, 0xFF, 0xD0}, "a value of type 0xF96D, not an icon"},
  };
  for (const Case& c : cases) {
    auto icons = attributeIcons(c.value);
    ASSERT_FALSE(icons) << c.name;
    EXPECT_EQ(icons.error(), c.error) << c.name;
  }
}

TEST(Os2AttributeFields, TheLocalFieldGivesSizeMethodCrcAndThePackedList) {
  const AttributeBytes data{0x10, 0x27, 0, 0, 8, 0, 0x78, 0x56, 0x34, 0x12, 'p', 'k'};
  auto field = readOs2AttributeField(data);
  ASSERT_TRUE(field) << field.error();
  EXPECT_EQ(field->listSize, 10000u);
  EXPECT_EQ(field->method, 8);
  EXPECT_EQ(field->crc, 0x12345678u);
  EXPECT_EQ(bytesOf(field->packed), textBytes("pk"));
  // The central header's form (the size alone) is no local field.
  EXPECT_FALSE(readOs2AttributeField(AttributeBytes{0x10, 0x27, 0, 0}));
}

}  // namespace
}  // namespace tessaly
