// What could lose a user's work, hang os2icon or take all the memory there is: an output that is
// one of the inputs, a named pipe, icons with a damaged member, and sheets too large to make.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Every file under the folder, with its path from there.
std::set<std::string> filesUnder(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

// A shell's "ulimit -f" leaves its signal at the default, which would end os2icon at its first
// write beyond the limit with a temporary file left: the write fails as on a full disk instead.
TEST(Os2IconOutputs, AFileSizeLimitFailsTheWriteAndLeavesNothingBehind) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  ASSERT_EQ(runOs2Icon(scratch, {"topng", "disk.ico", "-o", "disk.png"}).status, 0);
  fs::create_directory(scratch / "tmp");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"frompng", "disk.png", "-o", "new.ico"}, "os2icon: new.ico: cannot be written: "},
      {{"sheet", "disk.ico", "-o", "sheet.png"}, "os2icon: sheet.png: cannot be written: "},
      {{"topng", "disk.ico", "-o", "again.png"}, "os2icon: again.png: cannot be written: "},
      {{"topng", "disk.ico", "--all", "-o", "all"},
       "os2icon: all/disk-32x32-4bpp.png: cannot be written: "},
      // The picture for the editor cannot be written: no editor runs, and nothing is kept.
      {{"edit", "disk.ico", "--editor", "/bin/false"}, "cannot write the picture "},
  };
  const std::set<std::string> before = filesUnder(scratch.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> argv{OS2ICON_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    desktop::testing::ProgramRun run{argv, scratch.path()};
    run.maxFileSize = 100;
    run.fileSizeSignal = true;
    run.environment = {"TMPDIR=" + (scratch / "tmp").string()};
    const RunOutput done = runProgram(run);
    EXPECT_EQ(done.signal, 0);
    EXPECT_EQ(done.status, 1) << done.out << done.err;
    EXPECT_NE(done.err.find(c.message), std::string::npos) << done.err;
    EXPECT_NE(done.err.find(std::strerror(EFBIG)), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find("it is kept there"), std::string::npos) << done.err;
    EXPECT_EQ(filesUnder(scratch.path()), before) << "no file is left, not even begun";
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
    const RunOutput run = runProgram({argv, scratch.path()});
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

// A Windows icon, or a PNG, given where an OS/2 icon belongs is named as what it is, with the
// command that takes it; an icon that gives no picture leaves no directory for its pictures.
TEST(Os2IconInputs, AWindowsIconOrAPngIsCalledOne) {
  Scratch scratch;
  scratch.sampleIcon("star", "star.ico");
  ASSERT_EQ(runOs2Icon(scratch, {"topng", "star.ico"}).status, 0);
  ASSERT_EQ(runProgram({{"/usr/bin/convert", "star.png", "windows.ico"}, scratch.path()}).status,
            0);
  const Bytes windows = bytesOf(scratch / "windows.ico");
  ASSERT_GE(windows.size(), 4u);
  ASSERT_EQ(windows[2], 1) << "ImageMagick wrote a Windows icon";
  for (const auto& [file, says] :
       {std::pair{"windows.ico",
                  "a Windows icon, not an OS/2 one; frompng makes an OS/2 icon of it"},
        {"star.png", "a PNG picture, not an icon; frompng makes an icon of it"}}) {
    const std::vector<std::vector<std::string>> commands{
        {"info", file},
        {"topng", file},
        {"topng", file, "--all", "-o", "pictures"},
        {"sheet", file, "-o", "sheet.png"},
        {"edit", file, "--editor", "true"},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(testing::PrintToString(args));
      const RunOutput run = runOs2Icon(scratch, args);
      EXPECT_EQ(run.status, 1);
      EXPECT_NE((run.out + run.err).find(says), std::string::npos) << run.out << run.err;
    }
    EXPECT_FALSE(fs::exists(scratch / "pictures"));
  }
}

// os2icon in a process that may take no more than 100 MB of address space: a sheet's row of
// cells held whole would need more. AddressSanitizer reserves far more than that for itself, so
// there the program runs without the limit.
RunOutput runWithLittleMemory(const Scratch& scratch, const std::vector<std::string>& args) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSanitized = true;
#elif defined(__has_feature)
  constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
  constexpr bool kSanitized = false;
#endif
  std::vector<std::string> argv;
  if (!kSanitized) argv = {"/usr/bin/prlimit", "--as=100000000"};
  argv.push_back(OS2ICON_PROGRAM);
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram({argv, scratch.path()});
}

// The width in a PNG's header, which os2icon's own reader refuses beyond 4096.
std::uint32_t pngWidth(const Bytes& png) {
  return png.size() < 24 ? 0
                         : std::uint32_t{png[16]} << 24 | png[17] << 16 | png[18] << 8 | png[19];
}

TEST(Os2IconSheet, ColumnsBeyondTheIconsAreDroppedAndASheetTooLargeIsRefusedAtOnce) {
  Scratch scratch;
  const Bytes disk = bytesOf(scratch.sampleIcon("disk", "disk.ico"));
  std::vector<tests::LibraryRecord> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({"disk " + std::to_string(i), disk});
  writeBytes(scratch / "ten.qrx", tests::libraryBytes("ten", ten));
  // Ten cells of (64 + 56) x 16 pixels, and the margins of 8 x 16.
  const RunOutput wide = runWithLittleMemory(
      scratch,
      {"sheet", "ten.qrx", "-o", "ten.png", "--columns", "1000", "--scale", "16", "--size", "64"});
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(wide.out.rfind("ten.png: 10 icons, 19456x", 0), 0u) << wide.out;
  EXPECT_EQ(pngWidth(bytesOf(scratch / "ten.png")), 19456u);

  // 1000 columns of 1920 pixels: wider than the 1000000 pixels a side PNG readers take.
  std::vector<tests::LibraryRecord> many(1000, tests::LibraryRecord{"disk", disk});
  writeBytes(scratch / "many.qrx", tests::libraryBytes("many", many));
  const RunOutput tooWide =
      runWithLittleMemory(scratch, {"sheet", "many.qrx", "-o", "many.png", "--columns", "1000",
                                    "--scale", "16", "--size", "64"});
  EXPECT_EQ(tooWide.status, 1);
  EXPECT_NE(tooWide.err.find("os2icon: many.png: not written: a sheet of 1920256x"),
            std::string::npos)
      << tooWide.err;
  EXPECT_NE(tooWide.err.find("pixels is larger than the 1000000 pixels a side that PNG readers "
                             "take; give fewer --columns or a smaller --scale"),
            std::string::npos)
      << tooWide.err;
  EXPECT_FALSE(fs::exists(scratch / "many.png"));
}

}  // namespace
}  // namespace tessaly::converter::test_support
