// Libraries on disk read a block at a time and saved by copying the records that did not change:
// records that lie across the end of a block, files that end inside a record or are cut short
// while glyphbox has them open, and the kernel's copies standing in for writes.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <memory_resource>
#include <random>
#include <sstream>

#include "files/file_replace.h"
#include "glyphbox_harness.h"
#include "librarian/library_document.h"
#include "librarian/library_file.h"
#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"

namespace glyphbox_test {
namespace {

using tessaly::IconEntry;
using tessaly::LibraryDocument;
using tessaly::LibraryFile;
using tessaly::OpenOutcome;

constexpr std::size_t kBlock = LibraryFile::kBlockSize;

std::span<const std::uint8_t> bytesOf(const FileContents& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

FileContents packed(const FileContents& icon) {
  const std::vector<std::uint8_t> p = tessaly::compressIcon(bytesOf(icon));
  return FileContents(p.begin(), p.end());
}

// A record whose packed bytes are filler, `size` bytes in all (at most 20000): nothing expands
// it, but loading, listing and saving take it as it is.
FileContents fillerRecord(const std::string& name, std::size_t size) {
  return rawRecord(0x6963, 100, name, FileContents(size - 10 - name.size(), 'f'));
}

// A library file of the given records.
struct LibraryBuilder {
  std::vector<FileContents> records;

  // Filler records, `size` bytes in all (at least 20).
  LibraryBuilder& fill(std::size_t size) {
    while (size > 0) {
      std::size_t piece = std::min<std::size_t>(size, 20000);
      if (size - piece < 20 && size - piece > 0) piece = size - 20;
      records.push_back(fillerRecord("f" + std::to_string(records.size() % 10), piece));
      size -= piece;
    }
    return *this;
  }
  LibraryBuilder& add(const FileContents& record) {
    records.push_back(record);
    return *this;
  }
  std::size_t size() const {
    std::size_t n = 140;
    for (const FileContents& r : records) n += r.size();
    return n;
  }
  FileContents file() const {
    FileContents all = rawHeader("lib", static_cast<int>(records.size()));
    for (const FileContents& r : records) all += r;
    return all;
  }
};

// What the document shows of every entry, with its packed bytes.
std::vector<std::string> describe(const LibraryDocument& document) {
  std::vector<std::string> shown;
  for (int i = 0; i < document.entryCount(); ++i) {
    const tessaly::EntryView view = document.entryView(i);
    const std::span<const std::uint8_t> data = document.packedData(i);
    shown.push_back(std::string(view.name) + "/" + std::to_string(view.iconSize) + "/" +
                    std::string(data.begin(), data.end()));
  }
  return shown;
}

TEST(LibraryFile, GivesTheBytesAskedForWhereverTheyLie) {
  ScratchDir dir;
  std::mt19937 random(1);
  FileContents contents(3 * kBlock + 1234, '\0');
  for (char& c : contents) c = static_cast<char>(random());
  dir.write("data", contents);
  std::pmr::monotonic_buffer_resource memory;
  LibraryFile file(&memory);
  ASSERT_TRUE(file.open(dir / "data"));
  ASSERT_EQ(file.size(), contents.size());

  const struct {
    std::uint64_t at;
    std::size_t want;
  } reads[] = {
      {0, 10},
      {kBlock - 5, 10},
      {kBlock + 7, 139},
      {3 * kBlock, 2000},  // onwards
      {100, 139},
      {2 * kBlock, 1},
      {kBlock - 1, 2},  // back again
      {contents.size() - 3, 10},
      {contents.size(), 10},  // the end
      {5 * kBlock, 10},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(std::to_string(r.at) + "+" + std::to_string(r.want));
    const std::span<const std::uint8_t> got = file.bytesAt(r.at, r.want);
    const std::size_t left = r.at < contents.size() ? contents.size() - r.at : 0;
    ASSERT_GE(got.size(), std::min(r.want, left));
    ASSERT_LE(got.size(), left);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytesOf(contents).begin() + r.at));
  }
  EXPECT_FALSE(file.lost());
}

// Record heads that begin a few bytes before the end of the first block, so that the block ends
// inside the fixed part, inside the name or right after it; and a signature pair split by it.
TEST(LibraryFile, RecordsAcrossTheEndOfABlockLoadAsFromMemory) {
  const FileContents icon = iconBytes(3000, 2);
  for (std::size_t before : {1u, 2u, 5u, 9u, 10u, 11u, 14u, 15u, 139u, 200u}) {
    SCOPED_TRACE("record head " + std::to_string(before) + " bytes before the block's end");
    LibraryBuilder library;
    library.fill(kBlock - before - 140);
    ASSERT_EQ(library.size(), kBlock - before);
    const auto edge = static_cast<int>(library.records.size());
    library.add(rawRecord(0x6963, static_cast<int>(icon.size()), "edge", packed(icon)))
        .fill(2 * kBlock);
    const FileContents file = library.file();
    ScratchDir dir;
    dir.write("lib.qrx", file);

    for (const bool recovery : {false, true}) {
      std::ostringstream out;
      LibraryDocument fromDisk;
      LibraryDocument fromMemory;
      ASSERT_EQ(fromDisk.open(dir / "lib", {recovery, false}, out), OpenOutcome::Loaded);
      ASSERT_EQ(fromMemory.openBytes(bytesOf(file), dir / "lib", {recovery, false}, out),
                OpenOutcome::Loaded);
      EXPECT_EQ(describe(fromDisk), describe(fromMemory));
      ASSERT_EQ(fromDisk.entryCount(), static_cast<int>(library.records.size()));
      EXPECT_EQ(fromDisk.entryView(edge).name, "edge");
      EXPECT_EQ(tessaly::expandIcon(fromDisk.packedData(edge), icon.size()).bytes,
                std::vector<std::uint8_t>(icon.begin(), icon.end()));
      EXPECT_EQ(fromDisk.toBytes(), fromMemory.toBytes());
      if (!recovery) {
        EXPECT_EQ(fromDisk.toBytes(), std::vector<std::uint8_t>(file.begin(), file.end()));
      }
    }
  }
}

// The recovery load looks for signature pairs a block at a time; one may be cut in two.
TEST(LibraryFile, RecoveryFindsASignaturePairCutByTheEndOfABlock) {
  const FileContents icon = iconBytes(3000, 2);
  const FileContents record =
      rawRecord(0x6963, static_cast<int>(icon.size()), "found", packed(icon));
  for (std::size_t at : {kBlock - 1, kBlock, 2 * kBlock - 1}) {
    SCOPED_TRACE(at);
    const FileContents file = FileContents(at, 'j') + record + FileContents(100, 'j') + record;
    ScratchDir dir;
    dir.write("lib.qrx", file);
    std::ostringstream out;
    LibraryDocument document;
    ASSERT_EQ(document.open(dir / "lib", {true, false}, out), OpenOutcome::Loaded);
    ASSERT_EQ(document.entryCount(), 2);
    EXPECT_EQ(document.entryView(0).name, "found");
    EXPECT_EQ(document.entry(0).packedData, document.entry(1).packedData);
  }
}

TEST(LibraryFile, FilesEndingInsideTheirLastRecordAreDamaged) {
  LibraryBuilder library;
  library.fill(2 * kBlock);
  const std::size_t lastAt = library.size();
  const FileContents whole =
      library.add(rawRecord(0x6963, 100, "last", FileContents(500, 'p'))).file();
  const std::string count = std::to_string(library.records.size());
  for (std::size_t keep : {lastAt + 1, lastAt + 9, lastAt + 12, lastAt + 14, whole.size() - 1}) {
    SCOPED_TRACE("cut after " + std::to_string(keep - lastAt) + " bytes of the last record");
    ScratchDir dir;
    dir.write("lib.qrx", whole.substr(0, keep));
    std::ostringstream out;
    LibraryDocument document;
    EXPECT_EQ(document.open(dir / "lib", {}, out), OpenOutcome::Damaged);
    EXPECT_EQ(out.str(), "Library " + (dir / "lib.qrx") + " is damaged (record " + count + " of " +
                             count +
                             ": file ends inside a header or record), use -f to repair it\n");
  }
}

// The library is not meant to change under glyphbox, but if it is cut short all the same, what is
// missing must not turn into a library saved without it; glyphbox ends the run as lost.
TEST(LibraryFile, AFileCutShortWhileOpenIsNeverSavedShort) {
  const FileContents icon = iconBytes(2000, 4);
  LibraryBuilder library;
  library.fill(3 * kBlock);
  const FileContents file =
      library.add(rawRecord(0x6963, static_cast<int>(icon.size()), "icon", packed(icon))).file();
  ScratchDir dir;
  dir.write("lib.qrx", file);
  std::ostringstream out;
  LibraryDocument document;
  ASSERT_EQ(document.open(dir / "lib", {}, out), OpenOutcome::Loaded);
  document.removeEntry(1);
  ASSERT_EQ(::truncate((dir / "lib.qrx").c_str(), static_cast<off_t>(2 * kBlock)), 0);
  EXPECT_FALSE(document.libraryLost()) << "nothing has looked at the lost part yet";

  EXPECT_FALSE(document.save(out));
  EXPECT_TRUE(document.libraryLost());
  EXPECT_EQ(out.str(), "") << "the run ends with the message that the library was lost";
  EXPECT_EQ(dir.read("lib.qrx"), file.substr(0, 2 * kBlock));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"lib.qrx"});
  EXPECT_FALSE(document.close(out));
  EXPECT_TRUE(document.libraryLost());
}

