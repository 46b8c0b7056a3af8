#include "library/lx_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/little_endian.h"
#include "library/module_icons.h"
#include "library/os2_icon.h"
#include "tests/support/os2_module_writer.h"
#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using tests::Bytes;
using tests::IterationRecord;
using tests::LxModuleSpec;
using tests::LxPageSpec;
using tests::LxResourceSpec;

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
}

struct ExpectedIcon {
  std::uint16_t id;
  std::size_t size;
  std::uint64_t fingerprint;  // of the bytes an independent reading of the module cut out
};

// Every icon of the three real DLLs, byte for byte. The fingerprints of the packed DLL's icons
// come from a separate reading of its pages (a throwaway script following the format's
// description, not this reader).
TEST(RealModules, EveryIconOfThePackedDllIsReadByteForByte) {
  const Bytes file = tests::readBytes(tests::realProgramPath("xworkplace-icons.dll"));
  ASSERT_FALSE(file.empty());
  const std::vector<ExpectedIcon> expected{
      {100, 3344, 0x7960ff2e16fd4350},  {101, 3344, 0x6d031539f5711447},
      {102, 3344, 0xd17d13482190c8c1},  {103, 11312, 0xe137d7fbf924c740},
      {104, 3344, 0x01bfac2fcc2f0c9c},  {105, 3344, 0x7cb92709d686d9f9},
      {106, 11312, 0xbd9b7ede64c97044}, {107, 3344, 0x815c5f6587b408ce},
      {108, 3344, 0xabf8992be47b109f},  {109, 11312, 0x8c97dd811ac88101},
      {110, 2448, 0x260e914868c57f73},  {111, 2448, 0x9c3fc11f97dfd727},
      {112, 7824, 0x92a41147f6bec467},  {113, 7824, 0xda431d8a41c6654c},
  };
  auto icons = readModuleIcons(file);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_EQ(icons->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FoundIcon& icon = (*icons)[i];
    SCOPED_TRACE("resource " + std::to_string(expected[i].id));
    EXPECT_EQ(icon.place.source, IconSourceKind::Resource);
    EXPECT_EQ(icon.place.resourceType, 1);
    EXPECT_EQ(icon.place.resourceId, expected[i].id);
    ASSERT_EQ(icon.kind, FoundIconKind::Os2Icon) << icon.fault;
    EXPECT_EQ(icon.bytes.size(), expected[i].size);
    EXPECT_EQ(tests::fingerprint(icon.bytes), expected[i].fingerprint);
    EXPECT_TRUE(scanOs2Icon(icon.bytes).sound());
  }
  EXPECT_EQ(firstProgramIcon(*icons)->place.resourceId, 100);
}

// The plain pages of the book's DLLs lie one after the other from the data pages on (offsets
// checked by hand in a hex dump: data pages at 1536, 512-byte units), so each icon is a run of
// the file's own bytes.
TEST(RealModules, IconsOnPlainPagesAreTheFilesOwnBytes) {
  struct Case {
    const char* file;
    std::vector<std::pair<std::uint16_t, Bytes>> icons;
  };
  const Bytes chap10 = tests::readBytes(tests::realProgramPath("wpsbook-chap10-MIE02.DLL"));
  const Bytes chap13 = tests::readBytes(tests::realProgramPath("wpsbook-chap13-MIE02.DLL"));
  ASSERT_EQ(chap10.size(), 61013u);
  ASSERT_EQ(chap13.size(), 16291u);
  const std::vector<Case> cases{
      // Object 3 starts with page 3 at 1536 + 5 * 512; its icons at object offsets 0 and 5364.
      {"wpsbook-chap10-MIE02.DLL",
       {{300, slice(chap10, 4096, 5362)}, {301, slice(chap10, 4096 + 5364, 4066)}}},
      // Object 3 starts with page 3 at 1536 + 6 * 512.
      {"wpsbook-chap13-MIE02.DLL", {{300, slice(chap13, 4608, 5362)}}},
  };
  for (const Case& c : cases) {
    auto icons = readModuleIcons(tests::readBytes(tests::realProgramPath(c.file)));
    ASSERT_TRUE(icons) << c.file << ": " << icons.error();
    ASSERT_EQ(icons->size(), c.icons.size()) << c.file;
    for (std::size_t i = 0; i < c.icons.size(); ++i) {
      EXPECT_EQ((*icons)[i].place.resourceId, c.icons[i].first) << c.file;
      EXPECT_EQ((*icons)[i].kind, FoundIconKind::Os2Icon) << c.file;
      EXPECT_EQ((*icons)[i].bytes, c.icons[i].second) << c.file;
      EXPECT_TRUE(scanOs2Icon((*icons)[i].bytes).sound()) << c.file;
    }
  }
}

