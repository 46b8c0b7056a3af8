#include "library/library_additions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library_format.h"
#include "tests/support/test_files.h"
#include "tests/support/test_libraries.h"

namespace tessaly {
namespace {

using tests::Bytes;
using tests::LibraryRecord;

Bytes realIcon(const char* name) { return tests::readBytes(tests::realIconPath(name)); }

TEST(LibraryAdditions, SameNamesAreReplacedInPlaceAndEverythingElseStaysByteForByte) {
  const Bytes disk = realIcon("sysload/floppy.ico");
  const Bytes cd = realIcon("sysload/cd.ico");
  const Bytes tape = realIcon("sysload/tape.ico");
  Bytes existing = tests::libraryBytes(
      "Drives", {{"Floppy", disk}, {"cd", disk, true}, {"CD", disk}, {"Other", disk}});
  existing[LibraryHeader::kLibraryNameOffset + 20] = 'k';  // kept behind the name's terminator
  const std::vector<NewLibraryIcon> icons{{"cd", cd}, {"tape", tape}, {"cd", tape}};
  auto added = addIconsToLibrary(existing, "unused", icons);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->additions,
            (std::vector<IconAddition>{IconAddition::Replaced, IconAddition::Added,
                                       IconAddition::Added}));
  const tests::LibraryView view = tests::viewLibrary(added->file);
  EXPECT_EQ(view.libraryName, "Drives");
  EXPECT_EQ(view.recordCount, 6);
  ASSERT_EQ(view.records.size(), 6u);
  // The deleted "cd" is passed over; the live "CD" takes the new icon and the new name.
  EXPECT_EQ(tests::liveNames(view),
            (std::vector<std::string>{"Floppy", "cd", "Other", "tape", "cd"}));
  EXPECT_EQ(view.records[2].icon, cd);
  EXPECT_EQ(view.records[4].icon, tape);
  EXPECT_EQ(view.records[5].icon, tape);
  // The header but its record count, and the records before the replaced one, are the old bytes.
  EXPECT_EQ(Bytes(added->file.begin() + LibraryHeader::kRecordCountOffset + 2,
                  added->file.begin() + static_cast<std::ptrdiff_t>(view.records[2].offset)),
            Bytes(existing.begin() + LibraryHeader::kRecordCountOffset + 2,
                  existing.begin() + static_cast<std::ptrdiff_t>(view.records[2].offset)));
}

TEST(LibraryAdditions, ANewLibraryTakesItsNameAndNamesAreCutToTheFormatsLimit) {
  const Bytes cd = realIcon("sysload/cd.ico");
  const std::vector<NewLibraryIcon> icons{{std::string(200, 'n'), cd}};
  auto added = addIconsToLibrary({}, "icons", icons);
  ASSERT_TRUE(added) << added.error();
  const tests::LibraryView view = tests::viewLibrary(added->file);
  EXPECT_EQ(view.libraryName, "icons");
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0].name, std::string(kMaxNameLength, 'n'));
  EXPECT_EQ(view.records[0].icon, cd);
}

TEST(LibraryAdditions, IconsThatCannotBeStoredAreRefusedOneByOne) {
  const Bytes cd = realIcon("sysload/cd.ico");
  Bytes large = cd;
  large.resize(MaxIconSize + 1, 0);
  // A full library: its record count is at the format's limit.
  std::vector<LibraryRecord> many(kMaxLibraryRecords, LibraryRecord{"x", {1}});
  many[0].name = "cd";
  const Bytes full = tests::libraryBytes("Full", many);
  const std::vector<NewLibraryIcon> icons{{"big", large}, {"empty", {}}, {"new", cd}, {"CD", cd}};
  auto added = addIconsToLibrary(full, "unused", icons);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->additions,
            (std::vector<IconAddition>{IconAddition::TooLarge, IconAddition::NotPackable,
                                       IconAddition::LibraryFull, IconAddition::Replaced}));
  EXPECT_EQ(tests::viewLibrary(added->file).recordCount, static_cast<int>(kMaxLibraryRecords));
}

TEST(LibraryAdditions, WhatIsNoSoundLibraryIsLeftAlone) {
  const Bytes cd = realIcon("sysload/cd.ico");
  const std::vector<NewLibraryIcon> icons{{"cd", cd}};
  Bytes trailing = tests::libraryBytes("L", {{"a", cd}});
  trailing.push_back(0);
  const std::size_t end = LibraryHeader::kSize + tests::recordBytes({"a", cd}).size();
  struct Case {
    const char* name;
    Bytes file;
    std::string error;
  };
  const std::vector<Case> cases{
      {"an icon file", cd, "not a library"},
      {"a record missing", tests::libraryBytes("L", {{"a", cd}}, 2),
       "a damaged library (at byte " + std::to_string(end) +
           ": file ends inside a header or record)"},
      {"bytes after the records", trailing, "a damaged library (1 bytes after its last record)"},
  };
  for (const Case& c : cases) {
    auto added = addIconsToLibrary(c.file, "unused", icons);
    ASSERT_FALSE(added) << c.name;
    EXPECT_EQ(added.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace tessaly
