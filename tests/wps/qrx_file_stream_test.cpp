// The module's binary file layer on real files: modes, read-ahead against the logical position,
// seeking, the end of the file, and the null stream.
#include "tests/wps/qrx_core_support.h"
#include "wps/file_stream.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace qrxcore;
using qrx::FileStream;

// The i / 251 term breaks the 256-byte cycle of i * 7, so data read from a wrong buffer block
// shows up. Bytes 0 and 2048 would both be 0 without it; with it byte 2048 is 8, since 2048 / 251
// is 8.
Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// One open attempt and what must follow from it. An empty sizeAfterOpen means that no file may
// exist afterwards, so a failed open must not leave one behind.
struct ModeCase {
  const char* mode;
  bool filePresent;
  bool opens;
  bool reads;                                // the first byte of the file can be read
  bool writes;                               // a byte can be written at the start
  std::optional<std::size_t> sizeAfterOpen;  // the file's size right after the open
};

TEST(QrxFileStream, EachModeOpensReadsWritesAndCreatesAsItShould) {
  const ModeCase cases[] = {
      {"rb", false, false, false, false, std::nullopt},
      {"r+b", false, false, false, false, std::nullopt},
      {"wb", false, true, false, true, 0},
      {"rb", true, true, true, false, 8},
      {"r", true, true, true, false, 8},
      {"r+b", true, true, true, true, 8},
      {"r+", true, true, true, true, 8},
      {"wb", true, true, false, true, 0},
      {"w", true, true, false, true, 0},
      {"a", true, false, false, false, 8},
      {"rw", true, false, false, false, 8},
      {"rbb", true, false, false, false, 8},
      {"", true, false, false, false, 8},
      {nullptr, true, false, false, false, 8},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string("mode ") + (c.mode ? c.mode : "(null)") +
                 (c.filePresent ? " on a file" : " on no file"));
    TestDirectory dir;
    const fs::path path = dir / "file.bin";
    if (c.filePresent) writeFile(path, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    FileStream* stream = qrx::streamOpen(path.c_str(), c.mode);
    // Stops the test on a mismatch, because the steps below use the stream according to what the
    // table says.
    ASSERT_EQ(stream != nullptr, c.opens);
    if (c.sizeAfterOpen) {
      ASSERT_TRUE(fs::exists(path));
      EXPECT_EQ(fs::file_size(path), *c.sizeAfterOpen);
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
    // For a refused mode the size check above was the whole test: the file must still have its 8
    // bytes.
    if (stream == nullptr) continue;
    // In a write-only mode the read must not give 'A'. The file was emptied by the open as well,
    // so there is nothing to find.
    EXPECT_EQ(qrx::streamGetByte(stream) == 'A', c.reads);
    // The read above may have moved the position and filled the read-ahead. Going back to 0 makes
    // the write land on the first byte, which is the one checked after the close.
    qrx::streamSeek(stream, 0, 0);
    const char z = 'z';
    EXPECT_EQ(qrx::streamWrite(&z, 1, 1, stream), c.writes ? 1u : 0u);
    EXPECT_EQ(qrx::streamClose(stream), 0);
    if (c.writes) {
      EXPECT_EQ(readFile(path).at(0), 'z');
    }
  }
}

TEST(QrxFileStream, WriteModeLeavesExactlyWhatWasWritten) {
  TestDirectory dir;
  const fs::path path = dir / "long.bin";
  writeFile(path, pattern(5000));
  FileStream* stream = qrx::streamOpen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  const Bytes fresh = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The result counts items, not bytes: two items of 5 bytes give 2. The file held 5000 bytes
  // before, so any old byte left behind the ten new ones would fail the comparison.
  EXPECT_EQ(qrx::streamWrite(fresh.data(), 5, 2, stream), 2u);
  qrx::streamClose(stream);
  EXPECT_EQ(readFile(path), fresh);
}

TEST(QrxFileStream, ReadsWholeItemsAcrossTheReadAheadAndTellsTheLogicalPosition) {
  TestDirectory dir;
  const fs::path path = dir / "data.bin";
  const Bytes bytes = pattern(5000);
  writeFile(path, bytes);
  FileStream* stream = qrx::streamOpen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);

  // One byte taken: the read-ahead holds more, the position is still 1.
  EXPECT_EQ(qrx::streamGetByte(stream), bytes[0]);
  EXPECT_EQ(qrx::streamTell(stream), 1);

  // 3-byte items over the buffer boundary; the 2 bytes at the end are no whole item.
  Bytes items(3 * 2000);
  // After the first byte 4999 remain, which is 1666 whole items of 3 bytes and one byte over. The
  // odd byte is not counted in the result, but it is still copied and moves the position to 5000,
  // as the next two checks show.
  EXPECT_EQ(qrx::streamRead(items.data(), 3, 2000, stream), 1666u);
  EXPECT_TRUE(std::equal(items.begin(), items.begin() + 4999, bytes.begin() + 1));
  EXPECT_EQ(qrx::streamTell(stream), 5000);
  // Two reads at the end: a single byte gives -1 and an item read gives 0 items.
  EXPECT_EQ(qrx::streamGetByte(stream), -1);
  EXPECT_EQ(qrx::streamRead(items.data(), 1, 1, stream), 0u);

  // Seeking clears the end and the read-ahead.
  qrx::streamSeek(stream, -10, 2);
  EXPECT_EQ(qrx::streamTell(stream), 4990);
  EXPECT_EQ(qrx::streamGetByte(stream), bytes[4990]);
  qrx::streamSeek(stream, 2048, 0);
  EXPECT_EQ(qrx::streamGetByte(stream), bytes[2048]);
  EXPECT_EQ(qrx::streamTell(stream), 2049);
  qrx::streamClose(stream);
}

