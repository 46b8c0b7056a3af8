// The librarian's pieces on their own: names, lookups, the listing line, the sorts, the switch
// operands and the escaping of terminal text.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "librarian/command_line.h"
#include "librarian/icon_adding.h"
#include "librarian/icon_extraction.h"
#include "librarian/library_document.h"
#include "librarian/library_editing.h"
#include "librarian/library_listing.h"
#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/terminal_text.h"

namespace {

using tessaly::IconEntry;
using tessaly::LibraryDocument;

std::span<const std::uint8_t> asBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

IconEntry entry(const std::string& name, const std::string& icon = "icon") {
  IconEntry e;
  e.name = name;
  e.iconSize = static_cast<std::int16_t>(icon.size());
  e.packedData = tessaly::compressIcon(asBytes(icon));
  return e;
}

std::vector<std::string> names(const LibraryDocument& document) {
  std::vector<std::string> all;
  for (int i = 0; i < document.entryCount(); ++i) all.emplace_back(document.entryView(i).name);
  return all;
}

TEST(LibraryPath, ExtensionAddedUnlessPresentInAnyCase) {
  const struct {
    const char* argument;
    const char* path;
  } cases[] = {{"mylib", "mylib.qrx"},     {"MYLIB.QRX", "MYLIB.QRX"},
               {"x.ico", "x.ico.qrx"},     {"a.Qrx", "a.Qrx"},
               {"qrx", "qrx.qrx"},         {".qrx", ".qrx"},
               {"dir/lib", "dir/lib.qrx"}, {"", ".qrx"}};
  for (const auto& c : cases) EXPECT_EQ(tessaly::libraryPathFor(c.argument), c.path) << c.argument;
}

TEST(FindIcon, IgnoresTheCaseOfAToZOnlyAndTakesTheFirstMatch) {
  LibraryDocument document;
  document.addOrReplace(entry("Folder"));
  document.addOrReplace(entry("disk"));
  document.appendEntry(entry("FOLDER"));     // a namesake, as the shell side may append
  document.addOrReplace(entry("\xC4pfel"));  // a byte outside A to Z keeps its case

  EXPECT_EQ(document.findIcon("folder"), 0);
  EXPECT_EQ(document.findIcon("FOLDER"), 0);
  EXPECT_EQ(document.findIcon("DISK"), 1);
  EXPECT_EQ(document.findIcon("Fold"), -1) << "never a prefix";
  EXPECT_EQ(document.findIcon("Folders"), -1);
  EXPECT_EQ(document.findIcon(""), -1);
  EXPECT_EQ(document.findIcon("\xC4PFEL"), 3);
  EXPECT_EQ(document.findIcon("\xE4pfel"), -1);
}

// The lookup keeps an index; it must answer what a walk over the directory answers, whatever
// edits came before.
TEST(FindIcon, AgreesWithAWalkOverTheDirectoryAfterEdits) {
  auto walk = [](const LibraryDocument& document, const std::string& name) {
    for (int i = 0; i < document.entryCount(); ++i) {
      const std::string_view stored = document.entryView(i).name;
      if (stored.size() != name.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k)
        same = std::tolower(static_cast<unsigned char>(stored[k])) ==
               std::tolower(static_cast<unsigned char>(name[k]));
      if (same) return i;
    }
    return -1;
  };
  std::mt19937 random(7);
  auto randomName = [&] {
    std::string name;
    for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i)
      name += "aAbB"[random() % 4];
    return name;
  };
  LibraryDocument document;
  std::ostringstream out;
  for (int step = 0; step < 400; ++step) {
    switch (random() % 6) {
      case 0:
      case 1:
      case 2: document.addOrReplace(entry(randomName())); break;
      case 3: tessaly::deleteIcon(document, randomName(), out); break;
      case 4: tessaly::sortIcons(document, false, 9, out); break;
      case 5: document.appendEntry(entry(randomName())); break;
    }
    const std::string probe = randomName();
    ASSERT_EQ(document.findIcon(probe), walk(document, probe))
        << "step " << step << " probe " << probe;
  }
}

TEST(ListingLine, ColumnsAndRatio) {
  auto withSizes = [](const std::string& name, int iconSize, int packedSize) {
    IconEntry e;
    e.name = name;
    e.iconSize = static_cast<std::int16_t>(iconSize);
    e.packedData.assign(static_cast<std::size_t>(packedSize), 0);
    return e;
  };
  const struct {
    IconEntry e;
    const char* line;
  } cases[] = {
      {withSizes("folder", 766, 312), "folder               766     312      60%"},
      {withSizes("grown", 100, 112), "grown                100     112     -12%"},
      {withSizes("sixteen-chars-xx", 888, 200), "sixteen-chars-xx     888     200      78%"},
      {withSizes("twenty-characters-xx", 888, 200),
       "twenty-characters-xx     888     200      78%"},
      {withSizes("damaged", 0, 5), "damaged                0       5       0%"},
      {withSizes("", 25000, 28126), "                   25000   28126     -12%"},
      {withSizes("\x1b[31mred", 3, 1),
       "\\x1b[31mred"
       "     "
       "       3       1      67%"},
  };
  for (const auto& c : cases) EXPECT_EQ(tessaly::formatListingLine(tessaly::viewOf(c.e)), c.line);
}

