// Replacing a file: the file holds its old contents or the whole new ones, whichever system call
// fails and wherever the writing process dies; its mode stays; nothing is left beside it.
#include "files/file_replace.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using FileCalls = tessaly::FileOutput;
using tessaly::replaceFile;

using tessaly::tests::readText;

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ / "settings";
    std::ofstream(file_) << "old contents\n";
  }
  tessaly::tests::ScratchFolder scratch_{"tessaly_replace"};
  const fs::path& dir_ = scratch_.path();
  fs::path file_;
};

// The new contents are big enough to take several writes when a write is cut short.
const std::string kNew = std::string(100000, 'n') + "\n";

TEST_F(FileReplaceTest, ReplacesTheContentsAndKeepsTheMode) {
  ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
  const auto replaced = replaceFile(file_.string(), kNew);
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(readText(file_), kNew);
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"settings"});
}

TEST_F(FileReplaceTest, MakesANewFileWithTheUsualMode) {
  const fs::path fresh = dir_ / "fresh";
  ASSERT_TRUE(replaceFile(fresh.string(), "new\n"));
  EXPECT_EQ(readText(fresh), "new\n");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(FileReplaceTest, ALinkStaysAndItsTargetChanges) {
  const fs::path link = dir_ / "link";
  fs::create_symlink("settings", link);
  ASSERT_TRUE(replaceFile(link.string(), "through the link\n"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readText(file_), "through the link\n");
}

// Makes one of the system calls fail; a write is cut short first, so that a part of the new
// contents is on disk when the failure comes.
class FailingCalls : public FileCalls {
 public:
  enum class Step { Write, Fsync, Close, Rename };
  explicit FailingCalls(Step step) : step_(step) {}

  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (step_ == Step::Write && written_ > 0) return fail(ENOSPC);
    const ssize_t n = FileCalls::write(fd, data, std::min<std::size_t>(size, 4096));
    if (n > 0) written_ += static_cast<std::size_t>(n);
    return n;
  }
  int fsync(int fd) override { return step_ == Step::Fsync ? fail(EIO) : FileCalls::fsync(fd); }
  int close(int fd) override {
    const int result = FileCalls::close(fd);
    return step_ == Step::Close ? fail(EIO) : result;
  }
  int rename(const char* from, const char* to) override {
    return step_ == Step::Rename ? fail(EXDEV) : FileCalls::rename(from, to);
  }

 private:
  static int fail(int error) {
    errno = error;
    return -1;
  }
  Step step_;
  std::size_t written_ = 0;
};

TEST_F(FileReplaceTest, AFailedStepLeavesTheOldFileAndNothingBesideIt) {
  struct Case {
    FailingCalls::Step step;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {FailingCalls::Step::Write, "No space left on device"},
      {FailingCalls::Step::Fsync, "Input/output error"},
      {FailingCalls::Step::Close, "Input/output error"},
      {FailingCalls::Step::Rename, "Invalid cross-device link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    FailingCalls calls(c.step);
    const auto replaced = replaceFile(file_.string(), kNew, calls);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), file_.string() + ": " + c.reason);
    EXPECT_EQ(readText(file_), "old contents\n");
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"settings"});
  }
}

TEST_F(FileReplaceTest, ContentsThatCannotBeMadeReplaceNothing) {
  const auto replaced = replaceFile(
      file_.string(),
      [](tessaly::ContentSink& sink) {
        const std::uint8_t part[] = {'x'};
        return sink.put(part) && false;
      },
      FileCalls::system());
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), file_.string() + ": its contents could not be made");
  EXPECT_EQ(readText(file_), "old contents\n");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"settings"});
}

TEST_F(FileReplaceTest, AFolderThatCannotTakeFilesIsReported) {
  const auto replaced = replaceFile((dir_ / "missing" / "settings").string(), "x");
  ASSERT_FALSE(replaced);
  EXPECT_NE(replaced.error().find("cannot create a file beside it"), std::string::npos)
      << replaced.error();
}

// The process that writes dies at each step of the replacement in turn (in the middle of the
// contents, before the flush, before and after the rename): the file holds the old contents or
// the whole new ones, never a part.
class DyingCalls : public FileCalls {
 public:
  enum class Death { MidWrite, AtFsync, AtRename, AfterRename };
  explicit DyingCalls(Death death) : death_(death) {}

  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (death_ == Death::MidWrite && wrote_) ::_exit(0);
    wrote_ = true;
    return FileCalls::write(fd, data, std::min<std::size_t>(size, 4096));
  }
  int fsync(int fd) override {
    if (death_ == Death::AtFsync) ::_exit(0);
    return FileCalls::fsync(fd);
  }
  int rename(const char* from, const char* to) override {
    if (death_ == Death::AtRename) ::_exit(0);
    const int result = FileCalls::rename(from, to);
    if (death_ == Death::AfterRename) ::_exit(0);
    return result;
  }

 private:
  Death death_;
  bool wrote_ = false;
};

TEST_F(FileReplaceTest, AWriterThatDiesLeavesTheOldOrTheNewFile) {
  struct Case {
    DyingCalls::Death death;
    bool replaced;
  };
  const std::vector<Case> cases = {{DyingCalls::Death::MidWrite, false},
                                   {DyingCalls::Death::AtFsync, false},
                                   {DyingCalls::Death::AtRename, false},
                                   {DyingCalls::Death::AfterRename, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.death));
    std::ofstream(file_, std::ios::trunc) << "old contents\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DyingCalls calls(c.death);
      replaceFile(file_.string(), kNew, calls);
      ::_exit(1);  // the death above did not come
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readText(file_), c.replaced ? kNew : "old contents\n");
  }
}

}  // namespace
