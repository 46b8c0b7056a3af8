// os2icon's commands as a user types them: mistakes on the command line, the info report, the
// pictures of a library and the size limit of new icons.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/icon_compressor.h"
#include "library/library_format.h"
#include "tests/converter/converter_test_support.h"
#include "tests/support/test_libraries.h"

namespace tessaly::converter::test_support {
namespace {

namespace fs = std::filesystem;

TEST(Os2IconCommandLine, MistakesGetAMessageTheUsageAndStatus2) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"convert", "disk.ico"}, "unknown command convert"},
      {{"info"}, "info needs at least one file"},
      {{"info", "--all", "disk.ico"}, "unknown option --all for info"},
      {{"topng", "disk.ico", "--size", "0"}, "--size takes a side of 1 to 1024 pixels"},
      {{"topng", "disk.ico", "--member", "x"}, "--member takes a member number, from 1"},
      {{"topng", "disk.ico", "--all", "--size", "16"}, "give one of them"},
      {{"topng", "disk.ico", "disk.ico", "-o", "x.png"}, "-o names the output of one file"},
      {{"topng", "disk.ico", "-o"}, "-o needs a value"},
      {{"frompng", "a.png"}, "frompng needs -o OUT.ico"},
      {{"frompng", "-o", "a.ico"}, "frompng needs at least one PNG"},
      {{"frompng", "a.png", "-o", "a.ico", "--sizes", "16,,32"}, "--sizes takes sides"},
      {{"sheet", "disk.ico", "-o", "s.png", "--size", "48"}, "--size takes 16, 20, 32, 40 or 64"},
      {{"sheet", "disk.ico", "-o", "s.png", "--scale", "17"}, "--scale takes 1 to 16"},
      {{"sheet", "disk.ico", "-o", "s.png", "--columns=0"}, "--columns takes 1 to 1000"},
      {{"sheet", "disk.ico"}, "sheet needs -o SHEET.png"},
      {{"edit"}, "edit takes an icon file, or a library and the name of its entry"},
      {{"edit", "disk.ico", "--all", "--member", "1"}, "give one of them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunOutput run = runOs2Icon(scratch, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("os2icon: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A mistake in one command's line is followed by that command's usage alone; without a
    // command known, by every command's.
    if (c.args.empty() || c.args[0] == "convert") {
      EXPECT_NE(run.err.find("usage: os2icon info FILE...\n       os2icon topng"),
                std::string::npos)
          << run.err;
      continue;
    }
    const std::string& name = c.args[0];
    EXPECT_NE(run.err.find("\nusage: os2icon " + name + " "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"os2icon help " + name + "\" says more."), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(name == "info" ? "os2icon topng" : "os2icon info"), std::string::npos)
        << run.err;
  }
  const RunOutput help = runOs2Icon(scratch, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

// The options a usage line shows: those outside brackets, which the command needs, and the
// bracketed groups of the others: "-o OUT [-v] [--size N | --all]" gives {"-o"} and {{"-v"},
// {"--size", "--all"}}.
struct UsageOptions {
  std::vector<std::string> needed;
  std::vector<std::vector<std::string>> groups;
};

UsageOptions usageOptions(const std::string& usage) {
  UsageOptions found;
  int depth = 0;
  std::string word;
  const auto take = [&] {
    if (word.size() > 1 && word[0] == '-') {
      (depth == 0 ? found.needed : found.groups.back()).push_back(word);
    }
    word.clear();
  };
  for (const char c : usage + " ") {
    if (c == '[') {
      take();
      if (depth++ == 0) found.groups.emplace_back();
    } else if (c == ']') {
      take();
      --depth;
    } else if (c == ' ' || c == '\n' || c == '|' || c == ',' || c == '=') {
      take();
    } else {
      word.push_back(c);
    }
  }
  std::erase_if(found.groups, [](const auto& g) { return g.empty(); });
  return found;
}

// Help that agrees with what each command takes: the usage names the same options the command
// accepts, options in separate brackets may be given together, and each command explains
// itself with --help as "help COMMAND" does.
TEST(Os2IconCommandLine, HelpShowsWhatEachCommandAccepts) {
  Scratch scratch;
  // edit without --editor: an editor that fails at once, never the GIMP this machine may have.
  const Environment editor("OS2ICON_EDITOR", "false");
  scratch.sampleIcon("disk", "disk.ico");
  ASSERT_EQ(runOs2Icon(scratch, {"topng", "disk.ico"}).status, 0);
  const RunOutput help = runOs2Icon(scratch, {"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("os2icon help [COMMAND]"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("os2icon --version"), std::string::npos) << help.out;
  EXPECT_EQ(runOs2Icon(scratch, {"help"}).out, help.out);
  const RunOutput version = runOs2Icon(scratch, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("os2icon ", 0), 0u) << version.out;

  // A value each option takes, and an operand each command can work on.
  const std::map<std::string, std::string> values{
      {"-o", "out"},      {"--size", "32"}, {"--member", "1"},     {"--sizes", "16,32"},
      {"--columns", "2"}, {"--scale", "1"}, {"--editor", "false"},
  };
  const std::map<std::string, std::string> operands{
      {"info", "disk.ico"},  {"topng", "disk.ico"}, {"frompng", "disk.png"},
      {"sheet", "disk.ico"}, {"edit", "disk.ico"},
  };
  for (const auto& [command, operand] : operands) {
    SCOPED_TRACE(command);
    const RunOutput own = runOs2Icon(scratch, {command, "--help"});
    ASSERT_EQ(own.status, 0) << own.err;
    ASSERT_EQ(own.out.rfind("usage: os2icon " + command, 0), 0u) << own.out;
    EXPECT_EQ(runOs2Icon(scratch, {"help", command}).out, own.out);
    const std::string usage = own.out.substr(0, own.out.find("\n\n"));
    EXPECT_NE(help.out.find(usage.substr(7, usage.find('\n') - 7)), std::string::npos) << usage;
    const UsageOptions shown = usageOptions(usage);
    const auto withValue = [&values](std::vector<std::string>& args, const std::string& option) {
      args.push_back(option);
      if (values.count(option) != 0) args.push_back(values.at(option));
    };
    std::vector<std::pair<std::size_t, std::string>> options;
    for (std::size_t g = 0; g < shown.groups.size(); ++g) {
      for (const std::string& option : shown.groups[g]) options.emplace_back(g, option);
    }
    for (const std::string& option : shown.needed) options.emplace_back(options.size(), option);
    for (const auto& [g, option] : options) {
      // Every option the usage names is explained under it.
      EXPECT_NE(own.out.find("\n  " + option + " "), std::string::npos) << option << own.out;
    }
    // Each optional option alone and with every option of another group, with those needed.
    for (std::size_t a = 0; a < options.size(); ++a) {
      for (std::size_t b = a; b < options.size(); ++b) {
        if (a != b && options[a].first == options[b].first) continue;
        std::vector<std::string> args{command, operand};
        for (const std::string& option : shown.needed) withValue(args, option);
        withValue(args, options[a].second);
        if (b != a) withValue(args, options[b].second);
        const RunOutput run = runOs2Icon(scratch, args);
        EXPECT_NE(run.status, 2) << testing::PrintToString(args) << run.err;
      }
    }
  }
}

TEST(Os2IconInfo, SaysWhatEachMemberIsAndWhereAFileIsDamaged) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  const RunOutput sound = runOs2Icon(scratch, {"info", "disk.ico"});
  EXPECT_EQ(sound.status, 0);
  EXPECT_EQ(linesOf(sound.out),
            (std::vector<std::string>{
                "disk.ico: bitmap array of 2 members, 1498 bytes",
                "  member 1: colour icon, 32x32, 4 bits per pixel, first header form, hot spot "
                "16,16",
                "  member 2: colour icon, 16x16, 4 bits per pixel, first header form, hot spot 8,8",
                "  sound"}));

  // The second member's colour bits said to lie beyond the end of the file.
  Bytes damaged = bytesOf(scratch / "disk.ico");
  const std::size_t second = damaged[6] | damaged[7] << 8;
  const std::size_t bitsField = second + 14 + 32 + 10;
  damaged[bitsField + 2] = 0x01;
  writeBytes(scratch / "damaged.ico", damaged);
  const RunOutput bad = runOs2Icon(scratch, {"info", "damaged.ico", "disk.ico"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("damaged.ico: bitmap array of 1 member, 1498 bytes\n"), std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("  not sound: at byte " + std::to_string(bitsField) +
                         ": a header or bitmap lies outside the file\n"),
            std::string::npos)
      << bad.out;

  // A library: every live entry, headed by where its record lies; deleted ones counted.
  scratch.sampleIcon("star", "star.ico");
  ASSERT_EQ(desktop::testing::runGlyphbox(scratch, {"lib", "disk.ico", "star.ico"}).status, 0);
  Bytes library = bytesOf(scratch / "lib.qrx");
  library[LibraryHeader::kSize] = kDeletedMarkByte;
  writeBytes(scratch / "lib.qrx", library);
  const RunOutput listed = runOs2Icon(scratch, {"info", "lib.qrx"});
  EXPECT_EQ(listed.status, 0) << listed.out;
  const std::vector<std::string> lines = linesOf(listed.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "lib.qrx: library \"lib\", 1 icon, 1 deleted entry");
  EXPECT_EQ(lines[1].rfind("lib.qrx, entry \"star\": bitmap array of 1 member, 1010 bytes, record "
                           "at byte ",
                           0),
            0u)
      << lines[1];

  const RunOutput missing = runOs2Icon(scratch, {"info", "nothing.ico"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "os2icon: nothing.ico: No such file or directory\n");
}

// A library written here, with names that no file name could give.
Bytes libraryOf(const std::vector<std::pair<std::string, Bytes>>& icons) {
  std::vector<tests::LibraryRecord> records;
  for (const auto& [name, icon] : icons) records.push_back({name, icon});
  return tests::libraryBytes("names", records);
}

TEST(Os2IconToPng, ALibraryGivesOnePictureForEachEntryNamedSafely) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  scratch.sampleIcon("star", "star.ico");
  const Bytes disk = bytesOf(scratch / "disk.ico");
  const Bytes star = bytesOf(scratch / "star.ico");
  writeBytes(scratch / "names.Qrx", libraryOf({{"../escape", disk},
                                               {"a/b", star},
                                               {"..", disk},
                                               {"twice", disk},
                                               {"twice", star},
                                               {"Twice", star}}));
  const RunOutput run = runOs2Icon(scratch, {"topng", "names.Qrx"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "names.Qrx: 6 pictures in names\n");
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(scratch / "names")) {
    files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(files, (std::set<std::string>{".._escape.png", "a_b.png", "...png", "twice.png",
                                          "twice-2.png", "Twice.png"}));
  EXPECT_FALSE(fs::exists(scratch / "escape.png"));
  EXPECT_EQ(shown(readPicture(scratch / "names" / "twice-2.png")),
            shown(readPicture(scratch / "names" / "a_b.png")));

  // --all: every member of every entry, named after its size and depth.
  const RunOutput all = runOs2Icon(scratch, {"topng", "names.Qrx", "--all", "-o", "all"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_TRUE(fs::exists(scratch / "all" / "a_b-32x32-4bpp.png"));
  EXPECT_TRUE(fs::exists(scratch / "all" / "twice-16x16-4bpp.png"));
  EXPECT_TRUE(fs::exists(scratch / "all" / "twice-32x32-4bpp-2.png"));
}

TEST(Os2IconFromPng, NewIconsStayWithinWhatALibraryTakes) {
  Scratch scratch;
  const Picture big = pictureOf(128, 128, [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2), 90, 255};
  });
  writeBytes(scratch / "big.png", pngBytes(big));

  const RunOutput standard = runOs2Icon(scratch, {"frompng", "big.png", "-o", "standard.ico"});
  ASSERT_EQ(standard.status, 0) << standard.err;
  EXPECT_EQ(standard.out, "standard.ico: 12 members, 22480 bytes\n");

  const RunOutput limited =
      runOs2Icon(scratch, {"frompng", "big.png", "-o", "limited.ico", "--sizes", "16,20,32,40,48"});
  ASSERT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(limited.out,
            "limited.ico: 13 members, 24520 bytes; left out to stay within 25000 bytes: "
            "48x48x24 48x48x8\n");
  EXPECT_LE(bytesOf(scratch / "limited.ico").size(), 25000u);

  const RunOutput all = runOs2Icon(
      scratch, {"frompng", "big.png", "-o", "all.ico", "--sizes", "16,20,32,40,64", "--no-limit"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(listOs2IconMembers(bytesOf(scratch / "all.ico"))->size(), 15u);
}

}  // namespace
}  // namespace tessaly::converter::test_support
