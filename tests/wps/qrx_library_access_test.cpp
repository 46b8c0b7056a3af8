// The shell side's library operations on real files in a temporary directory, each checked
// against an independent reading of the bytes on disk.
#include "library/header_template.h"
#include "library/library_format.h"
#include "platform/dos_calls.h"
#include "tests/wps/qrx_core_support.h"
#include "wps/library_access.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

namespace {

using namespace qrxcore;

struct Received {
  std::string name;
  Bytes icon;
  ULONG offset;
};

std::vector<Received> readAll(const fs::path& path, bool* answer = nullptr,
                              const char* title = "Title") {
  std::vector<Received> got;
  const bool ok = qrx::readLibrary(
      path.c_str(), title, [&](const qrx::RecordIdentity& record, PICONINFO block) {
        // Every block handed over is a proper icon block: data right behind the header.
        EXPECT_EQ(block->fFormat, static_cast<ULONG>(ICON_DATA));
        EXPECT_EQ(block->cb, block->cbIconData + sizeof(ICONINFO));
        EXPECT_EQ(block->pIconData, reinterpret_cast<PBYTE>(block) + sizeof(ICONINFO));
        EXPECT_EQ(block->pszFileName, nullptr);
        EXPECT_EQ(block->hmod, NULLHANDLE);
        const auto* data = static_cast<const std::uint8_t*>(block->pIconData);
        got.push_back({record.name, Bytes(data, data + block->cbIconData), record.offset});
      });
  if (answer != nullptr) *answer = ok;
  return got;
}

// ---- readLibrary -------------------------------------------------------------------------

TEST(QrxReadLibrary, CreatesAMissingLibraryNamedByTheTitle) {
  const std::string longTitle(200, 'T');
  const struct {
    std::string title;
    std::string stored;
  } cases[] = {{"My Icons", "My Icons"}, {"", ""}, {longTitle, longTitle.substr(0, 129)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TestDirectory dir;
    const fs::path path = dir / "new.qrx";
    bool answer = false;
    EXPECT_TRUE(readAll(path, &answer, c.title.c_str()).empty());
    EXPECT_TRUE(answer);
    Bytes expected(140, 0);
    expected[0] = 'L';
    expected[1] = 'I';
    expected[3] = 0x01;
    std::memcpy(expected.data() + 10, c.stored.data(), c.stored.size());
    EXPECT_EQ(readFile(path), expected);
  }
}

TEST(QrxReadLibrary, AnswersFalseWhereNothingCanBeReadOrCreated) {
  TestDirectory dir;
  fs::create_directory(dir / "folder");
  writeFile(dir / "plain", {'x'});
  const fs::path cases[] = {dir / "missing" / "lib.qrx", dir / "folder", dir / "plain" / "lib.qrx",
                            ""};
  for (const fs::path& path : cases) {
    SCOPED_TRACE(path.string());
    bool answer = true;
    EXPECT_TRUE(readAll(path, &answer).empty());
    EXPECT_FALSE(answer);
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_EQ(readFile(dir / "plain"), Bytes{'x'});
}

TEST(QrxReadLibrary, HandsOverLiveRecordsInFileOrderWhateverTheRecordCount) {
  const struct {
    const char* what;
    std::vector<RecordContents> records;
    int recordCount;
  } cases[] = {
      {"live after deleted",
       {{"Gone", skull(), true}, {"Skull", skull()}, {"Old", note(), true}, {"Note", note()}},
       -1},
      {"count too small", {{"Skull", skull()}, {"Note", note()}, {"Floppy", floppy()}}, 1},
      {"count too large", {{"Skull", skull()}, {"Note", note()}}, 30},
      {"only deleted", {{"A", skull(), true}, {"B", note(), true}}, -1},
      {"empty", {}, 0},
      {"empty name and a namesake", {{"", note()}, {"Note", note()}, {"Note", skull()}}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDirectory dir;
    const fs::path path = dir / "lib.qrx";
    writeFile(path, libraryBytes("Lib", c.records, c.recordCount));
    const Bytes before = readFile(path);
    const LibraryView view = viewLibrary(path);

    bool answer = false;
    const std::vector<Received> got = readAll(path, &answer);
    EXPECT_TRUE(answer);
    std::vector<Received> expected;
    for (const StoredRecord& r : view.records) {
      if (r.signature == tessaly::LiveEntrySignature)
        expected.push_back({r.name, r.icon, static_cast<ULONG>(r.offset)});
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, expected[i].name);
      EXPECT_EQ(got[i].offset, expected[i].offset);
      EXPECT_EQ(got[i].icon, expected[i].icon);
    }
    EXPECT_EQ(readFile(path), before) << "reading changes nothing";
  }
}

TEST(QrxReadLibrary, StopsAtARecordItCannotTrust) {
  // After one good record comes a bad one and then another good one that must not be reached.
  const Bytes good = recordBytes({"Skull", skull()});
  const Bytes after = recordBytes({"After", note()});
  auto withFields = [&](std::int16_t packed, std::int16_t icon, std::int16_t nameLength) {
    Bytes record = recordBytes({"Bad", note()});
    auto put = [&](std::size_t at, std::int16_t v) {
      record[at] = static_cast<std::uint8_t>(v & 0xFF);
      record[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    if (packed != 0) put(2, packed);
    if (icon != 0) put(4, icon);
    if (nameLength != 0) put(8, nameLength);
    return record;
  };
  const struct {
    const char* what;
    Bytes bad;
  } cases[] = {
      {"name length above 129", withFields(0, 0, 130)},
      {"negative name length", withFields(0, 0, -1)},
      {"packed size above 28126", withFields(28127, 0, 0)},
      {"negative packed size", withFields(-5, 0, 0)},
      {"icon size 0", withFields(0, -1, 0)},
      {"icon size above 25000", withFields(0, 25001, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDirectory dir;
    const fs::path path = dir / "lib.qrx";
    Bytes bytes = libraryBytes("Lib", {});
    bytes.insert(bytes.end(), good.begin(), good.end());
    bytes.insert(bytes.end(), c.bad.begin(), c.bad.end());
    bytes.insert(bytes.end(), after.begin(), after.end());
    writeFile(path, bytes);
    const std::vector<Received> got = readAll(path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "Skull");
  }

  // A record the end of the file cuts short, in its fixed part, its name or its data.
  const Bytes last = recordBytes({"Last", note()});
  for (const std::size_t keep : {std::size_t{4}, std::size_t{12}, last.size() - 1}) {
    SCOPED_TRACE(keep);
    TestDirectory dir;
    const fs::path path = dir / "lib.qrx";
    Bytes bytes = libraryBytes("Lib", {{"Skull", skull()}});
    bytes.insert(bytes.end(), last.begin(), last.begin() + static_cast<std::ptrdiff_t>(keep));
    writeFile(path, bytes);
    const std::vector<Received> got = readAll(path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "Skull");
  }
}

TEST(QrxReadLibrary, PassesOverARecordWhosePackedDataIsDamaged) {
  TestDirectory dir;
  const fs::path path = dir / "lib.qrx";
  Bytes damaged = recordBytes({"Damaged", note()});
  // The first code of the packed data becomes 384: a dictionary entry before any is stored.
  damaged[10 + 7] = 0xC0;
  damaged[10 + 8] = 0x00;
  Bytes bytes = libraryBytes("Lib", {{"Skull", skull()}});
  bytes.insert(bytes.end(), damaged.begin(), damaged.end());
  const Bytes tail = recordBytes({"Note", note()});
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  writeFile(path, bytes);
  ASSERT_TRUE(viewLibrary(path).records.at(1).icon.empty()) << "the fixture must not expand";
  const std::vector<Received> got = readAll(path);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "Skull");
  EXPECT_EQ(got[1].name, "Note");
  EXPECT_EQ(got[1].icon, note());
}

// ---- appendIcon --------------------------------------------------------------------------

TEST(QrxAppendIcon, AppendsAtTheEndAndRaisesTheCount) {
  TestDirectory dir;
  const fs::path path = dir / "lib.qrx";
  writeFile(path, libraryBytes("Lib", {{"Skull", skull()}, {"Old", note(), true}}));
  const std::size_t oldSize = fs::file_size(path);

  IconBlock first(note());
  IconBlock second(floppy());
  const auto added1 = qrx::appendIcon(path.c_str(), "Note", first.header());
  const auto added2 = qrx::appendIcon(path.c_str(), "Note", second.header());
  ASSERT_TRUE(added1 && added2);
  const ULONG offset1 = added1->offset;
  const ULONG offset2 = added2->offset;
  EXPECT_EQ(offset1, oldSize);
  EXPECT_GT(offset2, offset1);

  const LibraryView view = viewLibrary(path);
  EXPECT_EQ(view.recordCount, 4);
  EXPECT_EQ(view.endOfRecords, fs::file_size(path)) << "nothing but whole records";
  ASSERT_EQ(view.records.size(), 4u);
  EXPECT_EQ(view.records[2].offset, offset1);
  EXPECT_EQ(view.records[3].offset, offset2);
  EXPECT_EQ(liveNames(view), (std::vector<std::string>{"Skull", "Note", "Note"}));
  EXPECT_EQ(view.records[2].icon, note());
  EXPECT_EQ(view.records[3].icon, floppy());
  EXPECT_EQ(view.libraryName, "Lib");
}

TEST(QrxAppendIcon, CutsNamesTo129Characters) {
  TestDirectory dir;
  const fs::path path = dir / "lib.qrx";
  writeFile(path, libraryBytes("Lib", {}));
  IconBlock block(skull());
  const std::string longName(255, 'n');
  ASSERT_TRUE(qrx::appendIcon(path.c_str(), longName.c_str(), block.header()));
  const LibraryView view = viewLibrary(path);
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0].name, longName.substr(0, 129));
}

TEST(QrxAppendIcon, RefusesWithoutChangingTheFile) {
  const Bytes library = libraryBytes("Lib", {{"Skull", skull()}});
  Bytes notLibrary = library;
  notLibrary[0] = 'X';
  Bytes fullCount = library;
  fullCount[8] = 0xFF;
  fullCount[9] = 0x7F;
  const Bytes onlyTemplate(tessaly::SingleIconTemplate.bytes.begin(),
                           tessaly::SingleIconTemplate.bytes.end());
  const struct {
    const char* what;
    std::optional<Bytes> file;  // nothing: no file at the path
    Bytes icon;
  } cases[] = {
      {"no icon data", library, {}},
      {"no file", std::nullopt, skull()},
      {"shorter than a header", Bytes(library.begin(), library.begin() + 100), skull()},
      {"not a library", notLibrary, skull()},
      {"count at its largest", fullCount, skull()},
      {"icon above 25000 bytes", library, Bytes(25001, 0x11)},
      {"only a header template", library, onlyTemplate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDirectory dir;
    const fs::path path = dir / "lib.qrx";
    if (c.file) writeFile(path, *c.file);
    IconBlock block(c.icon);
    EXPECT_FALSE(qrx::appendIcon(path.c_str(), "Name", block.header()));
    if (c.file) {
      EXPECT_EQ(readFile(path), *c.file);
    } else {
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

// The record's writes fail part-way (the file may grow only so far): the file is cut back and
// the header keeps its count.
TEST(QrxAppendIcon, AFailedWriteLeavesTheLibraryAsItWas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes library = libraryBytes("Lib", {{"Skull", skull()}});
  // The death test's child runs this test again from its start, so the file must be found
  // under the same name in both processes.
  const fs::path dir = fs::path(TESSALY_BINARY_DIR) / "tests" / "wps" / "qrx_append_failure";
  fs::create_directories(dir);
  for (const std::size_t room : {std::size_t{4}, std::size_t{12}, std::size_t{40}}) {
    SCOPED_TRACE(room);
    const fs::path path = dir / ("lib" + std::to_string(room) + ".qrx");
    writeFile(path, library);
    EXPECT_EXIT(
        {
          std::signal(SIGXFSZ, SIG_IGN);
          rlimit limit{};
          getrlimit(RLIMIT_FSIZE, &limit);
          limit.rlim_cur = library.size() + room;
          setrlimit(RLIMIT_FSIZE, &limit);
          IconBlock block(floppy());
          std::exit(qrx::appendIcon(path.c_str(), "Floppy", block.header()) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), library);
    // Without the limit the same append goes through.
    IconBlock block(floppy());
    const auto added = qrx::appendIcon(path.c_str(), "Floppy", block.header());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->offset, library.size());
  }
  fs::remove_all(dir);
}

// ---- markIconDeleted ---------------------------------------------------------------------

TEST(QrxMarkIconDeleted, ChangesExactlyTheFirstByteOfALiveRecord) {
  TestDirectory dir;
  const fs::path path = dir / "lib.qrx";
  writeFile(path,
            libraryBytes("Lib", {{"Skull", skull()}, {"Note", note()}, {"Floppy", floppy()}}));
  const Bytes before = readFile(path);
  const std::size_t offset = viewLibrary(path).records[1].offset;
  qrx::markIconDeleted(path.c_str(), static_cast<ULONG>(offset));
  Bytes expected = before;
  expected[offset] = 0xFF;
  EXPECT_EQ(readFile(path), expected);
  EXPECT_EQ(liveNames(viewLibrary(path)), (std::vector<std::string>{"Skull", "Floppy"}));
}

TEST(QrxMarkIconDeleted, LeavesEverythingAloneWhereNoLiveRecordStarts) {
  TestDirectory dir;
  const fs::path path = dir / "lib.qrx";
  // The library's name holds the bytes "ci", as a live record's signature.
  writeFile(path, libraryBytes("Magic icons", {{"Skull", skull()}, {"Gone", note(), true}}));
  const LibraryView view = viewLibrary(path);
  const Bytes before = readFile(path);
  const ULONG cases[] = {
      0,                                                               // the header
      static_cast<ULONG>(10 + std::string("Magic icons").find("ci")),  // "ci" in the name
      static_cast<ULONG>(view.records[0].offset + 1),  // inside a record (a stale offset)
      static_cast<ULONG>(view.records[0].offset + 20),
      static_cast<ULONG>(view.records[1].offset),  // a record deleted already
      static_cast<ULONG>(before.size()),           // the end of the file
      static_cast<ULONG>(before.size() + 100),
  };
  for (const ULONG offset : cases) {
    SCOPED_TRACE(offset);
    qrx::markIconDeleted(path.c_str(), offset);
    EXPECT_EQ(readFile(path), before);
  }
  qrx::markIconDeleted((dir / "missing.qrx").c_str(), 140);
  EXPECT_FALSE(fs::exists(dir / "missing.qrx"));
}

// ---- writeLibraryName --------------------------------------------------------------------

TEST(QrxWriteLibraryName, RewritesTheNameAndKeepsEveryOtherHeaderByte) {
  TestDirectory dir;
  const fs::path path = dir / "lib.qrx";
  Bytes bytes = libraryBytes("A rather long old name", {{"Skull", skull()}});
  // Fields the shell never reads, and bytes behind the name's terminator, are kept as they are.
  bytes[2] = 0x03;
  bytes[4] = 0xEF;
  bytes[7] = 0xDE;
  bytes[8] = 0x05;
  bytes[139] = 0x5A;
  const std::string longName(180, 'L');
  const struct {
    std::string name;
    std::string stored;
  } cases[] = {{"New", "New"}, {"", ""}, {longName, longName.substr(0, 129)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path, bytes);
    qrx::writeLibraryName(path.c_str(), c.name.c_str());
    Bytes expected = bytes;
    std::memcpy(expected.data() + 10, c.stored.c_str(), c.stored.size() + 1);
    EXPECT_EQ(readFile(path), expected);
  }
}

TEST(QrxWriteLibraryName, NeverWritesAHeaderItCouldNotReadAsALibrarys) {
  const Bytes library = libraryBytes("Lib", {});
  Bytes notLibrary = libraryBytes("Lib", {});
  notLibrary[1] = 'X';
  const Bytes cases[] = {Bytes(library.begin(), library.begin() + 139), Bytes{}, notLibrary};
  for (const Bytes& file : cases) {
    SCOPED_TRACE(file.size());
    TestDirectory dir;
    const fs::path path = dir / "lib.qrx";
    writeFile(path, file);
    qrx::writeLibraryName(path.c_str(), "Name");
    EXPECT_EQ(readFile(path), file);
  }
  TestDirectory dir;
  qrx::writeLibraryName((dir / "none.qrx").c_str(), "Name");
  EXPECT_FALSE(fs::exists(dir / "none.qrx"));
}

// ---- loadIconBlock -----------------------------------------------------------------------

TEST(QrxLoadIconBlock, TakesIconDataBelowTheLimit) {
  for (const auto& [size, accepted] :
       {std::pair{24971u, true}, std::pair{24972u, false}, std::pair{1u, true}}) {
    SCOPED_TRACE(size);
    IconBlock block(Bytes(size, 0x42), 24972);
    block.header()->pIconData = nullptr;  // the block's own data area is taken in any case
    EXPECT_EQ(qrx::loadIconBlock(block.header()), accepted);
    EXPECT_EQ(block.header()->fFormat, static_cast<ULONG>(ICON_DATA));
    EXPECT_EQ(block.header()->pIconData, block.memory.data() + sizeof(ICONINFO));
    EXPECT_EQ(block.header()->cbIconData, size);
  }
}

TEST(QrxLoadIconBlock, ReadsAnIconFileOfAtMostTheLimit) {
  TestDirectory dir;
  const struct {
    std::size_t size;
    bool accepted;
  } cases[] = {{24972, true}, {24973, false}, {888, true}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes file(c.size);
    for (std::size_t i = 0; i < c.size; ++i) file[i] = static_cast<std::uint8_t>(i * 13);
    const fs::path path = dir / ("icon" + std::to_string(c.size) + ".ico");
    writeFile(path, file);
    IconBlock block({}, 24972);
    block.header()->fFormat = ICON_FILE;
    std::string name = path.string();
    block.header()->pszFileName = name.data();
    EXPECT_EQ(qrx::loadIconBlock(block.header()), c.accepted);
    EXPECT_EQ(block.header()->fFormat, static_cast<ULONG>(ICON_DATA));
    const std::size_t taken = std::min<std::size_t>(c.size, 24972);
    EXPECT_EQ(block.header()->cbIconData, taken);
    EXPECT_EQ(block.data(), Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(taken)));
  }
  IconBlock missing({}, 24972);
  missing.header()->fFormat = ICON_FILE;
  std::string name = (dir / "missing.ico").string();
  missing.header()->pszFileName = name.data();
  EXPECT_FALSE(qrx::loadIconBlock(missing.header()));
  IconBlock unnamed({}, 24972);
  unnamed.header()->fFormat = ICON_FILE;
  EXPECT_FALSE(qrx::loadIconBlock(unnamed.header()));
}

TEST(QrxLoadIconBlock, CopiesAPointerResourceOfAModule) {
  char failName[64] = "";
  HMODULE module = NULLHANDLE;
  ASSERT_EQ(DosLoadModule(failName, sizeof failName, QRX_MODULE_FILE, &module), NO_ERROR);
  PVOID resource = nullptr;
  ULONG size = 0;
  ASSERT_EQ(DosQueryResourceSize(module, RT_POINTER, 101, &size), NO_ERROR);
  ASSERT_EQ(DosGetResource(module, RT_POINTER, 101, &resource), NO_ERROR);
  const Bytes expected(static_cast<const std::uint8_t*>(resource),
                       static_cast<const std::uint8_t*>(resource) + size);
  DosFreeResource(resource);

  IconBlock block({}, 24972);
  block.header()->fFormat = ICON_RESOURCE;
  block.header()->hmod = module;
  block.header()->resid = 101;
  EXPECT_TRUE(qrx::loadIconBlock(block.header()));
  EXPECT_EQ(block.data(), expected);

  IconBlock absent({}, 24972);
  absent.header()->fFormat = ICON_RESOURCE;
  absent.header()->hmod = module;
  absent.header()->resid = 9999;
  EXPECT_FALSE(qrx::loadIconBlock(absent.header()));
}

TEST(QrxLoadIconBlock, AnUnknownFormatHoldsNothingToStore) {
  IconBlock block(Bytes(10, 1), 24972);
  block.header()->fFormat = 0;
  block.header()->cbIconData = 0xFFFFFFF0;  // whatever the shell left there
  EXPECT_TRUE(qrx::loadIconBlock(block.header()));
  EXPECT_EQ(block.header()->fFormat, static_cast<ULONG>(ICON_DATA));
  EXPECT_EQ(block.header()->cbIconData, 0u);
  TestDirectory dir;
  const fs::path path = dir / "lib.qrx";
  writeFile(path, libraryBytes("Lib", {}));
  EXPECT_FALSE(qrx::appendIcon(path.c_str(), "Nothing", block.header()));
  EXPECT_EQ(fs::file_size(path), 140u);
}

// ---- checkLibraryFile --------------------------------------------------------------------

TEST(QrxCheckLibraryFile, AcceptsLibrariesAndPlacesForANewOne) {
  TestDirectory dir;
  writeFile(dir / "lib.qrx", libraryBytes("Lib", {}));
  writeFile(dir / "text.txt", {'h', 'e', 'l', 'l', 'o'});
  writeFile(dir / "one.bin", {'L'});
  writeFile(dir / "empty.bin", {});
  fs::create_directory(dir / "folder");
  const struct {
    fs::path path;
    bool accepted;
  } cases[] = {
      {dir / "lib.qrx", true},
      {dir / "new.qrx", true},
      {dir / "folder", false},
      {dir / "text.txt", false},
      {dir / "one.bin", false},
      {dir / "empty.bin", false},
      {dir / "missing" / "new.qrx", false},
      {dir / "text.txt" / "new.qrx", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(qrx::checkLibraryFile(c.path.c_str()), c.accepted);
  }
  EXPECT_FALSE(fs::exists(dir / "new.qrx")) << "checking creates nothing";
  EXPECT_FALSE(qrx::checkLibraryFile(nullptr));
}

}  // namespace
