// The librarian's pieces on their own: names, lookups, the listing line, the sorts, the switch
// operands and the escaping of terminal text.

#include <gtest/gtest.h>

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
#include "librarian/terminal_text.h"
#include "library/icon_compressor.h"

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
  for (const IconEntry& e : document.entries()) all.push_back(e.name);
  return all;
}

TEST(DeriveEntryName, FromArguments) {
  const struct {
    const char* argument;
    const char* name;
  } cases[] = {
      {"C:\\ICONS\\FOLDER.ICO", "Folder"},  // an OS/2 path
      {"icons/FOLDER.ICO", "Folder"},       // a path on this system
      {"icons\\sub/MyDisk.ico", "MyDisk"},  // mixed separators: after the last of either
      {"icons/MyDisk.ico", "MyDisk"},       // a lower-case letter keeps the spelling
      {"a.b.ico", "a"},
      {"123.ICO", "123"},
      {"X.ICO", "X"},
      {"ABC-DEF_1", "Abc-def_1"},
      {".ico", ""},
      {"dir.d/NAME", "Name"},        // only the last component is cut at a full stop
      {"C:FOLDER.ICO", "C:folder"},  // a drive colon is not a separator here
  };
  for (const auto& c : cases) EXPECT_EQ(tessaly::deriveEntryName(c.argument), c.name) << c.argument;
  EXPECT_EQ(tessaly::deriveEntryName(std::string(200, 'q') + ".ico"), std::string(129, 'q'));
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
  document.editEntries().push_back(entry("FOLDER"));  // a namesake, as the shell side may append
  document.addOrReplace(entry("\xC4pfel"));           // a byte outside A to Z keeps its case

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
      const std::string& stored = document.entries()[static_cast<std::size_t>(i)].name;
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
      case 5: document.editEntries().push_back(entry(randomName())); break;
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
  for (const IconEntry& e : document.entries()) {
    const std::string current = icons[std::stoul(e.name.substr(1))];
    EXPECT_LE(previous, current);
    previous = current;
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
    const tessaly::RunSettings settings = tessaly::firstPass(c.arguments);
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

// A loaded library is read in place until something needs whole entries; both forms must show
// the same directory and save the same bytes.
TEST(LoadedDirectory, ViewsInPlaceAgreeWithCopiedEntries) {
  std::vector<std::uint8_t> file(140, 0);
  file[0] = 0x4C;
  file[1] = 0x49;
  file[8] = 3;
  auto append = [&](std::uint16_t signature, const std::string& name, const std::string& icon) {
    const IconEntry e = entry(name, icon);
    std::vector<std::uint8_t> record;
    ASSERT_EQ(e.appendTo(record), tessaly::FormatError::None);
    record[0] = static_cast<std::uint8_t>(signature & 0xFF);
    file.insert(file.end(), record.begin(), record.end());
  };
  append(0x6963, "first", "icon one");
  append(0x69FF, "gone", "icon two");
  append(0x6963, "Third", "icon three, a longer one");

  for (const bool undelete : {false, true}) {
    std::ostringstream out;
    LibraryDocument inPlace;
    ASSERT_EQ(inPlace.openBytes(file, "lib", {false, undelete}, out), tessaly::OpenOutcome::Loaded);
    EXPECT_TRUE(inPlace.modified()) << "a dropped or restored record means a rewrite";
    EXPECT_EQ(inPlace.findIcon("THIRD"), undelete ? 2 : 1);
    const std::vector<std::uint8_t> savedInPlace = inPlace.toBytes();
    std::vector<std::string> viewed;
    for (int i = 0; i < inPlace.entryCount(); ++i) viewed.emplace_back(inPlace.entryView(i).name);

    EXPECT_EQ(names(inPlace), viewed);  // entries() copies them out
    EXPECT_EQ(inPlace.toBytes(), savedInPlace);
    for (int i = 0; i < inPlace.entryCount(); ++i) {
      const tessaly::EntryView view = inPlace.entryView(i);
      const IconEntry& copied = inPlace.entries()[static_cast<std::size_t>(i)];
      EXPECT_EQ(view.iconSize, copied.iconSize);
      EXPECT_TRUE(std::equal(view.packedData.begin(), view.packedData.end(),
                             copied.packedData.begin(), copied.packedData.end()));
    }
    EXPECT_EQ(savedInPlace.size(),
              file.size() - (undelete ? 0 : 10 + 4 + entry("gone", "icon two").packedData.size()));
  }
}

}  // namespace
