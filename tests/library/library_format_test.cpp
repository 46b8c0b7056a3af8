#include "library/library_format.h"
#include "library/record_cursor.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tessaly {
namespace {

using tessaly::tests::Bytes;

Bytes hexBytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A record of the entry "Disk": iconSize 888, three packed bytes.
const Bytes kDiskRecord = hexBytes({0x63, 0x69, 0x03, 0x00, 0x78, 0x03, 0x01, 0x00, 0x04, 0x00, 'D',
                                    'i', 's', 'k', 0xFF, 0x90, 0x40});

TEST(LibraryHeader, IsWrittenFieldByFieldLittleEndian) {
  LibraryHeader header;
  header.recordCount = 0x0102;
  header.reserved = 0x0A0B0C0D;
  header.setName("mylib");
  const auto bytes = header.toBytes();
  ASSERT_EQ(bytes.size(), 140u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16),
            hexBytes({'L', 'I', 0x00, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x02, 0x01, 'm', 'y', 'l', 'i',
                      'b', 0x00}));
  EXPECT_TRUE(std::all_of(bytes.begin() + 16, bytes.end(), [](auto b) { return b == 0; }));

  const auto parsed = LibraryHeader::parse(bytes);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->toBytes(), bytes);
  EXPECT_EQ(parsed->name(), "mylib");
  EXPECT_TRUE(parsed->hasLibrarySignature());
  EXPECT_TRUE(startsWithLibrarySignature(bytes));
}

TEST(LibraryHeader, KeepsTheBytesAfterTheNameTerminator) {
  Bytes bytes(140, 0x5A);
  bytes[0] = 0x4C;
  bytes[1] = 0x49;
  auto header = LibraryHeader::parse(bytes).value();
  EXPECT_EQ(header.name().size(), 130u);  // no terminator anywhere: the whole field

  header.setName("Icons");
  const auto written = header.toBytes();
  EXPECT_EQ(asString(Bytes(written.begin() + 10, written.begin() + 16)), std::string("Icons\0", 6));
  EXPECT_TRUE(std::all_of(written.begin() + 16, written.end(), [](auto b) { return b == 0x5A; }));
  EXPECT_EQ(header.name(), "Icons");

  header.setName(std::string(200, 'n'));
  EXPECT_EQ(header.name(), std::string(129, 'n'));
}

TEST(LibraryHeader, ReportsAShortHeaderAndLeavesTheSignatureToTheCaller) {
  LibraryHeader good;
  auto bytes = good.toBytes();
  EXPECT_EQ(LibraryHeader::parse(std::span(bytes).first(139)).error(), FormatError::Truncated);

  bytes[0] = 'X';
  const auto parsed = LibraryHeader::parse(bytes);
  ASSERT_TRUE(parsed.ok());
  EXPECT_FALSE(parsed->hasLibrarySignature());
  EXPECT_FALSE(startsWithLibrarySignature(bytes));

  EXPECT_EQ(LibraryHeader::parse(std::span(bytes).first(100)).error(), FormatError::Truncated);

  Bytes written;
  good.appendTo(written);
  const auto again = LibraryHeader::parse(written);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->toBytes(), good.toBytes());
  EXPECT_TRUE(startsWithLibrarySignature(std::span(written).first(2)));
  EXPECT_FALSE(startsWithLibrarySignature(std::span(written).first(1)));
}

// The record at the start of `bytes`, as the record cursor reads it.
Result<RecordView, FormatError> recordAtStart(std::span<const std::uint8_t> bytes) {
  LibraryBytesInMemory memory(bytes);
  RecordCursor cursor(memory, 0);
  return cursor.next();
}

