// Finding a record again by what it holds, after the real glyphbox has rewritten the library:
// marking and replacing change the record that was meant, or nothing at all.
#include "library/library_format.h"
#include "tests/wps/qrx_core_support.h"
#include "wps/library_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

namespace {

using namespace qrxcore;
using qrx::RecordIdentity;
using qrx::RecordSearch;

void runGlyphbox(const fs::path& library, const std::string& option) {
  ASSERT_FALSE(glyphboxProgram().empty());
  std::string output;
  ASSERT_EQ(
      runProgram({glyphboxProgram(), library.string(), option}, &output, library.parent_path()), 0)
      << output;
}

std::size_t offsetOf(const LibraryView& view, const std::string& name, std::uint16_t signature) {
  for (const StoredRecord& record : view.records) {
    if (record.name == name && record.signature == signature) return record.offset;
  }
  ADD_FAILURE() << "no record " << name;
  return 0;
}

class QrxRecordIdentity : public ::testing::Test {
 protected:
  // Skull, Note, Floppy: glyphbox's sort turns them round.
  fs::path library() {
    const fs::path path = dir_ / "lib.qrx";
    writeFile(path,
              libraryBytes("Lib", {{"Skull", skull()}, {"Note", note()}, {"Floppy", floppy()}}));
    return path;
  }
  // The first record of the library, as it lies now.
  RecordIdentity firstRecord(const fs::path& path) {
    std::optional<RecordIdentity> record = qrx::readRecordAt(path.c_str(), 140);
    EXPECT_TRUE(record.has_value());
    return record.value_or(RecordIdentity{});
  }
  TestDirectory dir_;
};

TEST_F(QrxRecordIdentity, TheDirectoryReadNamesEachRecordAsItLies) {
  const fs::path path = library();
  std::vector<RecordIdentity> read;
  ASSERT_TRUE(qrx::readLibrary(path.c_str(), "Lib", [&](const RecordIdentity& record, PICONINFO) {
    read.push_back(record);
  }));
  ASSERT_EQ(read.size(), 3u);
  for (const RecordIdentity& record : read) {
    SCOPED_TRACE(record.name);
    const std::optional<RecordIdentity> there = qrx::readRecordAt(path.c_str(), record.offset);
    ASSERT_TRUE(there.has_value());
    EXPECT_EQ(there->library, path.string());
    EXPECT_EQ(there->name, record.name);
    EXPECT_EQ(there->packed, record.packed);
    EXPECT_EQ(there->fields.iconSize, record.fields.iconSize);
  }
  EXPECT_FALSE(qrx::readRecordAt(path.c_str(), read[1].offset + 1).has_value())
      << "no record starts inside another";

  const std::optional<RecordIdentity> added =
      qrx::appendIcon(path.c_str(), "Again", IconBlock(note()).header());
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->offset, readFile(path).size() - (10 + 5 + added->packed.size()));
  const std::optional<RecordIdentity> there = qrx::readRecordAt(path.c_str(), added->offset);
  ASSERT_TRUE(there.has_value());
  EXPECT_EQ(there->name, "Again");
  EXPECT_EQ(there->packed, added->packed);
}

TEST_F(QrxRecordIdentity, ARecordMovedByASortIsFoundAndOnlyItIsMarked) {
  const fs::path path = library();
  // Note is second; both sorts move it.
  const std::optional<RecordIdentity> record =
      qrx::readRecordAt(path.c_str(), static_cast<ULONG>(viewLibrary(path).records[1].offset));
  ASSERT_TRUE(record.has_value());
  const Bytes original = readFile(path);
  for (const char* sort : {"-s", "-sb"}) {
    SCOPED_TRACE(sort);
    writeFile(path, original);
    runGlyphbox(path, sort);
    const Bytes sorted = readFile(path);
    const std::size_t now = offsetOf(viewLibrary(path), "Note", tessaly::LiveEntrySignature);
    ASSERT_NE(now, record->offset) << "the sort moved the record";

    RecordIdentity found = *record;
    EXPECT_EQ(qrx::findRecord(found), RecordSearch::Found);
    EXPECT_EQ(found.offset, now);
    EXPECT_EQ(readFile(path), sorted) << "looking changes nothing";

    RecordIdentity marked = *record;
    ASSERT_TRUE(qrx::markRecordDeleted(marked));
    Bytes expected = sorted;
    expected[now] = tessaly::kDeletedMarkByte;
    EXPECT_EQ(readFile(path), expected);

    // Marked already, at the offset it was found at: done, nothing more is touched.
    EXPECT_EQ(qrx::findRecord(marked), RecordSearch::AlreadyDeleted);
    EXPECT_TRUE(qrx::markRecordDeleted(marked));
    EXPECT_EQ(readFile(path), expected);
  }
}

