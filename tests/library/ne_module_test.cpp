#include "library/ne_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/little_endian.h"
#include "library/module_icons.h"
#include "tests/support/os2_module_writer.h"
#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using tests::Bytes;
using tests::NeModuleSpec;

// A Windows cursor resource as Windows resource compilers store it: the hot spot, then a
// 40-byte bitmap information header (32 by 64: colour and mask together), two colours and bits.
Bytes windowsCursor() {
  Bytes cursor(4 + 40 + 8 + 2 * 32 * 4, 0);
  writeLe16(cursor.data(), 5);
  writeLe16(cursor.data() + 2, 7);
  writeLe32(cursor.data() + 4, 40);
  writeLe32(cursor.data() + 8, 32);
  writeLe32(cursor.data() + 12, 64);
  writeLe16(cursor.data() + 16, 1);
  writeLe16(cursor.data() + 18, 1);
  return cursor;
}

NeModuleSpec program(const Bytes& folder, const Bytes& disk) {
  NeModuleSpec spec;
  spec.codeSegments = 2;
  spec.resources = {{1, 1, folder},
                    {2, 10, Bytes(30, 'b')},  // a bitmap: not type 1
                    {1, 2, windowsCursor()},
                    {1, 300, disk},
                    {1, 301, Bytes(40, 'x')}};
  return spec;
}

TEST(NeModules, TheIconsOfA16BitProgramComeFromItsResourceSegments) {
  const Bytes folder = tests::readBytes(tests::realIconPath("fm2/compare.ico"));
  const Bytes disk = tests::readBytes(tests::realIconPath("sysload/floppy.ico"));
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(disk.empty());
  for (const std::uint16_t shift : {0, 4, 9}) {
    NeModuleSpec spec = program(folder, disk);
    spec.alignmentShift = shift;
    auto icons = readModuleIcons(tests::writeNeModule(spec));
    ASSERT_TRUE(icons) << icons.error();
    ASSERT_EQ(icons->size(), 4u) << "shift " << shift;
    struct Expected {
      std::uint16_t id;
      FoundIconKind kind;
      Bytes bytes;
    };
    const std::vector<Expected> expected{{1, FoundIconKind::Os2Icon, folder},
                                         {2, FoundIconKind::WindowsCursor, windowsCursor()},
                                         {300, FoundIconKind::Os2Icon, disk},
                                         {301, FoundIconKind::Damaged, Bytes(40, 'x')}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ((*icons)[i].place.resourceType, 1);
      EXPECT_EQ((*icons)[i].place.resourceId, expected[i].id);
      EXPECT_EQ((*icons)[i].kind, expected[i].kind) << (*icons)[i].fault;
      EXPECT_EQ((*icons)[i].bytes, expected[i].bytes) << "resource " << expected[i].id;
    }
    EXPECT_EQ((*icons)[3].fault, "not an OS/2 icon or pointer file");
  }
}

TEST(NeModules, TheFirstProgramIconSkipsCursorsAndDamage) {
  const Bytes disk = tests::readBytes(tests::realIconPath("sysload/floppy.ico"));
  NeModuleSpec spec;
  spec.resources = {{1, 4, windowsCursor()}, {1, 5, Bytes(9, 0)}, {1, 6, disk}, {1, 7, disk}};
  auto icons = readModuleIcons(tests::writeNeModule(spec));
  ASSERT_TRUE(icons) << icons.error();
  const FoundIcon* first = firstProgramIcon(*icons);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->place.resourceId, 6);
  spec.resources.resize(2);
  icons = readModuleIcons(tests::writeNeModule(spec));
  ASSERT_TRUE(icons);
  EXPECT_EQ(firstProgramIcon(*icons), nullptr);
}

