// How glyphbox treats the files around a library: replacing it whole or not at all, links,
// permission bits, write errors, and the sample icons.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "files/file_replace.h"
#include "glyphbox_harness.h"
#include "librarian/library_document.h"
#include "library/header_template.h"

namespace glyphbox_test {
namespace {

const FileContents kBig = iconBytes(5000, 4);  // packs to far more than the write limits below

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

bool hasTemporaryFiles(const ScratchDir& dir) {
  for (const std::string& name : dir.list())
    if (name.rfind(".lib.qrx.", 0) == 0) return true;
  return false;
}

TEST(GlyphboxFiles, RewritesOnlyWhenSomethingChanged) {
  ScratchDir dir;
  dir.write("lib.qrx", libraryBytes("lib", {{"A", kA}}));
  const ino_t before = statOf(dir / "lib.qrx").st_ino;

  RunResult run = runGlyphbox(dir.path(), {"lib", "-v", "-xa", "-dnothing", "-ix"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(statOf(dir / "lib.qrx").st_ino, before) << "a run that changes nothing must not write";

  // Sorting an already sorted library counts as a change.
  run = runGlyphbox(dir.path(), {"lib", "-s"});
  EXPECT_EQ(run.lines, std::vector<std::string>{"Sorting library"});
  EXPECT_NE(statOf(dir / "lib.qrx").st_ino, before);
  EXPECT_EQ(dir.read("lib.qrx"), libraryBytes("lib", {{"A", kA}}));
}

TEST(GlyphboxFiles, SaveFollowsASymbolicLinkAndKeepsPermissionBits) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "store");
  dir.write("store/real.qrx", libraryBytes("lib", {{"A", kA}}));
  ASSERT_EQ(::chmod((dir / "store/real.qrx").c_str(), 0640), 0);
  std::filesystem::create_symlink("store/real.qrx", dir / "lib.qrx");
  dir.write("b.ico", kBig);

  const RunResult run = runGlyphbox(dir.path(), {"lib", "b.ico"});
  EXPECT_EQ(run.lines, std::vector<std::string>{"Adding icon b.ico"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(S_ISLNK(statOf(dir / "lib.qrx").st_mode)) << "the link itself stays";
  EXPECT_EQ(readFile(dir / "store/real.qrx"), libraryBytes("lib", {{"A", kA}, {"b", kBig}}));
  EXPECT_EQ(statOf(dir / "store/real.qrx").st_mode & 07777, 0640u);
  EXPECT_EQ(std::filesystem::directory_iterator(dir / "store")->path().filename(), "real.qrx");
}

TEST(GlyphboxFiles, DanglingLinkGetsItsTargetCreated) {
  ScratchDir dir;
  std::filesystem::create_symlink("target.qrx", dir / "lib.qrx");
  dir.write("a.ico", kA);
  const RunResult run = runGlyphbox(dir.path(), {"lib", "a.ico"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(S_ISLNK(statOf(dir / "lib.qrx").st_mode));
  EXPECT_EQ(dir.read("target.qrx"), libraryBytes("lib", {{"a", kA}}));
}

TEST(GlyphboxFiles, WriteErrorDuringSaveKeepsTheOldLibrary) {
  ScratchDir dir;
  const FileContents old = libraryBytes("lib", {{"A", kA}});
  dir.write("lib.qrx", old);
  dir.write("big.ico", kBig);

  const RunResult run = runGlyphbox(dir.path(), {"lib", "big.ico"}, RunLimits{1000});
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"Adding icon big.ico", "Could not write file lib.qrx"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dir.read("lib.qrx"), old);
  EXPECT_FALSE(hasTemporaryFiles(dir));
}

TEST(GlyphboxFiles, WriteErrorDuringExtractionIsReportedAndLeavesNoPartFile) {
  ScratchDir dir;
  const FileContents library = libraryBytes("lib", {{"big", kBig}});
  dir.write("lib.qrx", library);

  const RunResult run = runGlyphbox(dir.path(), {"lib", "-xbig", "-v"}, RunLimits{1000});
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0], "Could not write file big.ICO");
  EXPECT_EQ(run.lines.size(), 5u) << "the run goes on with the listing";
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(dir.exists("big.ICO"));
}

TEST(GlyphboxFiles, PathsLongerThanTheSystemAllowsAreRefused) {
  ScratchDir dir;
  const std::string tooLong(PATH_MAX + 10, 'p');
  RunResult run = runGlyphbox(dir.path(), {"lib", tooLong + ".ico"});
  EXPECT_EQ(run.lines,
            std::vector<std::string>{"Icon " + tooLong + ".ico not found: the path is too long"});
  EXPECT_FALSE(dir.exists("lib.qrx"));

  run = runGlyphbox(dir.path(), {tooLong, "-v"});
  EXPECT_EQ(run.lines, std::vector<std::string>{"Library path is too long: " + tooLong + ".qrx"});
  EXPECT_EQ(run.status, 9);
}

// Nothing that is not a regular file is taken for a library, and nothing a run opens makes it
// wait: a named pipe without a writer reads as an empty icon, and one in the library's place is
// refused. (Before, either one hung the run for good.)
TEST(GlyphboxFiles, NamedPipesAreNeverWaitedFor) {
  ScratchDir dir;
  dir.write("a.ico", kA);
  ASSERT_EQ(::mkfifo((dir / "pipe.ico").c_str(), 0644), 0);
  RunResult run = runGlyphbox(dir.path(), {"lib", "pipe.ico", "a.ico"});
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"Icon pipe.ico is empty, not added", "Adding icon a.ico"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("lib.qrx"), libraryBytes("lib", {{"a", kA}}));

  ASSERT_EQ(::mkfifo((dir / "piped.qrx").c_str(), 0644), 0);
  run = runGlyphbox(dir.path(), {"piped", "a.ico"});
  EXPECT_EQ(run.lines,
            std::vector<std::string>{"Cannot read library piped.qrx: not a regular file, exiting"});
  EXPECT_EQ(run.status, 9);
  EXPECT_TRUE(S_ISFIFO(statOf(dir / "piped.qrx").st_mode)) << "the pipe is left in its place";
}

TEST(GlyphboxFiles, AnIconFileThatCannotBeReadIsNotAdded) {
  ScratchDir dir;
  dir.write("a.ico", kA);
  // Opens like a file, but reading at offset 0 of a process's memory fails.
  const RunResult run = runGlyphbox(dir.path(), {"lib", "/proc/self/mem", "a.ico"});
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "Icon /proc/self/mem could not be read (Input/output error), not added",
                           "Adding icon a.ico"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("lib.qrx"), libraryBytes("lib", {{"a", kA}}));
}

// The library stays open for the run, and unchanged records are copied from it at the end. When
// someone cuts the file short during the run, the save finds less than it was promised: the run
// ends with a message and status 9 and leaves the file as it is. To cut it at a known moment, the
// run is held up on an icon file that is a pipe: glyphbox has opened the library and waits for
// the icon's end of file.
TEST(GlyphboxFiles, ALibraryCutShortDuringTheRunEndsItWithAMessage) {
  ScratchDir dir;
  // Big records that reach well past the first page of the file.
  const FileContents library = libraryBytes(
      "lib", {{"one", iconBytes(9000, 6)}, {"two", iconBytes(9000, 8)}, {"three", kA}});
  ASSERT_GT(library.size(), 3u * 4096);
  dir.write("lib.qrx", library);
  ASSERT_EQ(::mkfifo((dir / "pipe.ico").c_str(), 0644), 0);
  // Opened for reading and writing, the pipe has a writer at once; the icon goes in whole and its
  // end of file comes when this end is closed.
  const int writer = ::open((dir / "pipe.ico").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, kA.data(), kA.size()), static_cast<ssize_t>(kA.size()));

  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(GLYPHBOX_PATH, GLYPHBOX_PATH, "lib", "pipe.ico", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);

