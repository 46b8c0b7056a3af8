// The reader of icons in ZIP archives made on OS/2: icon files and .ICON attributes of the real
// archive, and archives written here with libzip, whose attribute fields are made by hand.
#include "converter/os2_archive.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/icon_sources.h"
#include "library/little_endian.h"
#include "library/os2_attributes.h"
#include "library/os2_icon.h"
#include "tests/converter/converter_test_support.h"
#include "tests/support/os2_attribute_writer.h"
#include "tests/support/test_files.h"

namespace tessaly::converter {
namespace {

using tessaly::tests::Bytes;
using tests::AttributeBytes;

struct ExpectedIcon {
  const char* path;
  const char* attribute;  // nullptr for an icon file
  std::size_t size;
  std::uint64_t fingerprint;  // taken by a separate reading (Python's zipfile and zlib)
};

TEST(RealArchive, EveryIconFileAndIconAttributeIsReadByteForByte) {
  const Bytes archive = tests::readBytes(tests::realProgramPath("pwicq-os2win.zip"));
  ASSERT_EQ(archive.size(), 697252u);
  const std::vector<ExpectedIcon> expected{
      {"about.~bm", ".ICON", 9522, 0x9255130785525bb0},
      {"add.ico", nullptr, 484, 0x739032d4eed4648a},
      {"blueflower-clean.bmp", ".ICON", 9522, 0x1c47f6b25e490498},
      {"blueflower-clean.~bm", ".ICON", 9522, 0xbaec50e2a83ba071},
      {"blueflower-config.bmp", ".ICON", 9522, 0x6206799ee1749e4c},
      {"blueflower-v2.bmp", ".ICON", 9522, 0x3d0c81afce0882ef},
      {"blueflower3.bmp", ".ICON", 9522, 0xf244c28f6224266e},
      {"cfgwin.ico", nullptr, 484, 0x8687167292daa845},
      {"disabled.bmp", ".ICON", 9522, 0x89563f6487e39d1d},
      {"disabled.gif", ".ICON", 9522, 0x89563f6487e39d1d},
      {"disabled.ptr", nullptr, 466, 0xf3a06192c6097469},
      {"flower-scene.bmp", ".ICON", 9522, 0x8a8e9e8c8a242ceb},
      {"flower-scene.~bm", ".ICON", 9522, 0x8a8e9e8c8a242ceb},
      {"icons.bmp", ".ICON", 9522, 0x6f2965373c839202},
      {"login.bmp", ".ICON", 9522, 0x0900bfd1c0972ebf},
      {"login.~bm", ".ICON", 9522, 0x0900bfd1c0972ebf},
      {"msg.ico", nullptr, 484, 0xfb69318a66e7d3a3},
      {"offline.bmp", ".ICON", 9522, 0x9575aacc731a186e},
      {"offline.gif", ".ICON", 9522, 0x9575aacc731a186e},
      {"offline.ptr", nullptr, 466, 0x2e43cb0d9cb59e5b},
      {"online.bmp", ".ICON", 9522, 0x2c532267ca5f8cb4},
      {"online.gif", ".ICON", 9522, 0x2c532267ca5f8cb4},
      {"online.ptr", nullptr, 466, 0xa5bbb0fbc40fbb00},
      {"pwICQ3.ico", nullptr, 11940, 0xc9bcedbf952c2f7d},
      {"request.ico", nullptr, 484, 0x82b00682bb4eb005},
      {"search.ico", nullptr, 1210, 0x789e5029be8d26ba},
      {"srcicons.bmp", ".ICON", 9522, 0x1f687e265da11870},
      {"url.ico", nullptr, 484, 0x0c8b43de32904214},
  };
  auto icons = readArchiveIcons(archive);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_EQ(icons->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FoundIcon& icon = (*icons)[i];
    const ExpectedIcon& want = expected[i];
    SCOPED_TRACE(std::string(want.path) + " " + (want.attribute ? want.attribute : "file"));
    EXPECT_EQ(icon.place.path, want.path);
    EXPECT_EQ(icon.place.source,
              want.attribute ? IconSourceKind::ArchiveAttribute : IconSourceKind::ArchiveFile);
    EXPECT_EQ(icon.place.attribute, want.attribute ? want.attribute : "");
    EXPECT_FALSE(icon.place.folder);
    ASSERT_EQ(icon.kind, FoundIconKind::Os2Icon) << icon.fault;
    EXPECT_EQ(icon.bytes.size(), want.size);
    EXPECT_EQ(tests::fingerprint(icon.bytes), want.fingerprint);
    EXPECT_TRUE(scanOs2Icon(icon.bytes).sound());
  }
}

// The data of a local 0x0009 field: size, method, CRC, then the list deflated or stored.
Bytes attributeField(const AttributeBytes& list, bool deflated = true) {
  Bytes field(10, 0);
  writeLe32(field.data(), static_cast<std::uint32_t>(list.size()));
  writeLe16(field.data() + 4, deflated ? 8 : 0);
  writeLe32(field.data() + 6,
            static_cast<std::uint32_t>(crc32(0, list.data(), static_cast<uInt>(list.size()))));
  if (!deflated) {
    field.insert(field.end(), list.begin(), list.end());
    return field;
  }
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes packed(deflateBound(&stream, list.size()));
  stream.next_in = const_cast<Bytef*>(list.data());
  stream.avail_in = static_cast<uInt>(list.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  field.insert(field.end(), packed.begin(), packed.end());
  return field;
}

struct EntrySpec {
  std::string name;  // ending in "/" for a folder
  Bytes data;
  Bytes attributeField;  // empty for none
};

// An archive as Info-ZIP writes one on OS/2: the attributes in the local headers only.
Bytes zipArchive(const std::vector<EntrySpec>& entries) {
  tests::ScratchFolder scratch("tessaly-archive");
  const std::string path = (scratch / "made.zip").string();
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const EntrySpec& entry : entries) {
    zip_int64_t index = -1;
    if (entry.name.back() == '/') {
      index = zip_dir_add(archive, entry.name.substr(0, entry.name.size() - 1).c_str(), 0);
    } else {
      zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), source, 0);
    }
    EXPECT_GE(index, 0) << entry.name;
    if (!entry.attributeField.empty()) {
      EXPECT_EQ(zip_file_extra_field_set(archive, static_cast<zip_uint64_t>(index), 0x0009,
                                         ZIP_EXTRA_FIELD_NEW, entry.attributeField.data(),
                                         static_cast<zip_uint16_t>(entry.attributeField.size()),
                                         ZIP_FL_LOCAL),
                0)
          << entry.name;
    }
  }
  EXPECT_EQ(zip_close(archive), 0);
  return tests::readBytes(path);
}

