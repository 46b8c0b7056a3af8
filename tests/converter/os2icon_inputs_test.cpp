// Inputs that could lose a user's work or hang os2icon: an output that is one of the inputs, a
// named pipe, and icons with a damaged member.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "library/icon_compressor.h"
#include "tests/converter/converter_test_support.h"
#include "tests/support/test_libraries.h"

namespace tessaly::converter::test_support {
namespace {

namespace fs = std::filesystem;

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(Os2IconOutputs, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  scratch.sampleIcon("star", "star.ico");
  ASSERT_EQ(desktop::testing::runGlyphbox(scratch, {"lib", "disk.ico", "star.ico"}).status, 0);
  ASSERT_EQ(runOs2Icon(scratch, {"topng", "star.ico"}).status, 0);
  fs::create_symlink("lib.qrx", scratch / "link.qrx");
  fs::create_symlink("star.png", scratch / "link.png");
  fs::create_hard_link(scratch / "disk.ico", scratch / "hard.ico");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"sheet", "lib.qrx", "-o", "lib.qrx"}, "os2icon: lib.qrx: is the input lib.qrx"},
      {{"sheet", "disk.ico", "lib.qrx", "-o", "link.qrx"},
       "os2icon: link.qrx: is the input lib.qrx"},
      {{"topng", "disk.ico", "-o", "disk.ico"}, "os2icon: disk.ico: is the input disk.ico"},
      {{"topng", "disk.ico", "-o", "hard.ico"}, "os2icon: hard.ico: is the input disk.ico"},
      {{"frompng", "star.png", "-o", "star.png"}, "os2icon: star.png: is the input star.png"},
      {{"frompng", "star.png", "-o", "link.png"}, "os2icon: link.png: is the input star.png"},
  };
  const std::set<std::string> before = filesIn(scratch.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Bytes lib = bytesOf(scratch / "lib.qrx");
    const Bytes disk = bytesOf(scratch / "disk.ico");
    const Bytes star = bytesOf(scratch / "star.png");
    const RunOutput run = runOs2Icon(scratch, c.args);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(bytesOf(scratch / "lib.qrx"), lib);
    EXPECT_EQ(bytesOf(scratch / "disk.ico"), disk);
    EXPECT_EQ(bytesOf(scratch / "star.png"), star);
    EXPECT_EQ(filesIn(scratch.path()), before) << "no temporary file is left";
  }
}

TEST(Os2IconInputs, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  Scratch scratch;
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> commands{
      {"info", "pipe"},
      {"topng", "pipe"},
      {"frompng", "pipe", "-o", "new.ico"},
      {"sheet", "pipe", "-o", "sheet.png"},
      {"edit", "pipe", "--editor", "true"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    // With no writer, opening the pipe to read would wait for ever: timeout ends that with 124.
    std::vector<std::string> argv{"/usr/bin/timeout", "5", OS2ICON_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunOutput run = runProgram(argv, scratch.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("os2icon: pipe: not a regular file"), std::string::npos) << run.err;
  }
}

// disk.ico with its 32-pixel member's colour bits said to lie beyond the end of the file: only
// the 16-pixel member can still be read.
Bytes diskWithADamagedFirstMember(const Scratch& scratch, std::size_t& damageAt) {
  Bytes icon = bytesOf(scratch.sampleIcon("disk", "disk-copy.ico"));
  fs::remove(scratch / "disk-copy.ico");
  // The first array header (14 bytes), the mask's file header (14 + 12 + 2 colours of 3 bytes),
  // then the colour bitmap's file header, whose bits offset is 10 bytes into it.
  damageAt = 14 + 32 + 10;
  icon[damageAt + 2] = 0x01;
  return icon;
}

bool hasCross(const Picture& sheet) {
  return std::any_of(sheet.pixels.begin(), sheet.pixels.end(), [](const Rgba& p) {
    return p == Rgba{0xC0, 0x30, 0x30, 0xFF};
  });
}

TEST(Os2IconDamage, AMemberThatIsNotSoundIsNamedAndEndsWithStatus1) {
  Scratch scratch;
  std::size_t at = 0;
  const Bytes damaged = diskWithADamagedFirstMember(scratch, at);
  writeBytes(scratch / "damaged.ico", damaged);
  scratch.sampleIcon("star", "star.ico");
  writeBytes(
      scratch / "lib.qrx",
      tests::libraryBytes("lib", {{"star", bytesOf(scratch / "star.ico")}, {"damaged", damaged}}));
  const std::string why =
      "not sound: at byte " + std::to_string(at) + ": a header or bitmap lies outside the file";
  ASSERT_NE(runOs2Icon(scratch, {"info", "damaged.ico"}).out.find(why), std::string::npos);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"topng", "damaged.ico"}, "os2icon: damaged.ico: " + why},
      {{"topng", "damaged.ico", "--all", "-o", "all"}, "os2icon: damaged.ico: " + why},
      {{"topng", "lib.qrx", "-o", "pictures"}, "os2icon: lib.qrx, entry \"damaged\": " + why},
      {{"sheet", "damaged.ico", "-o", "one.png"},
       "os2icon: one.png: shows no picture for damaged: " + why},
      {{"sheet", "lib.qrx", "-o", "lib.png"},
       "os2icon: lib.png: shows no picture for damaged: " + why},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunOutput run = runOs2Icon(scratch, c.args);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(hasCross(readPicture(scratch / "one.png")));
  EXPECT_TRUE(hasCross(readPicture(scratch / "lib.png")));
  EXPECT_TRUE(fs::exists(scratch / "pictures" / "star.png")) << "the sound entries are written";
}

}  // namespace
}  // namespace tessaly::converter::test_support
