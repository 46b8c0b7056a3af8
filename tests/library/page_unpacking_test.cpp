#include "library/page_unpacking.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

using tessaly::tests::Bytes;
using tessaly::tests::textBytes;

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Tokens of the second compression, put together bit by bit from the format's description.
Bytes literals(const std::string& s) {
  return join({{static_cast<std::uint8_t>(s.size() << 2)}, textBytes(s)});
}
Bytes run(std::uint8_t count, std::uint8_t value) { return {0, count, value}; }
Bytes shortCopy(const std::string& lit, unsigned length, unsigned distance) {
  const unsigned token = 1 | (lit.size() << 2) | ((length - 3) << 4) | (distance << 7);
  return join(
      {{static_cast<std::uint8_t>(token), static_cast<std::uint8_t>(token >> 8)}, textBytes(lit)});
}
Bytes middleCopy(unsigned length, unsigned distance) {
  const unsigned token = 2 | ((length - 3) << 2) | (distance << 4);
  return {static_cast<std::uint8_t>(token), static_cast<std::uint8_t>(token >> 8)};
}
Bytes longCopy(const std::string& lit, unsigned length, unsigned distance) {
  const unsigned token = 3 | (lit.size() << 2) | (length << 6) | (distance << 12);
  return join({{static_cast<std::uint8_t>(token), static_cast<std::uint8_t>(token >> 8),
                static_cast<std::uint8_t>(token >> 16)},
               textBytes(lit)});
}
const Bytes kEnd{0, 0};

// Iteration records: a count, a pattern length, the pattern.
Bytes record(std::uint16_t count, const std::string& pattern) {
  return join(
      {{static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
        static_cast<std::uint8_t>(pattern.size()), static_cast<std::uint8_t>(pattern.size() >> 8)},
       textBytes(pattern)});
}

TEST(CompressedPages, EveryTokenFormWritesWhatTheDescriptionSays) {
  struct Case {
    const char* name;
    Bytes packed;
    std::string page;
  };
  const std::vector<Case> cases{
      {"literal block", literals("OS/2"), "OS/2"},
      {"run", run(5, 'z'), "zzzzz"},
      {"short copy after its literals", join({literals("ab"), shortCopy("cd", 4, 4)}), "abcdabcd"},
      {"short copy without literals, longest",
       join({literals("0123456789"), shortCopy("", 10, 10)}), "01234567890123456789"},
      {"middle copy from far back", join({literals("xyz"), run(200, '.'), middleCopy(6, 203)}),
       "xyz" + std::string(200, '.') + "xyz..."},
      {"long copy with fifteen literals", join({longCopy("abcdefghijklmno", 20, 15)}),
       "abcdefghijklmnoabcdefghijklmnoabcde"},
      {"long copy of length zero writes only its literals", longCopy("q", 0, 0), "q"},
      {"a copy overlapping itself repeats", join({literals("ab"), middleCopy(6, 1)}), "abbbbbbb"},
      {"end of page ignores what follows", join({literals("ok"), kEnd, literals("no")}), "ok"},
      {"empty data is an empty page", {}, ""},
  };
  for (const Case& c : cases) {
    auto page = unpackCompressedPage(c.packed, 4096);
    ASSERT_TRUE(page) << c.name << ": " << describe(page.error().fault);
    EXPECT_EQ(std::string(page->begin(), page->end()), c.page) << c.name;
  }
}

TEST(CompressedPages, DamageIsFoundAtItsToken) {
  struct Case {
    const char* name;
    Bytes packed;
    std::size_t pageSize;
    PageUnpackError error;
  };
  const Bytes four = literals("abcd");
  Bytes cutShortCopy = shortCopy("xyz", 3, 1);
  cutShortCopy.pop_back();
  const std::vector<Case> cases{
      {"literals cut short", {4 << 2, 'a', 'b'}, 64, {PageFault::Truncated, 0}},
      {"run cut short", join({four, {0, 3}}), 64, {PageFault::Truncated, 5}},
      {"end marker cut short", join({four, {0}}), 64, {PageFault::Truncated, 5}},
      {"short copy token cut short", join({four, {0x41}}), 64, {PageFault::Truncated, 5}},
      {"short copy literals cut short", join({four, cutShortCopy}), 64, {PageFault::Truncated, 5}},
      {"long copy token cut short", join({four, {0x03, 0x00}}), 64, {PageFault::Truncated, 5}},
      {"run past the page", join({four, run(61, 'x')}), 64, {PageFault::Overrun, 5}},
      {"literals past the page",
       join({literals("abc"), literals("de")}),
       4,
       {PageFault::Overrun, 4}},
      {"copy past the page", join({four, middleCopy(4, 4)}), 7, {PageFault::Overrun, 5}},
      {"copy from before the page",
       join({four, shortCopy("", 3, 5)}),
       64,
       {PageFault::CopiesBeforePage, 5}},
      {"copy at distance zero",
       join({four, middleCopy(3, 0)}),
       64,
       {PageFault::CopiesBeforePage, 5}},
      {"copy before anything was written",
       longCopy("", 3, 1),
       64,
       {PageFault::CopiesBeforePage, 0}},
  };
  for (const Case& c : cases) {
    auto page = unpackCompressedPage(c.packed, c.pageSize);
    ASSERT_FALSE(page) << c.name;
    EXPECT_EQ(page.error(), c.error)
        << c.name << ": " << describe(page.error().fault) << " at " << page.error().offset;
  }
}

TEST(CompressedPages, AFullPageIsAllowedAndOneByteMoreIsNot) {
  const Bytes full = join({literals("ab"), middleCopy(6, 2)});
  auto page = unpackCompressedPage(full, 8);
  ASSERT_TRUE(page);
  EXPECT_EQ(std::string(page->begin(), page->end()), "abababab");
  EXPECT_FALSE(unpackCompressedPage(full, 7));
}

TEST(IteratedPages, RecordsRepeatTheirPatternsInOrder) {
  struct Case {
    const char* name;
    Bytes packed;
    std::string page;
  };
  const std::vector<Case> cases{
      {"one record", record(3, "ab"), "ababab"},
      {"records follow each other", join({record(2, "x"), record(1, "yz"), record(3, "-")}),
       "xxyz---"},
      {"a count of zero writes nothing", join({record(0, "lost"), record(1, "kept")}), "kept"},
      {"an empty pattern writes nothing", join({record(900, ""), record(2, "k")}), "kk"},
      {"a record filling the page", record(8, "ab"), "abababababababab"},
  };
  for (const Case& c : cases) {
    auto page = unpackIteratedPage(c.packed, 16);
    ASSERT_TRUE(page) << c.name << ": " << describe(page.error().fault);
    EXPECT_EQ(std::string(page->begin(), page->end()), c.page) << c.name;
  }
}

TEST(IteratedPages, DamageIsFoundAtItsRecord) {
  struct Case {
    const char* name;
    Bytes packed;
    PageUnpackError error;
  };
  const std::vector<Case> cases{
      {"record header cut short", join({record(1, "ab"), {1, 0, 1}}), {PageFault::Truncated, 6}},
      {"pattern cut short", join({record(1, "ab"), {1, 0, 5, 0, 'a'}}), {PageFault::Truncated, 6}},
      {"more than the page", join({record(1, "ab"), record(8, "xy")}), {PageFault::Overrun, 6}},
      {"a huge count", record(0xFFFF, "abcdefgh"), {PageFault::Overrun, 0}},
  };
  for (const Case& c : cases) {
    auto page = unpackIteratedPage(c.packed, 16);
    ASSERT_FALSE(page) << c.name;
    EXPECT_EQ(page.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace tessaly