Bytes realIcon(const char* name) { return tests::readBytes(tests::realIconPath(name)); }

TEST(MadeArchives, FoldersStoredListsAndMultiValuedIconsAreAllFound) {
  const Bytes closed = realIcon("sysload/slfld.ico");
  const Bytes open = realIcon("sysload/slfld_o.ico");
  const Bytes cd = realIcon("sysload/cd.ico");
  const Bytes tape = realIcon("sysload/tape.ico");
  const Bytes archive = zipArchive({
      {"Drives/",
       {},
       attributeField(tests::attributeList(
           {{".ICON", tests::iconValue(closed)}, {".ICON1", tests::iconValue(open)}}))},
      {"Drives/readme.txt",
       {'h', 'i'},
       attributeField(tests::attributeList({{".TYPE", tests::textValue("Plain Text")}}), false)},
      {"Drives/cd.ICO", cd,
       attributeField(tests::attributeList(
           {{".ICON", tests::multiValue({tests::iconValue(cd), tests::textValue("x"),
                                         tests::iconValue(tape)})}}))},
      {"tape.exe",
       {'M', 'Z'},
       attributeField(tests::attributeList({{".ICON", tests::iconValue(tape)}}), false)},
  });
  auto icons = readArchiveIcons(archive);
  ASSERT_TRUE(icons) << icons.error();
  struct Expected {
    std::string path;
    IconSourceKind source;
    std::string attribute;
    bool folder;
    std::size_t value;
    Bytes bytes;
  };
  const std::vector<Expected> expected{
      {"Drives/", IconSourceKind::ArchiveAttribute, ".ICON", true, 0, closed},
      {"Drives/", IconSourceKind::ArchiveAttribute, ".ICON1", true, 0, open},
      {"Drives/cd.ICO", IconSourceKind::ArchiveFile, "", false, 0, cd},
      {"Drives/cd.ICO", IconSourceKind::ArchiveAttribute, ".ICON", false, 0, cd},
      {"Drives/cd.ICO", IconSourceKind::ArchiveAttribute, ".ICON", false, 1, tape},
      {"tape.exe", IconSourceKind::ArchiveAttribute, ".ICON", false, 0, tape},
  };
  ASSERT_EQ(icons->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FoundIcon& icon = (*icons)[i];
    SCOPED_TRACE(std::to_string(i) + ": " + expected[i].path);
    EXPECT_EQ(icon.place.path, expected[i].path);
    EXPECT_EQ(icon.place.source, expected[i].source);
    EXPECT_EQ(icon.place.attribute, expected[i].attribute);
    EXPECT_EQ(icon.place.folder, expected[i].folder);
    EXPECT_EQ(icon.place.value, expected[i].value);
    EXPECT_EQ(icon.kind, FoundIconKind::Os2Icon) << icon.fault;
    EXPECT_EQ(icon.bytes, expected[i].bytes);
  }
}

