#include "library/record_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using tests::Bytes;

// The bytes handed over as a stream or a block reader hands them: `block` bytes at a time at
// the most (never fewer than asked for, but at the end), each time in a buffer of its own, so
// that a view the cursor keeps too long shows.
class BytesInBlocks final : public LibraryBytes {
 public:
  BytesInBlocks(const Bytes& file, std::size_t block) : file_(file), block_(block) {}
  std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t want) override {
    if (at >= file_.size()) return {};
    const std::size_t count = std::min(std::max(want, block_), file_.size() - at);
    piece_ = Bytes(file_.begin() + static_cast<std::ptrdiff_t>(at),
                   file_.begin() + static_cast<std::ptrdiff_t>(at + count));
    return piece_;
  }

 private:
  const Bytes& file_;
  std::size_t block_;
  Bytes piece_;
};

Bytes fixedPart(int packedSize, int iconSize, int nameLength) {
  const int fields[] = {0x6963, packedSize, iconSize, 1, nameLength};
  Bytes out;
  for (const int field : fields) {
    out.push_back(static_cast<std::uint8_t>(field & 0xFF));
    out.push_back(static_cast<std::uint8_t>((field >> 8) & 0xFF));
  }
  return out;
}

Bytes record(int packedSize, int iconSize, int nameLength, std::size_t bytesAfterFixed) {
  Bytes r = fixedPart(packedSize, iconSize, nameLength);
  r.resize(r.size() + bytesAfterFixed, 'x');
  return r;
}

// Every length is checked before it is used, whether the cursor has the bytes whole or a few at a
// time; a fault leaves the cursor where the record starts.
TEST(RecordCursor, ChecksEveryLengthBeforeUsingIt) {
  const Bytes disk = {0x63, 0x69, 0x03, 0x00, 0x78, 0x03, 0x01, 0x00, 0x04,
                      0x00, 'D',  'i',  's',  'k',  0xFF, 0x90, 0x40};
  struct Case {
    const char* name;
    Bytes bytes;
    FormatError error;  // None: one record of all the bytes
  };
  const std::vector<Case> cases = {
      {"empty", {}, FormatError::Truncated},
      {"ends inside the fixed part", Bytes(disk.begin(), disk.begin() + 9), FormatError::Truncated},
      {"ends inside the name", Bytes(disk.begin(), disk.begin() + 12), FormatError::Truncated},
      {"ends inside the packed data", Bytes(disk.begin(), disk.end() - 1), FormatError::Truncated},
      {"a whole record", disk, FormatError::None},
      {"empty name, data right after the fixed part", record(3, 10, 0, 3), FormatError::None},
      {"longest name", record(2, 10, 129, 131), FormatError::None},
      {"name of 130", record(2, 10, 130, 132), FormatError::NameTooLong},
      {"negative name length", record(2, 10, -1, 10), FormatError::NameTooLong},
      {"largest packed size", record(28126, 25000, 0, 28126), FormatError::None},
      {"largest record", record(28126, 25000, 129, 28126 + 129), FormatError::None},
      {"packed size above the bound", record(28127, 25000, 0, 28127),
       FormatError::PackedSizeOutOfRange},
      {"negative packed size", record(-2, 10, 0, 0), FormatError::PackedSizeOutOfRange},
      {"smallest icon", record(2, 1, 0, 2), FormatError::None},
      {"icon size 0", record(2, 0, 0, 2), FormatError::IconSizeOutOfRange},
      {"icon size above the maximum", record(2, 25001, 0, 2), FormatError::IconSizeOutOfRange},
      {"negative icon size", record(2, -5, 0, 2), FormatError::IconSizeOutOfRange},
      {"range fault wins over missing bytes", record(2, 10, 300, 0), FormatError::NameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Placed behind a few bytes, so that offsets are not all 0.
    Bytes file(7, 0xEE);
    file.insert(file.end(), c.bytes.begin(), c.bytes.end());
    LibraryBytesInMemory whole(file);
    BytesInBlocks blocks(file, 4);
    LibraryBytes* const sources[] = {&whole, &blocks};
    for (LibraryBytes* bytes : sources) {
      RecordCursor cursor(*bytes, 7);
      const auto read = cursor.next();
      if (c.error != FormatError::None) {
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error) << describe(read.error());
        EXPECT_EQ(cursor.offset(), 7u);
        continue;
      }
      ASSERT_TRUE(read.ok()) << describe(read.error());
      EXPECT_EQ(read->offset, 7u);
      EXPECT_EQ(cursor.offset(), file.size());
      EXPECT_EQ(read->end(), file.size());
      EXPECT_TRUE(cursor.atEnd());
      Bytes again;
      EXPECT_TRUE(read->entry().appendTo(again));
      EXPECT_EQ(again, c.bytes);
    }
  }
}

// The recovery scan finds both pairs wherever the reader's blocks end, also a pair that
// straddles the end of one, and ends at the end of the file when there is none.
TEST(RecordCursor, TheRecoveryScanFindsEveryPairAcrossBlocks) {
  Bytes file(40, 0x00);
  file[5] = 0x63;  // a first byte without its second
  file[9] = 0x63;
  file[10] = 0x69;
  file[22] = 0xFF;
  file[23] = 0x69;
  file[39] = 0x63;  // the last byte: no pair
  for (const std::size_t block : {std::size_t{2}, std::size_t{3}, std::size_t{10}, file.size()}) {
    SCOPED_TRACE(block);
    BytesInBlocks bytes(file, block);
    RecordCursor cursor(bytes, 0);
    std::vector<std::uint64_t> found;
    while (cursor.toNextSignature()) {
      found.push_back(cursor.offset());
      cursor.moveTo(cursor.offset() + 1);
    }
    EXPECT_EQ(found, (std::vector<std::uint64_t>{9, 22}));
    EXPECT_EQ(cursor.offset(), file.size());
  }
}

}  // namespace
}  // namespace tessaly