TEST(RealModules, TheOtherResourcesAreListedButNotTakenForIcons) {
  auto module = readLxModule(tests::readBytes(tests::realProgramPath("wpsbook-chap10-MIE02.DLL")));
  ASSERT_TRUE(module) << module.error();
  ASSERT_EQ(module->resources.size(), 4u);
  EXPECT_EQ(module->resources[2].type, 4);
  EXPECT_EQ(module->resources[2].id, 2000);
  EXPECT_EQ(module->resources[3].type, 5);
  EXPECT_EQ(module->objects.size(), 3u);
}

// Pages of 1024 bytes, so that one real icon spans pages of every kind.
constexpr std::uint32_t kPage = 1024;

Bytes realIcon() { return tests::readBytes(tests::realIconPath("fm2/compare.ico")); }

// Literal tokens of the second compression for the bytes, then the end of the page.
Bytes compressedAsLiterals(const Bytes& bytes) {
  Bytes packed;
  for (std::size_t at = 0; at < bytes.size(); at += 63) {
    const std::size_t n = std::min<std::size_t>(63, bytes.size() - at);
    packed.push_back(static_cast<std::uint8_t>(n << 2));
    packed.insert(packed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  packed.push_back(0);
  packed.push_back(0);
  return packed;
}

// Iteration records for the bytes: runs of equal bytes as one record, the rest 16 at a time.
Bytes iteratedAsRecords(const Bytes& bytes) {
  std::vector<IterationRecord> records;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t same = 1;
    while (at + same < bytes.size() && bytes[at + same] == bytes[at]) ++same;
    if (same >= 4) {
      records.push_back({static_cast<std::uint16_t>(same), {bytes[at]}});
      at += same;
      continue;
    }
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
    records.push_back({1, slice(bytes, at, n)});
    at += n;
  }
  return tests::iteratedPageData(records);
}

// The icon (2448 bytes) over three pages: plain, iterated, compressed; then a page of another
// resource.
LxModuleSpec spreadIcon(const Bytes& icon) {
  LxModuleSpec spec;
  spec.pageSize = kPage;
  spec.objects = {{{{0, slice(icon, 0, kPage)},
                    {1, iteratedAsRecords(slice(icon, kPage, kPage))},
                    {5, compressedAsLiterals(slice(icon, 2 * kPage, icon.size() - 2 * kPage))}}},
                  {{{0, Bytes(100, 'r')}, {3, {}}}}};
  spec.resources = {{1, 7, 1, 0, static_cast<std::uint32_t>(icon.size())}, {4, 9, 2, 0, 2 * kPage}};
  return spec;
}

TEST(LxModules, AnIconIsCutFromPlainIteratedAndCompressedPagesAlike) {
  const Bytes icon = realIcon();
  ASSERT_EQ(icon.size(), 2448u);
  for (const bool stub : {true, false}) {
    LxModuleSpec spec = spreadIcon(icon);
    spec.dosStub = stub;
    auto icons = readModuleIcons(tests::writeLxModule(spec));
    ASSERT_TRUE(icons) << icons.error();
    ASSERT_EQ(icons->size(), 1u) << "only type 1 is an icon";
    EXPECT_EQ((*icons)[0].place.resourceId, 7);
    EXPECT_EQ((*icons)[0].kind, FoundIconKind::Os2Icon);
    EXPECT_EQ((*icons)[0].bytes, icon) << (stub ? "behind a DOS stub" : "bare");
  }
}

TEST(LxModules, ShortAndZeroFilledPagesReadAsZerosUpToThePageSize) {
  const Bytes file = tests::writeLxModule(spreadIcon(realIcon()));
  auto module = readLxModule(file);
  ASSERT_TRUE(module) << module.error();
  LxUnpacking unpacking(1 << 20);
  auto bytes = cutLxResource(file, *module, module->resources[1], 1 << 20, unpacking);
  ASSERT_TRUE(bytes) << bytes.error();
  Bytes expected(100, 'r');
  expected.resize(2 * kPage, 0);
  EXPECT_EQ(*bytes, expected);
}

// Damage to one resource's pages leaves the others readable, and its reason names the page.
TEST(LxModules, ADamagedResourceIsReportedBesideTheSoundOnes) {
  const Bytes icon = realIcon();
  struct Case {
    const char* name;
    std::function<void(LxModuleSpec&)> damage;
    std::string fault;
  };
  const std::vector<Case> cases{
      {"compressed page overruns",
       [](LxModuleSpec& s) {
         s.objects[1].pages[0] = {
             5, {0, 255, 'x', 0, 255, 'x', 0, 255, 'x', 0, 255, 'x', 0, 255, 'x'}};
       },
       "page 4: packed data overruns its page (at byte 12 of its data)"},
      {"compressed page copies from before it",
       [](LxModuleSpec& s) {
         s.objects[1].pages[0] = {5, {4, 'a', 0x02 | (9 << 4), 0}};
       },
       "page 4: packed data copies from before its page (at byte 2 of its data)"},
      {"iterated page cut short",
       [](LxModuleSpec& s) {
         s.objects[1].pages[0] = {1, {3, 0, 2, 0, 'a'}};
       },
       "page 4: packed data cut short (at byte 0 of its data)"},
      {"invalid page",
       [](LxModuleSpec& s) {
         s.objects[1].pages[0] = {2, {}};
       },
       "page 4 is marked invalid"},
      {"range of pages",
       [](LxModuleSpec& s) {
         s.objects[1].pages[0] = {4, {}};
       },
       "page 4 is of kind 4, which is not read"},
      {"resource beyond its object", [](LxModuleSpec& s) { s.resources[1].size = 2 * kPage + 1; },
       "it lies outside the pages of object 2"},
      {"no such object", [](LxModuleSpec& s) { s.resources[1].object = 3; },
       "object 3 is not in the module"},
  };
  for (const Case& c : cases) {
    LxModuleSpec spec = spreadIcon(icon);
    spec.resources[1].type = 1;
    c.damage(spec);
    auto icons = readModuleIcons(tests::writeLxModule(spec));
    ASSERT_TRUE(icons) << c.name << ": " << icons.error();
    ASSERT_EQ(icons->size(), 2u) << c.name;
    EXPECT_EQ((*icons)[0].bytes, icon) << c.name;
    EXPECT_EQ((*icons)[1].kind, FoundIconKind::Damaged) << c.name;
    EXPECT_EQ((*icons)[1].fault, c.fault) << c.name;
    EXPECT_TRUE((*icons)[1].bytes.empty()) << c.name;
  }
}

TEST(LxModules, PagesOutsideTheFileAreReportedWithoutReadingThem) {
  const Bytes icon = realIcon();
  LxModuleSpec spec = spreadIcon(icon);
  spec.resources[1].type = 1;
  Bytes file = tests::writeLxModule(spec);
  // Page 4's data offset, moved far beyond the end (with the shift of 2 applied: 4 GiB on).
  const std::size_t entry =
      tests::lxHeaderOffset(spec) +
      readLe32(file.data() + tests::lxHeaderOffset(spec) + tests::kLxPageTableField) + 3 * 8;
  writeLe32(file.data() + entry, 0xFFFFFFFF);
  auto icons = readModuleIcons(file);
  ASSERT_TRUE(icons) << icons.error();
  EXPECT_EQ((*icons)[0].bytes, icon);
  EXPECT_EQ((*icons)[1].fault, "page 4 lies outside the file");
}

// What the icons found in a file hold, each counted with what it costs besides its bytes.
std::size_t heldFor(const std::vector<FoundIcon>& icons) {
  std::size_t held = 0;
  for (const FoundIcon& icon : icons) held += icon.bytes.size() + kFoundIconCost;
  return held;
}

std::string notReached(std::size_t after) {
  return "not read, nor the " + std::to_string(after) +
         " type-1 resources after it: the file holds more than the reader allows for it";
}

TEST(LxModules, ResourcesBeyondTheFilesShareOfMemoryAreRefused) {
  // Zero-filled pages cost 8 bytes of file each: 600 resources of a 64-page object of them would
  // ask for 150 MiB from a file of a few KiB.
  LxModuleSpec spec;
  spec.objects = {{std::vector<LxPageSpec>(64, LxPageSpec{3, {}})}};
  for (std::uint16_t id = 1; id <= 600; ++id) spec.resources.push_back({1, id, 1, 0, 64 * 4096});
  const Bytes file = tests::writeLxModule(spec);
  auto icons = readModuleIcons(file);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_LT(icons->size(), 600u);
  EXPECT_LE(heldFor(*icons), iconBytesLimit(file.size()) + kFoundIconCost);
  // Those within the limit are read (and being zeros, are no icons), the next are refused, and
  // one icon stands for those not come to.
  EXPECT_EQ(icons->front().fault, "not an OS/2 icon or pointer file");
  EXPECT_EQ((*icons)[icons->size() - 2].fault,
            "it would unpack to 262144 bytes, more than the reader allows for this file");
  EXPECT_EQ(icons->back().place.resourceId, icons->size());
  EXPECT_EQ(icons->back().fault, notReached(600 - icons->size()));

  // Resources of no bytes at all cost 14 bytes of table each.
  spec.resources.assign(30000, LxResourceSpec{1, 7, 1, 0, 0});
  const Bytes empty = tests::writeLxModule(spec);
  icons = readModuleIcons(empty);
  ASSERT_TRUE(icons) << icons.error();
  EXPECT_EQ(icons->size(), iconBytesLimit(empty.size()) / kFoundIconCost + 1);
}

// A compressed page of 64 KiB from a few hundred bytes of runs.
LxPageSpec fullCompressedPage(std::uint8_t value) {
  LxPageSpec page{5, {}};
  for (std::size_t written = 0; written < 0x10000; written += 255) {
    const std::size_t n = std::min<std::size_t>(255, 0x10000 - written);
    page.data.insert(page.data.end(), {0, static_cast<std::uint8_t>(n), value});
  }
  page.data.insert(page.data.end(), {0, 0});
  return page;
}

TEST(LxModules, UnpackingPagesOverAndOverIsBoundedByTheFilesSize) {
  // Each resource is one byte; what costs is unpacking the 64 KiB page it lies in.
  LxModuleSpec spec;
  spec.pageSize = 0x10000;
  spec.objects = {{{fullCompressedPage('a'), fullCompressedPage('b')}}};
  for (std::uint16_t id = 1; id <= 400; ++id) {
    spec.resources.push_back({1, id, 1, (id % 2) * spec.pageSize, 1});
  }
  // Resources taking turns between the two pages unpack one each, until the budget is spent.
  const Bytes file = tests::writeLxModule(spec);
  auto icons = readModuleIcons(file);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_EQ(icons->size(), 400u);
  EXPECT_EQ(icons->front().bytes, Bytes{'b'});
  EXPECT_EQ(icons->back().fault,
            "unpacking page 1 would take more than the reader allows for "
            "this file");
  const std::size_t affordable = iconBytesLimit(file.size()) / spec.pageSize;
  ASSERT_LT(affordable, 100u);
  for (std::size_t i = 0; i < affordable; ++i) EXPECT_EQ((*icons)[i].bytes.size(), 1u) << i;
  EXPECT_EQ((*icons)[affordable].kind, FoundIconKind::Damaged);
  // The same page read again and again is unpacked once.
  for (LxResourceSpec& resource : spec.resources) resource.offset = 7;
  icons = readModuleIcons(tests::writeLxModule(spec));
  ASSERT_TRUE(icons) << icons.error();
  for (const FoundIcon& icon : *icons) EXPECT_EQ(icon.bytes, Bytes{'a'}) << icon.fault;
}

TEST(LxModules, UnpackingCountsThePackedDataBesideThePage) {
  // Pages of 16 bytes, each naming the same 64 KiB of iteration records that write nothing: were
  // only the page counted, a few KiB of page table would have the reader scan gigabytes.
  constexpr std::size_t kPages = 64;
  LxModuleSpec spec;
  spec.pageSize = 16;
  const Bytes nothing =
      tests::iteratedPageData(std::vector<IterationRecord>(16383, IterationRecord{7, {}}));
  spec.objects = {{{LxPageSpec{1, nothing}}}};
  spec.objects[0].pages.resize(kPages, LxPageSpec{1, {}});
  spec.resources = {{1, 1, 1, 0, kPages * 16}};
  Bytes file = tests::writeLxModule(spec);
  const std::size_t table =
      tests::lxHeaderOffset(spec) +
      readLe32(file.data() + tests::lxHeaderOffset(spec) + tests::kLxPageTableField);
  for (std::size_t page = 1; page < kPages; ++page) {
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(table), 8,
                file.begin() + static_cast<std::ptrdiff_t>(table + 8 * page));
  }
  const std::size_t affordable = iconBytesLimit(file.size()) / (nothing.size() + 16);
  ASSERT_LT(affordable, kPages);
  auto icons = readModuleIcons(file);
  ASSERT_TRUE(icons) << icons.error();
  ASSERT_EQ(icons->size(), 1u);
  EXPECT_EQ(icons->front().fault, "unpacking page " + std::to_string(affordable + 1) +
                                      " would take more than the reader allows for this file");
}

