// Where files are: the directory of a path, a program found on the PATH, and the running
// program's own folder.
#include "files/file_paths.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using tessaly::directoryOf;
using tessaly::findOnPath;

TEST(DirectoryOf, IsWhatDirnameGives) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"a/b.ico", "a"}, {"/x/y/z", "/x/y"}, {"b.ico", "."}, {"/b.ico", "/"}, {"/", "/"},
      {"a/b/", "a"},    {"a//", "."},       {"", "."},      {"./b", "."},    {"../b", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
}

// PATH as the test sets it, and as it was again afterwards.
class PathVariable {
 public:
  explicit PathVariable(const char* value) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    if (value == nullptr) {
      ::unsetenv("PATH");
    } else {
      ::setenv("PATH", value, 1);
    }
  }
  ~PathVariable() {
    if (old_) ::setenv("PATH", old_->c_str(), 1);
  }
  PathVariable(const PathVariable&) = delete;
  PathVariable& operator=(const PathVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(FindOnPath, TakesTheFirstExecutableFileInOrder) {
  tessaly::tests::ScratchFolder scratch("tessaly_path");
  for (const char* dir : {"plain", "tool-dir", "first", "second"})
    fs::create_directory(scratch / dir);
  tessaly::tests::writeText(scratch / "plain" / "tool", "not executable");
  fs::create_directory(scratch / "tool-dir" / "tool");  // a directory of that name
  ::chmod((scratch / "tool-dir" / "tool").c_str(), 0755);
  for (const char* dir : {"first", "second"}) {
    tessaly::tests::writeText(scratch / dir / "tool", "#!/bin/sh\n");
    ::chmod((scratch / dir / "tool").c_str(), 0755);
  }
  const std::string path = (scratch / "plain").string() + "::" + (scratch / "tool-dir").string() +
                           ":" + (scratch / "first").string() + ":" + (scratch / "second").string();
  {
    const PathVariable set(path.c_str());
    EXPECT_EQ(findOnPath("tool"), scratch / "first" / "tool");
    EXPECT_EQ(findOnPath("no-such-tool"), std::nullopt);
  }
  {
    // An empty entry is not the current directory.
    const PathVariable set(":");
    const fs::path here = fs::current_path();
    fs::current_path(scratch / "first");
    EXPECT_EQ(findOnPath("tool"), std::nullopt);
    fs::current_path(here);
  }
  {
    // Without PATH the system's default path is searched.
    const PathVariable unset(nullptr);
    const std::optional<fs::path> sh = findOnPath("sh");
    ASSERT_TRUE(sh.has_value());
    EXPECT_TRUE(*sh == "/usr/bin/sh" || *sh == "/bin/sh") << *sh;
  }
}

TEST(RunningProgramDirectory, IsTheFolderOfThisTestProgram) {
  const std::optional<fs::path> here = tessaly::runningProgramDirectory();
  ASSERT_TRUE(here.has_value());
  EXPECT_TRUE(fs::exists(*here / "files_tests")) << *here;
}

}  // namespace