  // Waits (up to half a minute, for slow sanitizer builds) until glyphbox has opened the library
  // and the icon; it cannot go past the icon file until this end of the pipe is closed.
  const std::filesystem::path descriptors = "/proc/" + std::to_string(child) + "/fd";
  auto holds = [&](const std::filesystem::path& file) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      if (std::filesystem::read_symlink(entry.path(), error) == file) return true;
    }
    return false;
  };
  bool held = false;
  for (int attempt = 0; attempt < 300 && !held; ++attempt) {
    held = holds(dir / "lib.qrx") && holds(dir / "pipe.ico");
    if (!held) ::usleep(100000);
  }
  EXPECT_TRUE(held) << "glyphbox never opened the library and the icon";
  ASSERT_EQ(::truncate((dir / "lib.qrx").c_str(), 140), 0);
  ::close(writer);

  std::string printed;
  char buffer[4096];
  for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ":\n" << printed;
  EXPECT_EQ(WEXITSTATUS(status), 9) << printed;
  EXPECT_TRUE(
      printed.ends_with("The library file changed or could not be read while in use, exiting\n"))
      << printed;
  EXPECT_EQ(dir.read("lib.qrx"), library.substr(0, 140)) << "nothing is written";
  EXPECT_FALSE(hasTemporaryFiles(dir));
}

