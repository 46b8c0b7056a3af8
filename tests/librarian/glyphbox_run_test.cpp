// glyphbox end to end: the built program run on real files in a scratch directory, as a table of
// (files present, arguments) -> (lines after the banner, exit status, library bytes, files
// written).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "glyphbox_harness.h"
#include "library/header_template.h"
#include "library/icon_compressor.h"

namespace glyphbox_test {
namespace {

using Files = std::vector<std::pair<std::string, FileContents>>;

// A name ending in "/" in `files` makes a directory.
struct Case {
  const char* title;
  Files files;
  std::vector<std::string> arguments;
  std::vector<std::string> lines;
  int status = 0;
  std::optional<FileContents>
      library;         // contents of `libraryFile` afterwards; nullopt: it must not exist
  Files written = {};  // further files that must hold exactly these bytes
  std::vector<std::string> absent = {};
  std::string libraryFile = "lib.qrx";
  bool displays = false;  // the icons are painted after `lines`: compare only those
};

const FileContents kB = iconBytes(50, 2);
const FileContents kC = iconBytes(30, 3);

FileContents lib(const std::vector<Record>& records) { return libraryBytes("lib", records); }

std::size_t packedSize(const FileContents& icon) {
  return tessaly::compressIcon(
             std::span(reinterpret_cast<const std::uint8_t*>(icon.data()), icon.size()))
      .size();
}

// A listing line as the heading lays it out.
std::string line(const std::string& name, int size, int packed, int ratio) {
  char text[256];
  std::snprintf(text, sizeof text, "%-16s%8d%8d%8d%%", name.c_str(), size, packed, ratio);
  return text;
}

std::string row(const std::string& name, const FileContents& icon) {
  const int size = static_cast<int>(icon.size());
  const int packed = static_cast<int>(packedSize(icon));
  return line(name, size, packed, 100 - packed * 100 / size);
}

const std::vector<std::string> kHeading = {"Library contents",
                                           "Icon name           Size   CSize   %Compr",
                                           "-----------------------------------------"};

std::vector<std::string> listing(std::vector<std::string> rows) {
  std::vector<std::string> all = kHeading;
  all.insert(all.end(), rows.begin(), rows.end());
  return all;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

FileContents templateOnly() {
  const auto& bytes = tessaly::SingleIconTemplate.bytes;
  return FileContents(bytes.begin(), bytes.end());
}

// Files made once and checked by hand against docs/format.md
// (tests/data/expected-libraries/README.md): expected bytes that do not come from the compressor
// under test.
FileContents committed(const std::string& name) {
  return readFile(std::string(TESSALY_SOURCE_DIR) + "/tests/data/expected-libraries/" + name);
}

const std::vector<std::string> kCommittedIcons = {"abcdefg", "folder", "disk", "star", "noise"};

// The icons of packed.qrx as files named NAME + `extension`.
Files committedIcons(const std::string& extension) {
  Files files;
  for (const std::string& name : kCommittedIcons)
    files.push_back({name + extension, committed("icons/" + name + ".ico")});
  return files;
}

// A library whose records A, deleted B, C sit between a header that says three records.
FileContents withDeleted() { return lib({{"A", kA}, {"B", kB, 0x69FF}, {"C", kC}}); }

std::vector<Case> cases() {
  const FileContents brokenHeader(140, '\x11');
  const FileContents twoRecords = lib({{"A", kA}, {"C", kC}});
  const FileContents recordsOnly = twoRecords.substr(140);
  const std::string longName(140, 'N');
  const std::string cutName = "N" + std::string(128, 'n');
  return {
      // --- opening, saving, the header -------------------------------------------------------
      {"no argument prints the usage and ends with 9",
       {},
       {},
       {"Usage: glyphbox <libfile> <options> <iconfiles>",
        "Options: -nname sets library name (in wps)",
        "         -s     sorts library alphabetically", "         -sb    sorts library binary",
        "         -l     lowercases all entries (except for first character)",
        "                and strips extensions",
        "         -L     same as above but also lowercases first character",
        "         -dname deletes an icon", "         -xname extracts an icon to a file",
        "         -xa    extracts all icons", "         -v     show detail view",
        "         -i     ignore header information",
        "         -f     fix library when header is corrupt",
        "         -u     undelete deleted icons"},
       9,
       std::nullopt},
      {"a missing library alone is displayed empty and not created",
       {},
       {"lib"},
       {"Display all icons"},
       0,
       std::nullopt},
      {"a new library takes the argument as its name",
       {{"a.ico", committed("icons/aaaa.ico")}},
       {"mylib", "a.ico"},
       {"Adding icon a.ico"},
       0,
       committed("mylib.qrx"),
       {},
       {},
       "mylib.qrx"},
      {"the extension is added unless it is there in any case",
       {{"a.ico", kA}},
       {"x.ico", "a.ico"},
       {"Adding icon a.ico"},
       0,
       libraryBytes("x.ico", {{"a", kA}}),
       {},
       {},
       "x.ico.qrx"},
      {"an upper-case extension is kept",
       {{"a.ico", kA}},
       {"LIB.QRX", "a.ico"},
       {"Adding icon a.ico"},
       0,
       libraryBytes("LIB.QRX", {{"a", kA}}),
       {},
       {},
       "LIB.QRX"},
      {"deleted records are dropped by a run that only lists",
       {{"lib.qrx", withDeleted()}},
       {"lib", "-v"},
       listing({row("A", kA), row("C", kC)}),
       0,
       lib({{"A", kA}, {"C", kC}})},
      {"-u turns deleted records back into live ones and rewrites the file",
       {{"lib.qrx", withDeleted()}},
       {"lib", "-u"},
       {},
       0,
       lib({{"A", kA}, {"B", kB}, {"C", kC}})},
      {"the display run drops deleted records too",
       {{"lib.qrx", withDeleted()}},
       {"lib"},
       {"Display all icons"},
       0,
       lib({{"A", kA}, {"C", kC}}),
       {},
       {},
       "lib.qrx",
       true},
      {"a wrong signature ends the run with 9 and leaves the file",
       {{"lib.qrx", "LX" + twoRecords.substr(2)}},
       {"lib", "a.ico"},
       {"Invalid library header, exiting"},
       9,
       "LX" + twoRecords.substr(2)},
      {"a file shorter than a header is not a library",
       {{"lib.qrx", "LI\x01"}},
       {"lib", "-v"},
       {"Invalid library header, exiting"},
       9,
       FileContents("LI\x01")},
      {"a record cut short is reported as damage",
       {{"lib.qrx", twoRecords.substr(0, twoRecords.size() - 3)}, {"a.ico", kA}},
       {"lib", "a.ico"},
       {"Library lib.qrx is damaged (record 2 of 2: file ends inside a header or record), use -f "
        "to repair it"},
       9,
       twoRecords.substr(0, twoRecords.size() - 3)},
      {"a name length above 129 is reported as damage",
       {{"lib.qrx", rawHeader("lib", 1) + rawRecord(0x6963, 5, std::string(130, 'x'), "abc")}},
       {"lib", "-v"},
       {"Library lib.qrx is damaged (record 1 of 1: name length out of range), use -f to repair "
        "it"},
       9,
       rawHeader("lib", 1) + rawRecord(0x6963, 5, std::string(130, 'x'), "abc")},
      {"an icon size out of range is reported as damage",
       {{"lib.qrx", rawHeader("lib", 1) + rawRecord(0x6963, 25001, "x", "abc")}},
       {"lib", "-v"},
       {"Library lib.qrx is damaged (record 1 of 1: icon size out of range), use -f to repair it"},
       9,
       rawHeader("lib", 1) + rawRecord(0x6963, 25001, "x", "abc")},
      {"bytes after the last counted record are reported as damage, not dropped",
       {{"lib.qrx", twoRecords + "xyz"}},
       {"lib", "-sb"},
       {"Library lib.qrx is damaged (3 bytes after the last of 2 records), use -f to repair it"},
       9,
       twoRecords + "xyz"},
      {"a negative record count is reported as damage",
       {{"lib.qrx", rawHeader("lib", -1)}},
       {"lib", "-v"},
       {"Library lib.qrx is damaged (negative record count -1), use -f to repair it"},
       9,
       rawHeader("lib", -1)},
      {"-f finds the records behind a broken header and writes a clean one",
       {{"lib.qrx", brokenHeader + recordsOnly}},
       {"lib", "-f"},
       {"Library lib.qrx repaired"},
       0,
       libraryBytes("Fixed library", {{"A", kA}, {"C", kC}}),
       {},
       {"lib.new"}},
      {"-i loads by signatures and a later save writes a defined header",
       {{"lib.qrx", brokenHeader + recordsOnly}, {"b.ico", kB}},
       {"lib", "-i", "b.ico"},
       {"Adding icon b.ico"},
       0,
       libraryBytes("Fixed library", {{"A", kA}, {"C", kC}, {"b", kB}})},
      {"-i skips bytes without a signature pair before the first record",
       {{"lib.qrx", FileContents(50, 'z') + recordsOnly}},
       {"lib", "-i", "-v"},
       listing({row("A", kA), row("C", kC)}),
       0,
       FileContents(50, 'z') + recordsOnly},
      {"-i reads on past a signature pair inside the library name that starts no real record",
       {{"lib.qrx", libraryBytes("Special", {{"A", kA}, {"C", kC}})}},
       {"lib", "-i", "-v"},
       listing({row("A", kA), row("C", kC)}),
       0,
       libraryBytes("Special", {{"A", kA}, {"C", kC}})},
      {"-i with -u restores deleted records found by the scan",
       {{"lib.qrx", brokenHeader + withDeleted().substr(140)}},
       {"lib", "-i", "-u"},
       {},
       0,
       libraryBytes("Fixed library", {{"A", kA}, {"B", kB}, {"C", kC}})},
      {"-fx repairs after a normal load",
       {{"lib.qrx", lib({{"A", kA}})}},
       {"lib", "-fx"},
       {"Library lib.qrx repaired"},
       0,
       libraryBytes("Fixed library", {{"A", kA}})},
      {"a library that is a directory cannot be read and is not replaced",
       {{"lib.qrx/", ""}, {"a.ico", kA}},
       {"lib", "a.ico"},
       {"Cannot read library lib.qrx: Is a directory, exiting"},
       9,
       std::nullopt},
      {"a library in a missing directory cannot be saved: status 1",
       {{"a.ico", kA}},
       {"nodir/lib", "a.ico"},
       {"Adding icon a.ico", "Could not write file nodir/lib.qrx"},
       1,
       std::nullopt},
      {"a library below a plain file cannot be saved: status 1",
       {{"a.ico", kA}, {"plain", "x"}},
       {"plain/lib", "a.ico"},
       {"Adding icon a.ico", "Could not write file plain/lib.qrx"},
       1,
       std::nullopt},

      // --- packed bytes as docs/format.md lays them out ----------------------------------------
      {"icons with either template, without one, and filling the dictionary twice",
       committedIcons(".ico"),
       {"packed", "abcdefg.ico", "folder.ico", "disk.ico", "star.ico", "noise.ico"},
       {"Adding icon abcdefg.ico", "Adding icon folder.ico", "Adding icon disk.ico",
        "Adding icon star.ico", "Adding icon noise.ico"},
       0,
       committed("packed.qrx"),
       {},
       {},
       "packed.qrx"},
      {"-xa gives back every icon of the committed library byte for byte",
       {{"lib.qrx", committed("packed.qrx")}},
       {"lib", "-xa"},
       {"Iconfile abcdefg extracted into abcdefg.ICO", "Iconfile folder extracted into folder.ICO",
        "Iconfile disk extracted into disk.ICO", "Iconfile star extracted into star.ICO",
        "Iconfile noise extracted into noise.ICO"},
       0,
       committed("packed.qrx"),
       committedIcons(".ICO")},

      // --- the switch table ------------------------------------------------------------------
      {"case rules of the switch table",
       {{"lib.qrx", lib({{"A", kA}})}},
       {"lib", "-I", "-B", "-F", "-U", "-", "-Ix", "-ix", "-ux", "-vfoo", "-q"},
       std::vector<std::string>{"invalid switch -I", "invalid switch -B", "invalid switch -F",
                                "invalid switch -U", "invalid switch -", "invalid switch -Ix"} +
           listing({row("A", kA)}) + std::vector<std::string>{"invalid switch -q"},
       0,
       lib({{"A", kA}})},
      {"-s sorts by unsigned bytes; -sB is a sort by name",
       {{"lib.qrx", lib({{"apple", kA}, {"abcd", kB}, {"Zebra", kC}, {"abc", kA}})}},
       {"lib", "-sB"},
       {"Sorting library"},
       0,
       lib({{"Zebra", kC}, {"abc", kA}, {"abcd", kB}, {"apple", kA}})},
      {"-sb sorts by expanded content, a shorter icon first when it is a prefix",
       {{"lib.qrx", lib({{"n1", "\x02xyz"},
                         {"n2",
                          "\x01"
                          "abc"},
                         {"n3",
                          "\x01"
                          "ab"}})}},
       {"lib", "-sbx"},
       {"Sorting library", "Binary sort"},
       0,
       lib({{"n3",
             "\x01"
             "ab"},
            {"n2",
             "\x01"
             "abc"},
            {"n1", "\x02xyz"}})},
      {"-Xa extracts every entry, -xA the entry named A",
       {{"lib.qrx", lib({{"A", kA}, {"b", kB}})}},
       {"lib", "-Xa", "-xA"},
       {"Iconfile A extracted into A.ICO", "Iconfile b extracted into b.ICO",
        "Iconfile A extracted into A.ICO"},
       0,
       lib({{"A", kA}, {"b", kB}}),
       {{"A.ICO", kA}, {"b.ICO", kB}}},
      {"-b: no digits, 0, 5 and 9 act as 9; above 9 is refused with a message",
       {{"a.ico", kA}},
       {"lib", "-b", "-b0", "-b5", "-b+9", "-b 12", "-b99999999999", "a.ico"},
       {"Code width 12 is not supported, using 9",
        "Code width 2147483647 is not supported, using 9", "Adding icon a.ico"},
       0,
       lib({{"a", kA}})},
      {"-n sets the library name and cuts it to 129 characters",
       {{"lib.qrx", lib({{"A", kA}})}},
       {"lib", "-n" + longName},
       {},
       0,
       libraryBytes(longName, {{"A", kA}})},
      {"-d removes the first entry of that name in any case",
       {{"lib.qrx", lib({{"Folder", kA}, {"FOLDER", kB}, {"x", kC}})}},
       {"lib", "-Dfolder", "-dnone"},
       {"Icon folder deleted", "Icon none not found"},
       0,
       lib({{"FOLDER", kB}, {"x", kC}})},
      {"deleting the last entry leaves an empty library that is still written",
       {{"lib.qrx", lib({{"x", kC}})}},
       {"lib", "-dX"},
       {"Icon X deleted"},
       0,
       rawHeader("lib", 0)},
      {"-l lower-cases all but the first character and strips .ico",
       {{"lib.qrx",
         lib({{"FOLDER.ICO", kA}, {"Disk.ico", kB}, {"README", kC}, {".ICO", kA}, {"x.IC", kA}})}},
       {"lib", "-l"},
       {"Lowercasing all icon names"},
       0,
       lib({{"Folder", kA}, {"Disk", kB}, {"Readme", kC}, {"", kA}, {"x.ic", kA}})},
      {"-L lower-cases the first character too",
       {{"lib.qrx", lib({{"FOLDER.ICO", kA}, {"Disk.ico", kB}, {"README", kC}})}},
       {"lib", "-L"},
       {"Lowercasing all icon names"},
       0,
       lib({{"folder", kA}, {"disk", kB}, {"readme", kC}})},

      // --- adding and replacing --------------------------------------------------------------
      {"the same file twice: added, then replaced",
       {{"a.ico", kA}},
       {"lib", "a.ico", "a.ico"},
       {"Adding icon a.ico", "Replacing icon a.ico"},
       0,
       lib({{"a", kA}})},
      {"a namesake in other case is replaced in its place, taking the new spelling",
       {{"lib.qrx", lib({{"x", kC}, {"folder", kA}, {"y", kC}})},
        {"icons/", ""},
        {"icons/FOLDER.ICO", kB}},
       {"lib", "icons/FOLDER.ICO"},
       {"Replacing icon icons/FOLDER.ICO"},
       0,
       lib({{"x", kC}, {"Folder", kB}, {"y", kC}})},
      {"names from OS/2 paths, several dots, a bare extension",
       {{"C:\\ICONS\\DISK.ICO", kA}, {"a.b.ico", kB}, {".ico", kC}, {"123.ICO", kA}},
       {"lib", "C:\\ICONS\\DISK.ICO", "a.b.ico", ".ico", "123.ICO"},
       {"Adding icon C:\\ICONS\\DISK.ICO", "Adding icon a.b.ico", "Adding icon .ico",
        "Adding icon 123.ICO"},
       0,
       lib({{"Disk", kA}, {"a", kB}, {"", kC}, {"123", kA}})},
      {"a file name longer than 129 characters gives a name cut to 129",
       {{longName + ".ICO", kA}},
       {"lib", longName + ".ICO"},
       {"Adding icon " + longName + ".ICO"},
       0,
       lib({{cutName, kA}})},
      {"25000 bytes are added, 25001 are too large",
       {{"max.ico", iconBytes(25000, 5)}, {"big.ico", iconBytes(25001, 5)}},
       {"lib", "big.ico", "max.ico"},
       {"Icon big.ico is too large. Size = 25001, maximum = 25000", "Adding icon max.ico"},
       0,
       lib({{"max", iconBytes(25000, 5)}})},
      {"an empty file and a bare header prefix are refused",
       {{"empty.ico", ""}, {"tmpl.ico", templateOnly()}, {"ok.ico", templateOnly() + "x"}},
       {"lib", "empty.ico", "tmpl.ico", "ok.ico"},
       {"Icon empty.ico is empty, not added", "Icon tmpl.ico holds no icon data, not added",
        "Adding icon ok.ico"},
       0,
       lib({{"ok", templateOnly() + "x"}})},
      {"a pattern that matched nothing is an icon that is not found",
       {},
       {"lib", "*.ico", "missing.ico"},
       {"Icon *.ico not found", "Icon missing.ico not found"},
       0,
       std::nullopt},
      {"the order of switches and files matters",
       {{"a.ico", kA}},
       {"lib", "-v", "a.ico", "-v"},
       listing({}) + std::vector<std::string>{"Adding icon a.ico"} + listing({row("a", kA)}),
       0,
       lib({{"a", kA}})},

      // --- listing -----------------------------------------------------------------------------
      {"an empty library lists the three heading lines",
       {{"lib.qrx", rawHeader("lib", 0)}},
       {"lib", "-v"},
       kHeading,
       0,
       rawHeader("lib", 0)},
      {"odd entries: negative ratio, long names, control characters escaped",
       {{"lib.qrx", rawHeader("lib", 3) +
                        rawRecord(0x6963, 100, "sixteen-chars-xx", FileContents(112, 'p')) +
                        rawRecord(0x6963, 100, "twenty-characters-xx", FileContents(50, 'p')) +
                        rawRecord(0x6963, 7, "a\x1b[2Jb", FileContents(3, 'p'))}},
       {"lib", "-V"},
       listing({line("sixteen-chars-xx", 100, 112, -12), line("twenty-characters-xx", 100, 50, 50),
                line("a\\x1b[2Jb", 7, 3, 58)}),
       0,
       rawHeader("lib", 3) + rawRecord(0x6963, 100, "sixteen-chars-xx", FileContents(112, 'p')) +
           rawRecord(0x6963, 100, "twenty-characters-xx", FileContents(50, 'p')) +
           rawRecord(0x6963, 7, "a\x1b[2Jb", FileContents(3, 'p'))},

      // --- extracting --------------------------------------------------------------------------
      {"-x finds the entry in any case and names the file as typed; -x alone seeks an empty name",
       {{"lib.qrx", lib({{"folder", kA}})}},
       {"lib", "-xFOLDER", "-x"},
       {"Iconfile FOLDER extracted into FOLDER.ICO", "Icon  not found in library"},
       0,
       lib({{"folder", kA}}),
       {{"FOLDER.ICO", kA}},
       {".ICO"}},
      {"-x of an entry with an empty name writes .ICO",
       {{"lib.qrx", lib({{"", kB}})}},
       {"lib", "-x"},
       {"Iconfile  extracted into .ICO"},
       0,
       lib({{"", kB}}),
       {{".ICO", kB}}},
      {"-xa of an empty library writes nothing",
       {{"lib.qrx", rawHeader("lib", 0)}},
       {"lib", "-xa"},
       {},
       0,
       rawHeader("lib", 0)},
      {"-xa keeps stored names with a slash inside the current directory",
       {{"lib.qrx", lib({{"../evil", kA}, {"a/b", kB}, {"\x1b]0;x", kC}})}},
       {"lib", "-xa"},
       {"Iconfile ../evil extracted into .._evil.ICO", "Iconfile a/b extracted into a_b.ICO",
        "Iconfile \\x1b]0;x extracted into \\x1b]0;x.ICO"},
       0,
       lib({{"../evil", kA}, {"a/b", kB}, {"\x1b]0;x", kC}}),
       {{".._evil.ICO", kA}, {"a_b.ICO", kB}, {"\x1b]0;x.ICO", kC}}},
      {"-x and -xa replace an existing file of the name, longer or shorter, by the icon",
       {{"lib.qrx", lib({{"A", kA}, {"b", kB}})},
        {"A.ICO", FileContents(5000, 'z')},
        {"b.ICO", "short"}},
       {"lib", "-xA", "-xa"},
       {"Iconfile A extracted into A.ICO", "Iconfile A extracted into A.ICO",
        "Iconfile b extracted into b.ICO"},
       0,
       lib({{"A", kA}, {"b", kB}}),
       {{"A.ICO", kA}, {"b.ICO", kB}}},
      {"-xa of namesakes extracts the first one for both",
       {{"lib.qrx", lib({{"dup", kA}, {"DUP", kB}})}},
       {"lib", "-xa"},
       {"Iconfile dup extracted into dup.ICO", "Iconfile DUP extracted into DUP.ICO"},
       0,
       lib({{"dup", kA}, {"DUP", kB}}),
       {{"dup.ICO", kA}, {"DUP.ICO", kA}}},
      {"when NAME.ICO cannot be created the numbered names follow one counter",
       {{"lib.qrx", lib({{"folder", kA}, {"disk", kB}})}, {"folder.ICO/", ""}, {"disk.ICO/", ""}},
       {"lib", "-xfolder", "-xa"},
       {"Iconfile folder extracted into 0.ICO", "Iconfile folder extracted into 1.ICO",
        "Iconfile disk extracted into 2.ICO"},
       0,
       lib({{"folder", kA}, {"disk", kB}}),
       {{"0.ICO", kA}, {"1.ICO", kA}, {"2.ICO", kB}}},
      {"when the numbered name fails too: Cannot open, and the counter moves on",
       {{"lib.qrx", lib({{"folder", kA}})}, {"folder.ICO/", ""}, {"0.ICO/", ""}},
       {"lib", "-xfolder", "-xfolder"},
       {"Cannot open 0.ICO", "Iconfile folder extracted into 1.ICO"},
       0,
       lib({{"folder", kA}}),
       {{"1.ICO", kA}}},
      {"a name that is not there",
       {{"lib.qrx", lib({{"folder", kA}})}},
       {"lib", "-xfold"},
       {"Icon fold not found in library"},
       0,
       lib({{"folder", kA}}),
       {},
       {"fold.ICO"}},
  };
}

class GlyphboxRun : public ::testing::TestWithParam<Case> {};

TEST_P(GlyphboxRun, MatchesTable) {
  const Case& c = GetParam();
  ScratchDir dir;
  for (const auto& [name, contents] : c.files) {
    if (!name.empty() && name.back() == '/')
      std::filesystem::create_directories(dir / name);
    else
      dir.write(name, contents);
  }
  const RunResult run = runGlyphbox(dir.path(), c.arguments);

  ASSERT_EQ(run.banner.size(), 2u);
  EXPECT_EQ(run.banner[0], "Tessaly Librarian 1.13");
  if (c.displays && run.lines.size() > c.lines.size())
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + c.lines.size()),
              c.lines);
  else
    EXPECT_EQ(run.lines, c.lines);
  EXPECT_EQ(run.status, c.status);
  if (c.library) {
    ASSERT_TRUE(dir.exists(c.libraryFile)) << c.libraryFile;
    EXPECT_EQ(dir.read(c.libraryFile), *c.library);
  } else if (c.libraryFile == "lib.qrx" && dir.exists("lib.qrx")) {
    EXPECT_TRUE(std::filesystem::is_directory(dir / "lib.qrx")) << "no library file may be written";
  }
  for (const auto& [name, contents] : c.written) {
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), contents) << name;
  }
  for (const std::string& name : c.absent) EXPECT_FALSE(dir.exists(name)) << name;
  // A save never leaves its temporary file behind.
  for (const std::string& name : dir.list()) EXPECT_NE(name.rfind(".lib.qrx.", 0), 0u) << name;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.title; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, GlyphboxRun, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace glyphbox_test