TEST(MadeArchives, DamagedAttributesAndFilesAreReportedBesideTheSoundOnes) {
  const Bytes cd = realIcon("sysload/cd.ico");
  const Bytes goodField = attributeField(tests::attributeList({{".ICON", tests::iconValue(cd)}}));
  Bytes badCrc = goodField;
  badCrc[6] ^= 0xFF;
  Bytes otherMethod = goodField;
  writeLe16(otherMethod.data() + 4, 12);
  Bytes badDeflate = goodField;
  badDeflate.resize(badDeflate.size() - 20);
  Bytes hugeList = goodField;
  writeLe32(hugeList.data(), 0x7FFFFFFF);
  // A sound .ICON, then an attribute (header 8, name 5 and its zero, value 5) whose value length
  // runs past the list.
  AttributeBytes cutList =
      tests::attributeList({{".ICON", tests::iconValue(cd)}, {".TYPE", tests::textValue("x")}});
  const std::size_t lastAttribute = cutList.size() - 19;
  writeLe16(cutList.data() + lastAttribute + 6, 0x4000);
  struct Case {
    const char* name;
    EntrySpec entry;
    std::vector<std::string> faults;  // one per icon reported; empty text for a sound icon
  };
  const std::vector<Case> cases{
      {"CRC check", {"a.exe", {}, badCrc}, {"the attribute list fails its CRC check"}},
      {"packing method",
       {"a.exe", {}, otherMethod},
       {"an attribute list packed by method 12, which is not read"}},
      {"deflated data cut short",
       {"a.exe", {}, badDeflate},
       {"the attribute list does not end where its size says"}},
      {"absurd list size", {"a.exe", {}, hugeList}, {"an attribute list of 2147483647 bytes"}},
      {"list damaged after a sound icon",
       {"a.exe", {}, attributeField(cutList)},
       {"", "the attribute list is damaged: an attribute at byte " + std::to_string(lastAttribute) +
                " is cut short"}},
      {"icon attribute of another type",
       {"a.exe", {}, attributeField(tests::attributeList({{".ICON", tests::textValue("no")}}))},
       {"a value of type 0xFFFD, not an icon"}},
      {"icon file that is none",
       {"b.ico", {'G', 'I', 'F', '8'}, {}},
       {"not an OS/2 icon or pointer file"}},
      {"field too short", {"a.exe", {}, {1, 2, 3}}, {"the OS/2 attribute field is cut short"}},
  };
  for (const Case& c : cases) {
    auto icons = readArchiveIcons(zipArchive({{"first.ico", cd, {}}, c.entry}));
    ASSERT_TRUE(icons) << c.name << ": " << icons.error();
    ASSERT_EQ(icons->size(), 1 + c.faults.size()) << c.name;
    EXPECT_EQ((*icons)[0].bytes, cd) << c.name;
    for (std::size_t i = 0; i < c.faults.size(); ++i) {
      const FoundIcon& icon = (*icons)[1 + i];
      EXPECT_EQ(icon.place.path, c.entry.name) << c.name;
      EXPECT_EQ(icon.fault, c.faults[i]) << c.name;
      EXPECT_EQ(icon.kind, c.faults[i].empty() ? FoundIconKind::Os2Icon : FoundIconKind::Damaged)
          << c.name;
    }
  }
}