// recordCount is a signed 16-bit number: a library holds at most 32767 icons. A full library
// refuses a new icon but still takes a replacement.
TEST(GlyphboxFiles, AFullLibraryRefusesNewIconsAndReplacesOldOnes) {
  constexpr int kFull = 32767;
  const FileContents packedA = "\x20\x80";  // the single byte "A" packed
  FileContents records;
  for (int i = 0; i < kFull - 1; ++i) records += rawRecord(0x6963, 1, std::to_string(i), packedA);
  records += rawRecord(0x6963, 1, "x", packedA);
  ScratchDir dir;
  dir.write("lib.qrx", rawHeader("lib", kFull) + records);
  dir.write("new.ico", kA);
  dir.write("x.ico", kA);

  const RunResult run = runGlyphbox(dir.path(), {"lib", "new.ico", "x.ico", "-xnew"});
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"Icon new.ico not added: the library is full (32767 icons)",
                                      "Replacing icon x.ico", "Icon new not found in library"}));
  EXPECT_EQ(run.status, 0);
  const FileContents saved = dir.read("lib.qrx");
  const FileContents replaced = libraryBytes("lib", {{"x", kA}}).substr(140);
  ASSERT_EQ(saved.size(), 140 + records.size() - (10 + 1 + packedA.size()) + replaced.size());
  EXPECT_EQ(saved.substr(0, 140), rawHeader("lib", kFull));
  EXPECT_EQ(saved.substr(saved.size() - replaced.size()), replaced);
}

// A file output whose chosen call fails.
class FailingOutput : public tessaly::FileOutput {
 public:
  enum class Fail { Write, LateWrite, Fsync, Close, Rename };
  explicit FailingOutput(Fail fail) : fail_(fail) {}

  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (fail_ == Fail::Write) return failWith(EIO);
    if (fail_ == Fail::LateWrite) {
      if (written_ > 0) return failWith(ENOSPC);
      const std::size_t part = std::min<std::size_t>(size, 100);
      written_ += part;
      return FileOutput::write(fd, data, part);
    }
    return FileOutput::write(fd, data, size);
  }
  int fsync(int fd) override {
    return fail_ == Fail::Fsync ? failWith(EIO) : FileOutput::fsync(fd);
  }
  int close(int fd) override {
    const int result = FileOutput::close(fd);
    return fail_ == Fail::Close ? failWith(EIO) : result;
  }
  int rename(const char* from, const char* to) override {
    return fail_ == Fail::Rename ? failWith(EXDEV) : FileOutput::rename(from, to);
  }

 private:
  static int failWith(int error) {
    errno = error;
    return -1;
  }
  Fail fail_;
  std::size_t written_ = 0;
};

class SaveFailure : public ::testing::TestWithParam<FailingOutput::Fail> {};

TEST_P(SaveFailure, LeavesTheFileAndTheDocumentAsTheyWere) {
  ScratchDir dir;
  const FileContents old = libraryBytes("lib", {{"A", kA}});
  dir.write("lib.qrx", old);
  std::ostringstream out;
  FailingOutput failing(GetParam());
  {
    tessaly::LibraryDocument document;
    ASSERT_EQ(document.open(dir / "lib", {}, out), tessaly::OpenOutcome::Loaded);
    document.setFileOutput(failing);
    document.setLibraryName("renamed");

    EXPECT_FALSE(document.save(out));
    EXPECT_EQ(out.str(), "Could not write file " + (dir / "lib.qrx") + "\n");
    EXPECT_EQ(dir.read("lib.qrx"), old);
    EXPECT_FALSE(hasTemporaryFiles(dir));
    EXPECT_TRUE(document.modified());

    // Nothing was lost: the same document saves once writing works again.
    document.setFileOutput(tessaly::FileOutput::system());
    EXPECT_TRUE(document.close(out));
  }
  EXPECT_EQ(dir.read("lib.qrx"), libraryBytes("renamed", {{"A", kA}}));
}