TEST(IconEntry, RecordRoundTripsByteForByte) {
  const auto parsed = recordAtStart(kDiskRecord);
  ASSERT_TRUE(parsed.ok()) << describe(parsed.error());
  EXPECT_EQ(parsed->end(), kDiskRecord.size());
  const IconEntry entry = parsed->entry();
  EXPECT_TRUE(entry.isLive());
  EXPECT_EQ(entry.iconSize, 888);
  EXPECT_EQ(entry.coding, 1);
  EXPECT_EQ(entry.name, "Disk");
  EXPECT_EQ(entry.packedData, hexBytes({0xFF, 0x90, 0x40}));
  EXPECT_EQ(entry.recordSize(), kDiskRecord.size());

  Bytes written;
  EXPECT_TRUE(entry.appendTo(written));
  EXPECT_EQ(written, kDiskRecord);

  Bytes followed = kDiskRecord;
  for (const char c : std::string("trailing")) followed.push_back(static_cast<std::uint8_t>(c));
  const auto read = recordAtStart(followed);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->name, "Disk");
  EXPECT_EQ(read->entry().packedData, entry.packedData);
  EXPECT_EQ(read->end(), kDiskRecord.size());
}

TEST(IconEntry, WritersRefuseRecordsThatReadersWouldRefuse) {
  struct Case {
    const char* name;
    IconEntry entry;
    FormatError error;
  };
  IconEntry sound;
  sound.iconSize = 5;
  sound.name = "ok";
  sound.packedData = {1, 2};
  auto changed = [&](auto change) {
    IconEntry e = sound;
    change(e);
    return e;
  };
  const std::vector<Case> cases = {
      {"sound", sound, FormatError::None},
      {"name of 130", changed([](IconEntry& e) { e.name.assign(130, 'n'); }),
       FormatError::NameTooLong},
      {"name wrapping the 16-bit field",
       changed([](IconEntry& e) { e.name.assign(65536 + 3, 'n'); }), FormatError::NameTooLong},
      {"packed data above the bound", changed([](IconEntry& e) { e.packedData.assign(28127, 0); }),
       FormatError::PackedSizeOutOfRange},
      {"icon size 0", changed([](IconEntry& e) { e.iconSize = 0; }),
       FormatError::IconSizeOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out = {0xEE};
    const auto appended = c.entry.appendTo(out);
    if (c.error == FormatError::None) {
      EXPECT_TRUE(appended);
      EXPECT_EQ(out.size(), 1 + c.entry.recordSize());
    } else {
      ASSERT_FALSE(appended);
      EXPECT_EQ(appended.error(), c.error);
      EXPECT_EQ(out, Bytes{0xEE});
    }
  }
}

// A library file of the entries, with its record count.
Bytes libraryFile(const std::string& name, const std::vector<IconEntry>& entries) {
  LibraryHeader header;
  header.recordCount = static_cast<std::int16_t>(entries.size());
  header.setName(name);
  Bytes file;
  header.appendTo(file);
  for (const IconEntry& entry : entries) EXPECT_TRUE(entry.appendTo(file));
  return file;
}

// The entry "A": the one-byte icon "A" in its two packed bytes.
IconEntry entryA() {
  IconEntry entry;
  entry.iconSize = 1;
  entry.name = "A";
  entry.packedData = {0x20, 0x80};
  return entry;
}

// A library read the way the shell side reads it: records back to back up to the end of the
// bytes, each one found from the lengths of the one before.
TEST(LibraryFile, RecordsFollowEachOtherWithoutGaps) {
  const IconEntry live = entryA();
  IconEntry deleted = live;
  deleted.signature = DeletedEntrySignature;
  deleted.name = "";
  IconEntry second = live;
  second.name = "Second";
  Bytes file = libraryFile("three", {live, deleted, second});

  const auto parsedHeader = LibraryHeader::parse(file);
  ASSERT_TRUE(parsedHeader.ok());
  EXPECT_EQ(parsedHeader->recordCount, 3);

  std::vector<std::string> liveNames;
  std::vector<std::uint64_t> offsets;
  LibraryBytesInMemory memory(file);
  RecordCursor cursor(memory);
  while (!cursor.atEnd()) {
    const auto record = cursor.next();
    ASSERT_TRUE(record.ok());
    offsets.push_back(record->offset);
    if (record->isLive()) liveNames.emplace_back(record->name);
  }
  EXPECT_EQ(cursor.offset(), file.size());
  EXPECT_EQ(liveNames, (std::vector<std::string>{"A", "Second"}));
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{140, 153, 165}));

  // Deleting in place is one byte, and the record keeps its length.
  file[offsets[2]] = kDeletedMarkByte;
  cursor.moveTo(offsets[2]);
  const auto deletedNow = cursor.next();
  ASSERT_TRUE(deletedNow.ok());
  EXPECT_TRUE(deletedNow->isDeleted());
  EXPECT_EQ(cursor.offset(), file.size());
}