TEST(MadeArchives, AnIconFileThatFailsItsCrcCheckIsDamaged) {
  const Bytes cd = realIcon("sysload/cd.ico");
  tests::ScratchFolder scratch("tessaly-archive");
  const std::string path = (scratch / "made.zip").string();
  int error = 0;
  zip_t* writer = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const char* name : {"sound.ico", "flipped.ico"}) {
    const zip_int64_t index =
        zip_file_add(writer, name, zip_source_buffer(writer, cd.data(), cd.size(), 0), 0);
    EXPECT_EQ(zip_set_file_compression(writer, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0),
              0);
  }
  EXPECT_EQ(zip_close(writer), 0);
  Bytes archive = tests::readBytes(path);
  // The second copy of the icon's bytes is the second entry's; one bit of it flipped in transit.
  const auto first = std::search(archive.begin(), archive.end(), cd.begin(), cd.end());
  const auto second = std::search(first + 1, archive.end(), cd.begin(), cd.end());
  ASSERT_NE(second, archive.end());
  second[static_cast<std::ptrdiff_t>(cd.size()) - 100] ^= 0x10;

  auto icons = readArchiveIcons(archive);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_EQ(icons->size(), 2u);
  EXPECT_EQ((*icons)[0].bytes, cd);
  EXPECT_EQ((*icons)[1].place.path, "flipped.ico");
  EXPECT_EQ((*icons)[1].kind, FoundIconKind::Damaged);
  EXPECT_EQ((*icons)[1].fault, "it cannot be unpacked: CRC error");
}

TEST(MadeArchives, DamagedListsAreTheEntrysNotOneAttributes) {
  const Bytes cd = realIcon("sysload/cd.ico");
  Bytes badCrc = attributeField(tests::attributeList({{".TYPE", tests::textValue("x")}}));
  badCrc[6] ^= 0xFF;
  auto icons = readArchiveIcons(zipArchive({{"a.exe", {}, badCrc}}));
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_EQ(icons->size(), 1u);
  EXPECT_EQ((*icons)[0].place.source, IconSourceKind::ArchiveAttribute);
  EXPECT_EQ((*icons)[0].place.attribute, "");
  EXPECT_EQ((*icons)[0].fault, "the attribute list fails its CRC check");
}

TEST(MadeArchives, UnpackingAttributeListsIsBoundedByTheArchivesSize) {
  // Lists of 256 KiB that deflate to a few hundred bytes: a .TYPE padded with zeros.
  AttributeBytes padded = tests::attributeList({{".TYPE", tests::textValue("x")}});
  const std::size_t listSize = std::size_t{256} << 10;
  padded.resize(listSize, 0);
  writeLe32(padded.data(), static_cast<std::uint32_t>(listSize));
  std::vector<EntrySpec> entries;
  for (int i = 0; i < 40; ++i) {
    entries.push_back({"f" + std::to_string(i) + ".exe", {}, attributeField(padded)});
  }
  const Bytes archive = zipArchive(entries);
  auto icons = readArchiveIcons(archive);
  ASSERT_TRUE(icons) << icons.error();
  const std::size_t affordable = iconBytesLimit(archive.size()) / listSize;
  ASSERT_LT(affordable, entries.size());
  ASSERT_EQ(icons->size(), entries.size() - affordable);
  EXPECT_EQ(icons->front().place.path, "f" + std::to_string(affordable) + ".exe");
  for (const FoundIcon& icon : *icons) {
    EXPECT_EQ(icon.fault,
              "unpacking its attribute list would take more than the reader allows for this "
              "archive");
  }
}