TEST(Sorting, NamesCompareAsUnsignedBytesWithPrefixesFirst) {
  const struct {
    const char* a;
    const char* b;
  } ordered[] = {{"Zebra", "apple"}, {"abc", "abcd"}, {"", "a"}, {"a\x7F", "a\x80"}, {"B", "a"}};
  for (const auto& c : ordered) {
    EXPECT_LT(tessaly::compareNames(entry(c.a), entry(c.b)), 0) << c.a << " / " << c.b;
    EXPECT_GT(tessaly::compareNames(entry(c.b), entry(c.a)), 0) << c.b << " / " << c.a;
  }
  EXPECT_EQ(tessaly::compareNames(entry("same"), entry("same")), 0);
}

TEST(Sorting, ContentsCompareAsUnsignedBytesWithTheShorterFirst) {
  const struct {
    std::string a;
    std::string b;
  } ordered[] = {{"\x01\xFF", "\x02\x00"}, {"ab", "abc"}, {"\x7F", "\x80"}};
  for (const auto& c : ordered) {
    EXPECT_LT(tessaly::compareContents(asBytes(c.a), asBytes(c.b)), 0);
    EXPECT_GT(tessaly::compareContents(asBytes(c.b), asBytes(c.a)), 0);
  }
  EXPECT_EQ(tessaly::compareContents(asBytes("same"), asBytes("same")), 0);
}

TEST(Sorting, ByNameAndByExpandedContent) {
  LibraryDocument document;
  document.addOrReplace(entry("apple", "\x03zz"));
  document.addOrReplace(entry("Zebra",
                              "\x01"
                              "bb"));
  document.addOrReplace(entry("abcd", "\x02"));
  document.addOrReplace(entry("abc",
                              "\x01"
                              "b"));
  std::ostringstream out;

  tessaly::sortIcons(document, false, 9, out);
  EXPECT_EQ(names(document), (std::vector<std::string>{"Zebra", "abc", "abcd", "apple"}));
  EXPECT_EQ(out.str(), "Sorting library\n");

  out.str("");
  tessaly::sortIcons(document, true, 0, out);  // any requested width reads 9-bit codes
  EXPECT_EQ(names(document), (std::vector<std::string>{"abc", "Zebra", "abcd", "apple"}));
  EXPECT_EQ(out.str(), "Sorting library\nBinary sort\n");
  EXPECT_TRUE(document.modified());
}

TEST(Sorting, ContentSortOfManyEqualAndPrefixedIconsIsAConsistentOrder) {
  // Icons that are prefixes of each other: a comparison that called them equal would not be a
  // consistent order. The result must still be sorted.
  LibraryDocument document;
  std::mt19937 random(3);
  std::vector<std::string> icons;
  for (int i = 0; i < 300; ++i) {
    std::string icon(1 + random() % 4, 'a');
    icon.back() = static_cast<char>('a' + random() % 2);
    icons.push_back(icon);
    document.addOrReplace(entry("n" + std::to_string(i), icon));
  }
  std::ostringstream out;
  tessaly::sortIcons(document, true, 9, out);
  ASSERT_EQ(document.entryCount(), 300);
  std::string previous;
  for (const std::string& name : names(document)) {
    const std::string current = icons[std::stoul(name.substr(1))];
    EXPECT_LE(previous, current);
    previous = current;
  }
}