// An identical twin (same name, same bytes) elsewhere is another record: once the record itself
// has been marked deleted at its place, the twin stays live.
TEST_F(QrxRecordIdentity, AMarkedRecordLeavesItsTwinAlone) {
  const fs::path path = dir_ / "twins.qrx";
  writeFile(path, libraryBytes("Lib", {{"Note", note()}, {"Note", note()}}));
  RecordIdentity first = firstRecord(path);
  qrx::markIconDeleted(path.c_str(), first.offset);
  const Bytes before = readFile(path);
  EXPECT_EQ(qrx::findRecord(first), RecordSearch::AlreadyDeleted);
  EXPECT_TRUE(qrx::markRecordDeleted(first));
  EXPECT_FALSE(qrx::replaceRecord(first, "Note", IconBlock(skull()).header()).has_value());
  EXPECT_EQ(readFile(path), before);
}

TEST_F(QrxRecordIdentity, ARecordThatIsGoneChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    RecordSearch search;
  };
  const std::vector<Case> cases = {
      {"deleted by glyphbox", [](const fs::path& p) { runGlyphbox(p, "-dSkull"); },
       RecordSearch::NotFound},
      {"replaced by glyphbox with another icon of its name",
       [](const fs::path& p) {
         writeFile(p.parent_path() / "Skull.ico", note());
         runGlyphbox(p, "Skull.ico");
       },
       RecordSearch::NotFound},
      {"renamed by glyphbox", [](const fs::path& p) { runGlyphbox(p, "-L"); },
       RecordSearch::NotFound},
      {"header overwritten",
       [](const fs::path& p) {
         Bytes bytes = readFile(p);
         bytes[0] = 'X';
         writeFile(p, bytes);
       },
       RecordSearch::NotFound},
      {"library removed", [](const fs::path& p) { fs::remove(p); }, RecordSearch::NoLibrary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = library();
    const RecordIdentity record = firstRecord(path);
    c.change(path);
    const bool exists = fs::exists(path);
    const Bytes before = exists ? readFile(path) : Bytes{};

    RecordIdentity search = record;
    EXPECT_EQ(qrx::findRecord(search), c.search);
    RecordIdentity mark = record;
    EXPECT_FALSE(qrx::markRecordDeleted(mark));
    EXPECT_FALSE(qrx::replaceRecord(record, "Skull", IconBlock(floppy()).header()).has_value());
    EXPECT_EQ(fs::exists(path), exists);
    if (exists) {
      EXPECT_EQ(readFile(path), before);
    }
  }
}

TEST_F(QrxRecordIdentity, ReplacingAfterASortAppendsTheNewRecordAndMarksTheMovedOne) {
  const fs::path path = library();
  const RecordIdentity record = firstRecord(path);
  runGlyphbox(path, "-s");
  const Bytes sorted = readFile(path);
  const std::size_t now = offsetOf(viewLibrary(path), "Skull", tessaly::LiveEntrySignature);

  const std::optional<RecordIdentity> added =
      qrx::replaceRecord(record, "Skull", IconBlock(floppy()).header());
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->offset, sorted.size());
  const Bytes after = readFile(path);
  ASSERT_GT(after.size(), sorted.size());
  Bytes expected = sorted;
  expected[now] = tessaly::kDeletedMarkByte;
  expected[8] = static_cast<std::uint8_t>(sorted[8] + 1);  // the record count
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin()));

  const LibraryView view = viewLibrary(path);
  ASSERT_EQ(view.records.size(), 4u);
  EXPECT_EQ(liveNames(view), (std::vector<std::string>{"Floppy", "Note", "Skull"}));
  EXPECT_EQ(view.records.back().icon, floppy());
}

}  // namespace