// Folders by their name, open icons, further values of an attribute and paths that lead out of
// the directory: extract writes each into it, under a name made safe.
TEST(MadeArchives, EmptyIconValuesByTheThousandAreBoundedByTheArchivesSize) {
  // 16 attributes of 16000 empty icon values each: 256 KiB of list that deflates to a few KiB,
  // and would be a quarter of a million damaged icons.
  const tests::AttributeBytes empty = tests::singleTypeMultiValue(
      kAttributeTypeIcon, std::vector<tests::AttributeBytes>(16000, tests::AttributeBytes{}));
  const std::vector<tests::AttributeSpec> attributes(16, tests::AttributeSpec{".ICON", empty});
  const Bytes archive =
      zipArchive({{"a.exe", {}, attributeField(tests::attributeList(attributes))}});
  auto icons = readArchiveIcons(archive);
  ASSERT_TRUE(icons) << icons.error();
  EXPECT_EQ(icons->size(), iconBytesLimit(archive.size()) / kFoundIconCost + 1);
  EXPECT_EQ(icons->front().fault, "not an OS/2 icon or pointer file");
  EXPECT_EQ(icons->back().fault.rfind("not read, nor the ", 0), 0u) << icons->back().fault;
}

// An archive of one entry whose local header carries the given extra fields, each 0x0009.
Bytes archiveWithFields(const std::vector<Bytes>& fields) {
  tests::ScratchFolder scratch("tessaly-archive");
  const std::string path = (scratch / "made.zip").string();
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  const zip_int64_t index =
      zip_file_add(archive, "a.exe", zip_source_buffer(archive, nullptr, 0, 0), 0);
  EXPECT_EQ(index, 0);
  for (const Bytes& field : fields) {
    EXPECT_EQ(zip_file_extra_field_set(archive, 0, kOs2AttributesExtraField, ZIP_EXTRA_FIELD_NEW,
                                       field.data(), static_cast<zip_uint16_t>(field.size()),
                                       ZIP_FL_LOCAL),
              0);
  }
  EXPECT_EQ(zip_close(archive), 0);
  return tests::readBytes(path);
}

TEST(MadeArchives, DamagedAttributesByTheThousandAreBoundedByTheArchivesSize) {
  // Each damaged icon costs what a sound one does: 20000 .ICON attributes of text deflate to a
  // few KiB, and thousands of fields of three bytes fit in one local header.
  const std::vector<tests::AttributeSpec> texts(20000, {".ICON", tests::textValue("x")});
  const Bytes manyAttributes = archiveWithFields({attributeField(tests::attributeList(texts))});
  const Bytes manyFields = archiveWithFields(std::vector<Bytes>(9000, Bytes{1, 2, 3}));
  for (const Bytes* archive : {&manyAttributes, &manyFields}) {
    auto icons = readArchiveIcons(*archive);
    ASSERT_TRUE(icons) << icons.error();
    ASSERT_EQ(icons->size(), iconBytesLimit(archive->size()) / kFoundIconCost + 1);
    EXPECT_NE(icons->front().fault, "");
    EXPECT_EQ(icons->back().fault,
              "not read, nor the 0 entries after it: the file holds more than the reader allows "
              "for it");
  }
}

TEST(MadeArchives, EntriesSharingOneLocalHeaderAreReadOnlyAsFarAsTheArchiveGoes) {
  // One local header with a .ICON, named by 400 entries of the central directory: libzip keeps
  // each entry's local extra fields, so that a small archive could hold gigabytes of them.
  const Bytes cd = realIcon("sysload/cd.ico");
  Bytes field = attributeField(tests::attributeList({{".ICON", tests::iconValue(cd)}}), false);
  Bytes archive(30, 0);
  const std::string name = "a.exe";
  writeLe32(archive.data(), 0x04034B50);
  writeLe16(archive.data() + 4, 20);
  writeLe16(archive.data() + 26, static_cast<std::uint16_t>(name.size()));
  writeLe16(archive.data() + 28, static_cast<std::uint16_t>(4 + field.size()));
  archive.insert(archive.end(), name.begin(), name.end());
  const Bytes fieldHead{0x09, 0x00, static_cast<std::uint8_t>(field.size()),
                        static_cast<std::uint8_t>(field.size() >> 8)};
  archive.insert(archive.end(), fieldHead.begin(), fieldHead.end());
  archive.insert(archive.end(), field.begin(), field.end());
  const std::size_t directory = archive.size();
  constexpr std::uint16_t kEntries = 400;
  for (int i = 0; i < kEntries; ++i) {
    Bytes entry(46, 0);
    writeLe32(entry.data(), 0x02014B50);
    writeLe16(entry.data() + 4, 20);
    writeLe16(entry.data() + 6, 20);
    writeLe16(entry.data() + 28, static_cast<std::uint16_t>(name.size()));
    entry.insert(entry.end(), name.begin(), name.end());
    archive.insert(archive.end(), entry.begin(), entry.end());
  }
  Bytes end(22, 0);
  writeLe32(end.data(), 0x06054B50);
  writeLe16(end.data() + 8, kEntries);
  writeLe16(end.data() + 10, kEntries);
  writeLe32(end.data() + 12, static_cast<std::uint32_t>(archive.size() - directory));
  writeLe32(end.data() + 16, static_cast<std::uint32_t>(directory));
  archive.insert(archive.end(), end.begin(), end.end());

  auto icons = readArchiveIcons(archive);
  ASSERT_TRUE(icons) << icons.error();
  const std::size_t header = directory;
  const std::size_t affordable = archive.size() / header + 1;
  ASSERT_EQ(icons->size(), affordable + 1);
  for (std::size_t i = 0; i < affordable; ++i) EXPECT_EQ((*icons)[i].bytes, cd) << i;
  EXPECT_EQ(icons->back().fault,
            "not read, nor the " + std::to_string(kEntries - affordable - 1) +
                " entries after it: the file holds more than the reader allows for it");
}