TEST(LibraryFile, AWholeLibraryIsReadRecordByRecordWithWhereEachLies) {
  const IconEntry live = entryA();
  IconEntry deleted = live;
  deleted.signature = DeletedEntrySignature;
  deleted.name = "Gone";
  const Bytes file = libraryFile("two", {live, deleted});

  const LibraryContents contents = readLibraryContents(file);
  ASSERT_TRUE(contents.ok()) << describe(contents.error);
  EXPECT_EQ(contents.header.name(), "two");
  ASSERT_EQ(contents.records.size(), 2u);
  EXPECT_EQ(contents.records[0].offset, 140u);
  EXPECT_EQ(contents.records[0].name, "A");
  EXPECT_TRUE(contents.records[0].isLive());
  EXPECT_EQ(Bytes(contents.records[0].packedData.begin(), contents.records[0].packedData.end()),
            live.packedData);
  EXPECT_EQ(contents.records[1].offset, 153u);
  EXPECT_TRUE(contents.records[1].isDeleted());
  EXPECT_EQ(contents.trailingBytes, 0u);

  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    FormatError error;
    std::size_t offset;
    std::size_t records;
  };
  const Case cases[] = {
      {"no signature", [](Bytes& b) { b[0] = 'X'; }, FormatError::NotALibrary, 0, 0},
      {"a short header", [](Bytes& b) { b.resize(100); }, FormatError::Truncated, 0, 0},
      {"a negative count", [](Bytes& b) { b[9] = 0x80; }, FormatError::BadRecordCount, 8, 0},
      {"the second record cut", [](Bytes& b) { b.pop_back(); }, FormatError::Truncated, 153, 1},
      {"a count beyond the records", [](Bytes& b) { b[8] = 3; }, FormatError::Truncated, 169, 2},
      {"a name too long", [](Bytes& b) { b[140 + 8] = 200; }, FormatError::NameTooLong, 140, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = file;
    c.damage(damaged);
    const LibraryContents read = readLibraryContents(damaged);
    EXPECT_EQ(read.error, c.error) << describe(read.error);
    EXPECT_EQ(read.errorOffset, c.offset);
    EXPECT_EQ(read.records.size(), c.records);
  }
  Bytes longer = file;
  longer.push_back(0);
  EXPECT_EQ(readLibraryContents(longer).trailingBytes, 1u);
}

TEST(LibraryFile, RecoveryScanFindsBothSignaturePairs) {
  const Bytes bytes = hexBytes({0x00, 0x63, 0x00, 0x69, 0x63, 0x69, 0x01, 0xFF, 0x69, 0xFF});
  struct Case {
    std::size_t from;
    std::size_t found;
  };
  for (const Case c :
       {Case{0, 4}, Case{4, 4}, Case{5, 7}, Case{8, 10}, Case{10, 10}, Case{99, 10}}) {
    EXPECT_EQ(findEntrySignature(bytes, c.from), c.found) << "from " << c.from;
  }
  EXPECT_EQ(findEntrySignature({}, 0), 0u);
}

}  // namespace
}  // namespace tessaly