TEST(NeModules, ASegmentOutsideTheFileSpoilsOnlyItsResource) {
  const Bytes disk = tests::readBytes(tests::realIconPath("sysload/floppy.ico"));
  NeModuleSpec spec;
  spec.codeSegments = 1;
  spec.resources = {{1, 1, disk}, {1, 2, disk}, {1, 3, disk}};
  Bytes file = tests::writeNeModule(spec);
  // Segment 3 (resource 2): its data beyond the end; segment 4 (resource 3): no data at all.
  writeLe16(file.data() + tests::kNeSegmentTableOffset + 2 * 8, 0xFFFF);
  writeLe16(file.data() + tests::kNeSegmentTableOffset + 3 * 8, 0);
  auto icons = readModuleIcons(file);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_EQ(icons->size(), 3u);
  EXPECT_EQ((*icons)[0].bytes, disk);
  EXPECT_EQ((*icons)[1].fault, "segment 3 lies outside the file");
  EXPECT_EQ((*icons)[2].fault, "segment 4 has no data in the file");
}

TEST(NeModules, SegmentsNamedOverAndOverAreRefusedBeyondTheFilesShareOfMemory) {
  NeModuleSpec spec;
  spec.codeSegments = 1;
  spec.resources.push_back({1, 1, Bytes(60000, 'i')});
  for (std::uint16_t id = 2; id <= 300; ++id) spec.resources.push_back({1, id, Bytes(1, 's')});
  Bytes file = tests::writeNeModule(spec);
  // Every resource segment names the first one's 60000 bytes.
  const std::uint8_t* first = file.data() + tests::kNeSegmentTableOffset + 8;
  for (std::size_t segment = 2; segment < 301; ++segment) {
    std::copy(first, first + 4, file.data() + tests::kNeSegmentTableOffset + 8 * segment);
  }
  auto icons = readModuleIcons(file);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_LT(icons->size(), 300u);
  // Each costs its bytes and kFoundIconCost: those within the limit are read, the next refused,
  // and one icon stands for the rest.
  const std::size_t read = iconBytesLimit(file.size()) / (60000 + kFoundIconCost);
  for (std::size_t i = 0; i < read; ++i) EXPECT_EQ((*icons)[i].bytes.size(), 60000u) << i;
  EXPECT_EQ((*icons)[read].fault, "its 60000 bytes are more than the reader allows for this file");
  EXPECT_EQ(icons->back().fault, "not read, nor the " + std::to_string(300 - icons->size()) +
                                     " type-1 resources after it: the file holds more than the "
                                     "reader allows for it");
}

TEST(NeModules, ModulesForOtherSystemsAndDamagedTablesGiveNoIcons) {
  const Bytes disk = tests::readBytes(tests::realIconPath("sysload/floppy.ico"));
  struct Case {
    const char* name;
    std::size_t field;  // from the NE header
    std::uint16_t value;
    std::string error;
  };
  const std::vector<Case> cases{
      {"Windows program", 0x36, 2, "a 16-bit module for another system (target 2)"},
      {"more resources than segments", 0x34, 9, "9 resources but only 3 segments"},
      {"resource table far away", 0x24, 0xFFF0, "the resource table lies outside the file"},
      {"segment table far away", 0x22, 0xFFF0, "the segment table lies outside the file"},
      {"absurd alignment", 0x32, 40, "an alignment shift of 40"},
  };
  NeModuleSpec spec;
  spec.resources = {{1, 1, disk}, {1, 2, disk}};
  for (const Case& c : cases) {
    Bytes file = tests::writeNeModule(spec);
    writeLe16(file.data() + tests::kNeHeaderOffset + c.field, c.value);
    if (c.field == 0x36) file[tests::kNeHeaderOffset + 0x37] = 0;
    auto icons = readModuleIcons(file);
    ASSERT_FALSE(icons) << c.name;
    EXPECT_EQ(icons.error(), c.error) << c.name;
  }
  const Bytes file = tests::writeNeModule(spec);
  EXPECT_FALSE(readModuleIcons(Bytes(file.begin(), file.begin() + 0x60)));
}

}  // namespace
}  // namespace tessaly