// A library too large to hold expanded is sorted in parts and merged: the order must be the one a
// sort of the whole gives, equal icons in their old order included.
TEST(Sorting, ContentSortInPartsGivesTheOrderOfOneSort) {
  LibraryDocument document;
  std::mt19937 random(5);
  for (int i = 0; i < 400; ++i) {
    // Few distinct icons, many sharing long beginnings, some equal, some prefixes of others.
    std::string icon(200 + random() % 3 * 50, 'x');
    icon[random() % icon.size()] = static_cast<char>('a' + random() % 3);
    document.addOrReplace(entry("n" + std::to_string(i), icon));
  }
  const std::vector<std::size_t> whole = tessaly::contentOrder(document);
  for (std::size_t memory : {1u, 999u, 5000u, 40000u}) {
    EXPECT_EQ(tessaly::contentOrder(document, memory), whole) << memory << " bytes";
  }
  std::vector<std::string> icons;
  for (std::size_t place : whole) {
    const IconEntry e = document.entry(static_cast<int>(place));
    const auto bytes =
        tessaly::expandIcon(e.packedData, static_cast<std::size_t>(e.iconSize)).bytes;
    icons.emplace_back(bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(std::is_sorted(icons.begin(), icons.end()));
  for (std::size_t k = 1; k < whole.size(); ++k) {
    if (icons[k] == icons[k - 1]) {
      EXPECT_LT(whole[k - 1], whole[k]) << "equal icons keep their order";
    }
  }
}

TEST(Switches, FirstPassNeedsTheExactArgument) {
  const struct {
    std::vector<std::string> arguments;
    bool ignoreHeader;
    bool undelete;
  } cases[] = {
      {{"lib", "-i"}, true, false},        {{"lib", "-f"}, true, false},
      {{"lib", "-u"}, false, true},        {{"lib", "-fx"}, false, false},
      {{"lib", "-I", "-U"}, false, false}, {{"-i"}, true, false},
      {{"lib", "-ux", "-i"}, true, false},
  };
  for (const auto& c : cases) {
    const tessaly::GlyphboxSettings settings = tessaly::firstPass(c.arguments);
    EXPECT_EQ(settings.ignoreHeader, c.ignoreHeader);
    EXPECT_EQ(settings.undelete, c.undelete);
  }
}

TEST(Switches, CodeWidthOperandReadsLikeAtoi) {
  const struct {
    const char* operand;
    long long value;
  } cases[] = {{"", 0},      {"9", 9},    {"  12x", 12},           {"+7", 7}, {"-3", -3}, {"x5", 0},
               {"\t10", 10}, {"0009", 9}, {"99999999999", INT_MAX}};
  for (const auto& c : cases) EXPECT_EQ(tessaly::parseCodeWidth(c.operand), c.value) << c.operand;
}

TEST(TerminalText, ControlCharactersAreEscaped) {
  const struct {
    std::string raw;
    std::string shown;
  } cases[] = {
      {"plain name", "plain name"},
      {"\x1b[2J", "\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there", "tab\\x09here"},
      {"del\x7F", "del\\x7f"},
      {"\xC2\x9B"
       "31m",
       "\\xc2\\x9b31m"},                                         // a C1 control in UTF-8
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // other UTF-8 passes
      {"\x82pfel", "\x82pfel"},                                  // an 8-bit code page letter passes
  };
  for (const auto& c : cases) EXPECT_EQ(tessaly::printable(c.raw), c.shown);
}

TEST(Extraction, StoredNamesMakeFileNamesInTheCurrentDirectory) {
  const struct {
    std::string stored;
    std::string file;
  } cases[] = {{"Folder", "Folder"},
               {"../up", ".._up"},
               {"/etc/passwd", "_etc_passwd"},
               {std::string("a\0b", 3), "a_b"},
               {"..", ".."},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(tessaly::safeFileNameFor(c.stored), c.file);
}

}  // namespace

namespace {

// A loaded library keeps its packed icons in the file: what the document shows and saves must be
// what the records hold, with the dropped or restored record as the options say.
TEST(LoadedDirectory, ShowsAndSavesWhatTheRecordsHold) {
  const std::vector<IconEntry> records = {entry("first", "icon one"), entry("gone", "icon two"),
                                          entry("Third", "icon three, a longer one")};
  std::vector<std::uint8_t> file(140, 0);
  file[0] = 0x4C;
  file[1] = 0x49;
  file[8] = 3;
  for (const IconEntry& e : records) {
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(e.appendTo(record));
    if (e.name == "gone") record[0] = 0xFF;  // deleted in place
    file.insert(file.end(), record.begin(), record.end());
  }

  for (const bool undelete : {false, true}) {
    SCOPED_TRACE(undelete ? "undelete" : "normal");
    std::ostringstream out;
    LibraryDocument document;
    ASSERT_EQ(document.openBytes(file, "lib", {false, undelete}, out),
              tessaly::OpenOutcome::Loaded);
    EXPECT_TRUE(document.modified()) << "a dropped or restored record means a rewrite";
    std::vector<IconEntry> kept = records;
    if (!undelete) kept.erase(kept.begin() + 1);
    ASSERT_EQ(document.entryCount(), static_cast<int>(kept.size()));
    EXPECT_EQ(document.findIcon("THIRD"), undelete ? 2 : 1);
    std::vector<std::uint8_t> expected(file.begin(), file.begin() + 140);
    expected[8] = static_cast<std::uint8_t>(kept.size());
    for (int i = 0; i < document.entryCount(); ++i) {
      const IconEntry& want = kept[static_cast<std::size_t>(i)];
      const tessaly::EntryView view = document.entryView(i);
      EXPECT_EQ(view.name, want.name);
      EXPECT_EQ(view.iconSize, want.iconSize);
      EXPECT_EQ(view.packedSize(), want.packedSize());
      const std::span<const std::uint8_t> packed = document.packedData(i);
      EXPECT_TRUE(
          std::equal(packed.begin(), packed.end(), want.packedData.begin(), want.packedData.end()));
      EXPECT_EQ(document.entry(i).packedData, want.packedData);
      ASSERT_TRUE(want.appendTo(expected));
    }
    EXPECT_EQ(document.toBytes(), expected);
  }
}

}  // namespace