TEST(LibraryFile, AFileCutShortBeforeItsRecordsAreReadIsLost) {
  LibraryBuilder library;
  const FileContents file = library.fill(3 * kBlock).file();
  ScratchDir dir;
  dir.write("lib.qrx", file);
  // Cut between the look at its length and the reading: as if another program did it then.
  std::pmr::monotonic_buffer_resource memory;
  LibraryFile opened(&memory);
  ASSERT_TRUE(opened.open(dir / "lib.qrx"));
  ASSERT_EQ(::truncate((dir / "lib.qrx").c_str(), static_cast<off_t>(kBlock)), 0);
  EXPECT_EQ(opened.bytesAt(0, 10).size(), kBlock);
  EXPECT_FALSE(opened.lost());
  EXPECT_TRUE(opened.bytesAt(2 * kBlock, 10).empty());
  EXPECT_TRUE(opened.lost());
}

// A file output whose kernel copies fail in a given way after some bytes.
class CopyingOutput : public tessaly::FileOutput {
 public:
  CopyingOutput(int error, std::size_t copiesBeforeFailing, bool writesFail = false)
      : error_(error), copiesLeft_(copiesBeforeFailing), writesFail_(writesFail) {}

  ssize_t copyRange(int from, off_t* at, int to, std::size_t size) override {
    ++calls;
    if (copiesLeft_ == 0) {
      errno = error_;
      return -1;
    }
    --copiesLeft_;
    return FileOutput::copyRange(from, at, to, std::min<std::size_t>(size, 10000));
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (writesFail_ && written_ > 0) {
      errno = ENOSPC;
      return -1;
    }
    written_ += size;
    return FileOutput::write(fd, data, size);
  }