TEST(LxModules, DamagedTablesMakeTheWholeModuleUnreadable) {
  struct Case {
    const char* name;
    std::size_t field;
    std::uint32_t value;
    std::string error;
  };
  const std::vector<Case> cases{
      {"absurd resource count", tests::kLxResourceCountField, 0xFFFFFFFF,
       "the resource table lies outside the file"},
      {"resource table far away", tests::kLxResourceTableField, 0xFFFFFFF0,
       "the resource table lies outside the file"},
      {"absurd page count", tests::kLxPageCountField, 0x40000000,
       "the object page table lies outside the file"},
      {"absurd object count", tests::kLxObjectCountField, 0x10000000,
       "the object table lies outside the file"},
      {"page size zero", tests::kLxPageSizeField, 0, "a page size of 0 bytes"},
      {"page size huge", tests::kLxPageSizeField, 0x100000, "a page size of 1048576 bytes"},
  };
  const LxModuleSpec spec = spreadIcon(realIcon());
  for (const Case& c : cases) {
    Bytes file = tests::writeLxModule(spec);
    writeLe32(file.data() + tests::lxHeaderOffset(spec) + c.field, c.value);
    auto icons = readModuleIcons(file);
    ASSERT_FALSE(icons) << c.name;
    EXPECT_EQ(icons.error(), c.error) << c.name;
  }
  const Bytes file = tests::writeLxModule(spec);
  for (const std::size_t cut : {std::size_t{0x40}, std::size_t{0x80}, std::size_t{0x60 + 0x40}}) {
    auto icons =
        readModuleIcons(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(icons) << "cut at " << cut;
  }
  EXPECT_EQ(readModuleIcons(realIcon()).error(), "not an OS/2 program or DLL");
}

}  // namespace
}  // namespace tessaly