TEST(QrxFileStream, WritesGoWhereTheCallerSeeksAfterReading) {
  TestDirectory dir;
  const fs::path path = dir / "data.bin";
  Bytes bytes = pattern(3000);
  writeFile(path, bytes);
  FileStream* stream = qrx::streamOpen(path.c_str(), "r+b");
  ASSERT_NE(stream, nullptr);
  Bytes head(5);
  ASSERT_EQ(qrx::streamRead(head.data(), 5, 1, stream), 1u);
  // The read-ahead may already have taken the file far beyond the 5 bytes handed out. The seek
  // names the logical position, so the two marks must replace bytes 5 and 6 and nothing else.
  qrx::streamSeek(stream, 5, 0);
  const char marks[2] = {'X', 'Y'};
  EXPECT_EQ(qrx::streamWrite(marks, 1, 2, stream), 2u);
  qrx::streamClose(stream);
  bytes[5] = 'X';
  bytes[6] = 'Y';
  EXPECT_EQ(readFile(path), bytes);
}

TEST(QrxFileStream, TruncateCutsTheFileAndMovesThePosition) {
  TestDirectory dir;
  const fs::path path = dir / "data.bin";
  const Bytes bytes = pattern(3000);
  writeFile(path, bytes);
  FileStream* stream = qrx::streamOpen(path.c_str(), "r+b");
  ASSERT_NE(stream, nullptr);
  // Starts from position 3000, so that a position of 140 after the cut can only come from the
  // truncation itself.
  qrx::streamSeek(stream, 0, 2);
  EXPECT_TRUE(qrx::streamTruncate(stream, 140));
  EXPECT_EQ(qrx::streamTell(stream), 140);
  qrx::streamClose(stream);
  EXPECT_EQ(readFile(path), Bytes(bytes.begin(), bytes.begin() + 140));

  FileStream* reader = qrx::streamOpen(path.c_str(), "rb");
  // The refusal must also leave the file alone, hence the size check after the close.
  EXPECT_FALSE(qrx::streamTruncate(reader, 10)) << "a read-only stream cannot cut the file";
  qrx::streamClose(reader);
  EXPECT_EQ(fs::file_size(path), 140u);
}

// Every stream opens its file deny-none: while one stream writes the file, a second writer and a
// reader open it too, and each sees what the others wrote.
TEST(QrxFileStream, OtherOpenersMayReadAndWriteTheSameFile) {
  TestDirectory dir;
  const fs::path path = dir / "shared.bin";
  Bytes expected = pattern(100);
  writeFile(path, expected);
  FileStream* writer = qrx::streamOpen(path.c_str(), "r+b");
  ASSERT_NE(writer, nullptr);
  FileStream* second = qrx::streamOpen(path.c_str(), "r+b");
  ASSERT_NE(second, nullptr);
  FileStream* reader = qrx::streamOpen(path.c_str(), "rb");
  ASSERT_NE(reader, nullptr);

  // The two writers mark different bytes, so a write that put back a stale copy of the surrounding
  // bytes would wipe out the other one's mark.
  qrx::streamSeek(writer, 10, 0);
  ASSERT_EQ(qrx::streamWrite("W", 1, 1, writer), 1u);
  qrx::streamSeek(second, 20, 0);
  ASSERT_EQ(qrx::streamWrite("S", 1, 1, second), 1u);
  expected[10] = 'W';
  expected[20] = 'S';

  Bytes seen(100);
  qrx::streamSeek(reader, 0, 0);
  // All three streams are still open here, so the marks must have reached the file at the write
  // and not at the close.
  EXPECT_EQ(qrx::streamRead(seen.data(), 1, seen.size(), reader), seen.size());
  EXPECT_EQ(seen, expected);
  // Each writer reads the other's mark. The seek comes first because the position after its own
  // write is elsewhere.
  qrx::streamSeek(second, 10, 0);
  EXPECT_EQ(qrx::streamGetByte(second), 'W');
  qrx::streamSeek(writer, 20, 0);
  EXPECT_EQ(qrx::streamGetByte(writer), 'S');

  qrx::streamClose(reader);
  qrx::streamClose(second);
  qrx::streamClose(writer);
  EXPECT_EQ(readFile(path), expected);
}

// Each call has a fixed answer for a null stream: 0 items, a null stream, position 0, byte -1, no
// truncation and a successful close. Callers can therefore pass on the result of a failed open
// without a test of their own.
TEST(QrxFileStream, NullStreamDoesNothing) {
  char byte = 0;
  EXPECT_EQ(qrx::streamRead(&byte, 1, 1, nullptr), 0u);
  EXPECT_EQ(qrx::streamWrite(&byte, 1, 1, nullptr), 0u);
  EXPECT_EQ(qrx::streamSeek(nullptr, 0, 0), nullptr);
  EXPECT_EQ(qrx::streamTell(nullptr), 0);
  EXPECT_EQ(qrx::streamGetByte(nullptr), -1);
  EXPECT_FALSE(qrx::streamTruncate(nullptr, 0));
  EXPECT_EQ(qrx::streamClose(nullptr), 0);
  EXPECT_EQ(qrx::streamOpen(nullptr, "rb"), nullptr);
}

}  // namespace