INSTANTIATE_TEST_SUITE_P(EachCall, SaveFailure,
                         ::testing::Values(FailingOutput::Fail::Write,
                                           FailingOutput::Fail::LateWrite,
                                           FailingOutput::Fail::Fsync, FailingOutput::Fail::Close,
                                           FailingOutput::Fail::Rename));

TEST(RepairFailure, AWriteFailureRemovesTheNewFileAndKeepsTheLibrary) {
  ScratchDir dir;
  const FileContents old = libraryBytes("lib", {{"A", kA}});
  dir.write("lib.qrx", old);
  std::ostringstream out;
  FailingOutput failing(FailingOutput::Fail::LateWrite);
  tessaly::LibraryDocument document;
  ASSERT_EQ(document.open(dir / "lib", {}, out), tessaly::OpenOutcome::Loaded);
  document.setFileOutput(failing);
  document.repair(out);
  EXPECT_EQ(out.str(), "Could not write file " + (dir / "lib.new") + "\n");
  EXPECT_EQ(dir.read("lib.qrx"), old);
  EXPECT_FALSE(dir.exists("lib.new"));
  EXPECT_FALSE(document.modified()) << "a failed repair leaves the modified flag as it was";
}

TEST(RepairFailure, AFailedRenameKeepsTheRepairedCopyBesideTheLibrary) {
  ScratchDir dir;
  const FileContents old = libraryBytes("lib", {{"A", kA}});
  dir.write("lib.qrx", old);
  std::ostringstream out;
  FailingOutput failing(FailingOutput::Fail::Rename);
  tessaly::LibraryDocument document;
  ASSERT_EQ(document.open(dir / "lib", {}, out), tessaly::OpenOutcome::Loaded);
  document.setFileOutput(failing);
  document.repair(out);
  EXPECT_EQ(out.str(), "Could not write file " + (dir / "lib.qrx") + "\n");
  EXPECT_EQ(dir.read("lib.qrx"), old);
  EXPECT_EQ(dir.read("lib.new"), libraryBytes("Fixed library", {{"A", kA}}));
}

// --- The sample icons ----------------------------------------------------------------------

const char* const kSamples[] = {"arrow", "disk", "folder", "globe", "star"};

TEST(Samples, TheBuilderMakesTheCommittedIconFilesFromTheirDrawings) {
  ScratchDir dir;
  std::string command = std::string(ICON_DRAWING_TOOL_PATH) + " " + dir.path();
  for (const char* name : kSamples)
    command += std::string(" ") + TESSALY_SOURCE_DIR + "/samples/sources/" + name + ".txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : kSamples)
    EXPECT_EQ(dir.read(std::string(name) + ".ico"),
              readFile(std::string(TESSALY_SOURCE_DIR) + "/samples/icons/" + name + ".ico"))
        << name;
}

TEST(Samples, BeginWithEachHeaderPrefixAndSurviveALibraryRoundTrip) {
  const std::string icons = std::string(TESSALY_SOURCE_DIR) + "/samples/icons/";
  auto startsWith = [](const FileContents& bytes, const tessaly::HeaderTemplate& prefix) {
    return bytes.size() > prefix.bytes.size() &&
           std::equal(prefix.bytes.begin(), prefix.bytes.end(),
                      reinterpret_cast<const std::uint8_t*>(bytes.data()));
  };
  EXPECT_TRUE(startsWith(readFile(icons + "folder.ico"), tessaly::SingleIconTemplate));
  EXPECT_TRUE(startsWith(readFile(icons + "disk.ico"), tessaly::IconArrayTemplate));

  ScratchDir dir;
  std::vector<std::string> arguments = {"samples"};
  for (const char* name : kSamples) arguments.push_back(icons + name + ".ico");
  RunResult run = runGlyphbox(dir.path(), arguments);
  ASSERT_EQ(run.status, 0);
  run = runGlyphbox(dir.path(), {"samples", "-xa"});
  ASSERT_EQ(run.lines.size(), std::size(kSamples));
  for (const char* name : kSamples)
    EXPECT_EQ(dir.read(std::string(name) + ".ICO"), readFile(icons + name + ".ico")) << name;
}

}  // namespace
}  // namespace glyphbox_test