  int calls = 0;

 private:
  int error_;
  std::size_t copiesLeft_;
  bool writesFail_;
  std::size_t written_ = 0;
};

// Unchanged records are copied from the old file, changed ones written: the new library must be
// byte for byte what a save from memory writes, however the copies go.
TEST(LibrarySave, CopiesUnchangedRecordsAndWritesTheRest) {
  std::vector<Record> records;
  for (int i = 0; i < 120; ++i)
    records.push_back({"Icon" + std::to_string(i), iconBytes(2000 + 37 * i, 10 + i % 2)});
  records[50].signature = 0x69FF;  // deleted in place: not saved, unless undeleted
  records[90].signature = 0x69FF;
  const FileContents file = libraryBytes("lib", records);
  ASSERT_GT(file.size(), kBlock) << "more than one block, so that reading and copying cross them";

  auto edit = [](LibraryDocument& document) {
    document.removeEntry(10);
    document.renameEntry(20, "renamed");
    document.renameEntry(21, std::string(document.entryView(21).name));  // the same name
    IconEntry added;
    added.name = "added";
    added.iconSize = 500;
    added.packedData = tessaly::compressIcon(bytesOf(iconBytes(500, 7)));
    document.addOrReplace(added);
    IconEntry replacing = added;
    replacing.name = "ICON30";
    document.addOrReplace(replacing);
  };
  struct Way {
    const char* name;
    int error;
    std::size_t copies;
  };
  for (const bool undelete : {false, true}) {
    std::ostringstream out;
    LibraryDocument inMemory;
    ASSERT_EQ(inMemory.openBytes(bytesOf(file), "lib", {false, undelete}, out),
              OpenOutcome::Loaded);
    edit(inMemory);
    const std::vector<std::uint8_t> expected = inMemory.toBytes();
    ASSERT_FALSE(expected.empty());

    for (const Way& way :
         {Way{"kernel copies", 0, 1000}, Way{"no copy across file systems", EXDEV, 0},
          Way{"copies that stop working", EINVAL, 3}}) {
      SCOPED_TRACE(std::string(way.name) + (undelete ? ", undelete" : ""));
      ScratchDir dir;
      dir.write("lib.qrx", file);
      CopyingOutput output(way.error, way.copies);
      LibraryDocument document;
      ASSERT_EQ(document.open(dir / "lib", {false, undelete}, out), OpenOutcome::Loaded);
      document.setFileOutput(output);
      edit(document);
      ASSERT_TRUE(document.save(out)) << out.str();
      EXPECT_GT(output.calls, 0) << "long runs of unchanged records go to the kernel";
      const FileContents savedFile = dir.read("lib.qrx");
      const std::span<const std::uint8_t> saved = bytesOf(savedFile);
      const auto differ =
          std::mismatch(saved.begin(), saved.end(), expected.begin(), expected.end());
      EXPECT_EQ(differ.first - saved.begin(), static_cast<std::ptrdiff_t>(expected.size()))
          << "the saved library differs there from the one saved from memory";
    }
  }
}

TEST(LibrarySave, ACopyThatCannotBeWrittenFailsTheSave) {
  std::vector<Record> records;
  for (int i = 0; i < 60; ++i) records.push_back({"Icon" + std::to_string(i), iconBytes(4000, 12)});
  const FileContents file = libraryBytes("lib", records);
  ScratchDir dir;
  dir.write("lib.qrx", file);
  CopyingOutput full(ENOSPC, 1, true);
  std::ostringstream out;
  LibraryDocument document;
  ASSERT_EQ(document.open(dir / "lib", {}, out), OpenOutcome::Loaded);
  document.setFileOutput(full);
  document.removeEntry(0);
  EXPECT_FALSE(document.save(out));
  EXPECT_EQ(out.str(), "Could not write file " + (dir / "lib.qrx") + "\n");
  EXPECT_EQ(dir.read("lib.qrx"), file);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"lib.qrx"});
  EXPECT_TRUE(document.modified());
}

}  // namespace
}  // namespace glyphbox_test