TEST(MadeArchives, ExtractNamesEveryIconAfterItsEntryInsideTheDirectory) {
  const Bytes closed = realIcon("sysload/slfld.ico");
  const Bytes open = realIcon("sysload/slfld_o.ico");
  const Bytes cd = realIcon("sysload/cd.ico");
  const Bytes tape = realIcon("sysload/tape.ico");
  test_support::Scratch scratch;
  test_support::writeBytes(
      scratch / "made.zip",
      zipArchive({
          {"Drives/",
           {},
           attributeField(tests::attributeList(
               {{".ICON", tests::iconValue(closed)}, {".ICON1", tests::iconValue(open)}}))},
          {"Drives/cd.ICO", cd,
           attributeField(tests::attributeList(
               {{".ICON", tests::multiValue({tests::iconValue(cd), tests::iconValue(tape)})}}))},
          {"../up.ico", tape, {}},
          {"a/b/tape.exe",
           {'M', 'Z'},
           attributeField(tests::attributeList({{".ICON", tests::iconValue(tape)}}))},
      }));
  const auto source = openIconSource((scratch / "made.zip").string());
  ASSERT_TRUE(source) << source.error();
  std::vector<std::string> headings;
  for (const IconInput& icon : source->icons) {
    headings.push_back(icon.heading.substr(icon.heading.find(", ") + 2));
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"\"Drives/\", .ICON", "\"Drives/\", .ICON1",
                                                "\"Drives/cd.ICO\"", "\"Drives/cd.ICO\", .ICON",
                                                "\"Drives/cd.ICO\", .ICON, value 2",
                                                "\"../up.ico\"", "\"a/b/tape.exe\", .ICON"}));

  const auto run = test_support::runOs2Icon(scratch, {"extract", "made.zip", "-o", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "made.zip: 7 icons in out\n");
  const std::vector<std::pair<std::string, Bytes>> files{
      {"Drives.ico", closed},    {"Drives-open.ico", open},     {"Drives_cd.ICO", cd},
      {"Drives_cd.ICO.ico", cd}, {"Drives_cd.ICO-2.ico", tape}, {".._up.ico", tape},
      {"a_b_tape.exe.ico", tape}};
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(tests::readBytes(scratch / "out" / name), bytes) << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "out"),
                          std::filesystem::directory_iterator()),
            7);
  EXPECT_FALSE(std::filesystem::exists(scratch / "up.ico"));
}

TEST(MadeArchives, WhatIsNoArchiveSaysSo) {
  const Bytes icon = realIcon("sysload/cd.ico");
  EXPECT_FALSE(isZipArchive(icon));
  auto icons = readArchiveIcons(icon);
  ASSERT_FALSE(icons);
  EXPECT_EQ(icons.error().rfind("not a readable ZIP archive: ", 0), 0u) << icons.error();
  const Bytes archive = zipArchive({{"first.ico", icon, {}}});
  EXPECT_TRUE(isZipArchive(archive));
  EXPECT_FALSE(readArchiveIcons(Bytes(archive.begin(), archive.begin() + 40)));
}

}  // namespace
}  // namespace tessaly::converter
