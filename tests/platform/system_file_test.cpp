// Conformance of the file calls: the opens a binary file layer makes for "rb", "r+b" and "wb",
// share modes, seek and tell, path information and delete.
#include "platform/dos_calls.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr ULONG kRead = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
constexpr ULONG kCreateOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
constexpr ULONG kShared = OPEN_SHARE_DENYNONE | OPEN_FLAGS_SEQUENTIAL;

class FileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void write(const std::string& name, const std::string& bytes) const {
    tessaly::tests::writeText(path(name), bytes);
  }

  std::string read(const std::string& name) const { return tessaly::tests::readText(path(name)); }

  APIRET open(const std::string& name, ULONG flags, ULONG mode, HFILE& hf, ULONG& action) const {
    return DosOpen(path(name).c_str(), &hf, &action, 0, FILE_NORMAL, flags, mode, nullptr);
  }

  tessaly::tests::ScratchFolder scratch_{"tessaly_file"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(FileTest, OpensAsTheFileLayerModesExpect) {
  HFILE hf = NULLHANDLE;
  ULONG action = 0;
  // "rb" and "r+b" on a missing file fail without creating it.
  EXPECT_EQ(open("missing", kRead, OPEN_ACCESS_READONLY | kShared, hf, action), ERROR_OPEN_FAILED);
  EXPECT_EQ(open("missing", kRead, OPEN_ACCESS_READWRITE | kShared, hf, action), ERROR_OPEN_FAILED);
  EXPECT_FALSE(fs::exists(path("missing")));

  // "wb" creates a missing file...
  ASSERT_EQ(open("lib", kCreateOrReplace, OPEN_ACCESS_WRITEONLY | kShared, hf, action), NO_ERROR);
  EXPECT_EQ(action, ULONG{FILE_CREATED});
  ULONG written = 0;
  ASSERT_EQ(DosWrite(hf, "0123456789", 10, &written), NO_ERROR);
  EXPECT_EQ(written, 10u);
  ULONG got = 0;
  char buffer[16] = {};
  EXPECT_EQ(DosRead(hf, buffer, sizeof buffer, &got), ERROR_ACCESS_DENIED);  // write only
  ASSERT_EQ(DosClose(hf), NO_ERROR);
  EXPECT_EQ(DosClose(hf), ERROR_INVALID_HANDLE);

  // ...and empties one that is longer than what is then written.
  ASSERT_EQ(open("lib", kCreateOrReplace, OPEN_ACCESS_WRITEONLY | kShared, hf, action), NO_ERROR);
  EXPECT_EQ(action, ULONG{FILE_TRUNCATED});
  ASSERT_EQ(DosWrite(hf, "ab", 2, &written), NO_ERROR);
  ASSERT_EQ(DosClose(hf), NO_ERROR);
  EXPECT_EQ(read("lib"), "ab");

  // "r+b" opens at the start, reads and writes in place.
  ASSERT_EQ(open("lib", kRead, OPEN_ACCESS_READWRITE | kShared, hf, action), NO_ERROR);
  EXPECT_EQ(action, ULONG{FILE_EXISTED});
  ASSERT_EQ(DosRead(hf, buffer, 1, &got), NO_ERROR);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(buffer[0], 'a');
  ASSERT_EQ(DosWrite(hf, "Z", 1, &written), NO_ERROR);
  ASSERT_EQ(DosClose(hf), NO_ERROR);
  EXPECT_EQ(read("lib"), "aZ");

  // "rb" reads to the end and then gets nothing; it cannot write.
  ASSERT_EQ(open("lib", kRead, OPEN_ACCESS_READONLY | kShared, hf, action), NO_ERROR);
  ASSERT_EQ(DosRead(hf, buffer, sizeof buffer, &got), NO_ERROR);
  EXPECT_EQ(got, 2u);
  ASSERT_EQ(DosRead(hf, buffer, sizeof buffer, &got), NO_ERROR);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(DosWrite(hf, "x", 1, &written), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosClose(hf), NO_ERROR);
}

TEST_F(FileTest, APrivateNewFileIsTheOwnersAloneAndNeverAnExistingName) {
  constexpr ULONG kNewOnly = OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
  constexpr ULONG kPrivate = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_PRIVATE;
  // A umask that lets the group read, so that only the flag can keep it out.
  struct Umask {
    mode_t saved = ::umask(022);
    ~Umask() { ::umask(saved); }
  } umask;
  HFILE hf = NULLHANDLE;
  ULONG action = 0;
  ASSERT_EQ(open("copy", kNewOnly, kPrivate, hf, action), NO_ERROR);
  EXPECT_EQ(action, ULONG{FILE_CREATED});
  EXPECT_EQ(DosClose(hf), NO_ERROR);
  EXPECT_EQ(fs::status(path("copy")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Without the flag the group may read it.
  ASSERT_EQ(open("open", kNewOnly, OPEN_ACCESS_WRITEONLY | kShared, hf, action), NO_ERROR);
  EXPECT_EQ(DosClose(hf), NO_ERROR);
  EXPECT_NE(fs::status(path("open")).permissions() & fs::perms::group_all, fs::perms::none);

  // A name that is there, a link to nothing included, is refused and left as it was.
  write("taken", "keep");
  fs::create_symlink(path("nowhere"), path("link"));
  for (const char* name : {"taken", "link", "copy"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open(name, kNewOnly, kPrivate, hf, action), ERROR_OPEN_FAILED);
  }
  EXPECT_EQ(read("taken"), "keep");
  EXPECT_FALSE(fs::exists(path("nowhere")));
}

TEST_F(FileTest, RefusesDirectoriesAndMissingDirectories) {
  HFILE hf = NULLHANDLE;
  ULONG action = 0;
  fs::create_directory(path("sub"));
  EXPECT_EQ(open("sub", kRead, OPEN_ACCESS_READONLY | kShared, hf, action), ERROR_ACCESS_DENIED);
  EXPECT_EQ(open("nowhere/lib", kCreateOrReplace, OPEN_ACCESS_WRITEONLY | kShared, hf, action),
            ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(fs::exists(path("nowhere")));
  // A share mode must be given; extended attributes are not kept.
  write("f", "x");
  EXPECT_EQ(open("f", kRead, OPEN_ACCESS_READONLY, hf, action), ERROR_INVALID_PARAMETER);
  auto* eas = reinterpret_cast<PEAOP2>(&action);
  EXPECT_EQ(DosOpen(path("f").c_str(), &hf, &action, 0, FILE_NORMAL, kRead,
                    OPEN_ACCESS_READONLY | kShared, eas),
            ERROR_INVALID_PARAMETER);
}

TEST_F(FileTest, ShareModesDecideWhetherASecondOpenIsAllowed) {
  // The stand-in enforces share modes among the opens of its own process only; another process
  // (glyphbox, say) is not held off as the real file system would hold it off.
  struct Case {
    ULONG firstAccess, firstShare, secondAccess, secondShare;
    APIRET expected;
  };
  const Case cases[] = {
      {OPEN_ACCESS_READWRITE, OPEN_SHARE_DENYNONE, OPEN_ACCESS_READWRITE, OPEN_SHARE_DENYNONE,
       NO_ERROR},
      {OPEN_ACCESS_READONLY, OPEN_SHARE_DENYWRITE, OPEN_ACCESS_READONLY, OPEN_SHARE_DENYNONE,
       NO_ERROR},
      {OPEN_ACCESS_READONLY, OPEN_SHARE_DENYWRITE, OPEN_ACCESS_READWRITE, OPEN_SHARE_DENYNONE,
       ERROR_SHARING_VIOLATION},
      {OPEN_ACCESS_READONLY, OPEN_SHARE_DENYREAD, OPEN_ACCESS_READONLY, OPEN_SHARE_DENYNONE,
       ERROR_SHARING_VIOLATION},
      {OPEN_ACCESS_READONLY, OPEN_SHARE_DENYREAD, OPEN_ACCESS_WRITEONLY, OPEN_SHARE_DENYNONE,
       NO_ERROR},
      {OPEN_ACCESS_READONLY, OPEN_SHARE_DENYREADWRITE, OPEN_ACCESS_READONLY, OPEN_SHARE_DENYNONE,
       ERROR_SHARING_VIOLATION},
      // The second open may not deny what the first already does.
      {OPEN_ACCESS_READWRITE, OPEN_SHARE_DENYNONE, OPEN_ACCESS_READONLY, OPEN_SHARE_DENYWRITE,
       ERROR_SHARING_VIOLATION},
      {OPEN_ACCESS_WRITEONLY, OPEN_SHARE_DENYNONE, OPEN_ACCESS_READONLY, OPEN_SHARE_DENYWRITE,
       ERROR_SHARING_VIOLATION},
      {OPEN_ACCESS_WRITEONLY, OPEN_SHARE_DENYNONE, OPEN_ACCESS_READONLY, OPEN_SHARE_DENYREAD,
       NO_ERROR},
  };
  write("f", "0123");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.firstAccess << "/" << c.firstShare << " then "
                                      << c.secondAccess << "/" << c.secondShare);
    HFILE first = NULLHANDLE, second = NULLHANDLE;
    ULONG action = 0;
    ASSERT_EQ(open("f", kRead, c.firstAccess | c.firstShare, first, action), NO_ERROR);
    EXPECT_EQ(open("f", kRead, c.secondAccess | c.secondShare, second, action), c.expected);
    if (c.expected == NO_ERROR) {
      EXPECT_EQ(DosClose(second), NO_ERROR);
    }
    EXPECT_EQ(DosClose(first), NO_ERROR);
  }
  // A refused "wb" leaves the file as it was.
  HFILE reader = NULLHANDLE, writer = NULLHANDLE;
  ULONG action = 0;
  ASSERT_EQ(open("f", kRead, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, reader, action),
            NO_ERROR);
  EXPECT_EQ(open("f", kCreateOrReplace, OPEN_ACCESS_WRITEONLY | kShared, writer, action),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DosClose(reader), NO_ERROR);
  EXPECT_EQ(read("f"), "0123");
}

TEST_F(FileTest, SeekAndTellWorkFromTheStartTheEndAndTheCurrentPosition) {
  write("f", "0123456789");
  HFILE hf = NULLHANDLE;
  ULONG action = 0, pos = 99, got = 0;
  ASSERT_EQ(open("f", kRead, OPEN_ACCESS_READWRITE | kShared, hf, action), NO_ERROR);
  EXPECT_EQ(DosSetFilePtr(hf, 0, FILE_END, &pos), NO_ERROR);
  EXPECT_EQ(pos, 10u);
  EXPECT_EQ(DosSetFilePtr(hf, -3, FILE_END, &pos), NO_ERROR);
  EXPECT_EQ(pos, 7u);
  char c = 0;
  ASSERT_EQ(DosRead(hf, &c, 1, &got), NO_ERROR);
  EXPECT_EQ(c, '7');
  EXPECT_EQ(DosSetFilePtr(hf, 0, FILE_CURRENT, &pos), NO_ERROR);  // tell
  EXPECT_EQ(pos, 8u);
  EXPECT_EQ(DosSetFilePtr(hf, 2, FILE_BEGIN, &pos), NO_ERROR);
  EXPECT_EQ(pos, 2u);
  pos = 99;
  EXPECT_EQ(DosSetFilePtr(hf, -3, FILE_BEGIN, &pos), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(pos, 99u);
  EXPECT_EQ(DosSetFilePtr(hf, 0, FILE_CURRENT, &pos), NO_ERROR);  // the failed seek did not move
  EXPECT_EQ(pos, 2u);
  // Writing past the end grows the file.
  ASSERT_EQ(DosSetFilePtr(hf, 12, FILE_BEGIN, &pos), NO_ERROR);
  ULONG written = 0;
  ASSERT_EQ(DosWrite(hf, "!", 1, &written), NO_ERROR);
  EXPECT_EQ(read("f"), std::string("0123456789\0\0!", 13));
  // Cutting the file back leaves the position where it was.
  ASSERT_EQ(DosSetFileSize(hf, 4), NO_ERROR);
  EXPECT_EQ(DosSetFilePtr(hf, 0, FILE_CURRENT, &pos), NO_ERROR);
  EXPECT_EQ(pos, 13u);
  EXPECT_EQ(DosClose(hf), NO_ERROR);
  EXPECT_EQ(read("f"), "0123");
  ASSERT_EQ(open("f", kRead, OPEN_ACCESS_READONLY | kShared, hf, action), NO_ERROR);
  EXPECT_EQ(DosSetFileSize(hf, 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DosClose(hf), NO_ERROR);
}

TEST_F(FileTest, PathInfoTellsFilesDirectoriesAndWhatIsMissing) {
  write("f", "12345");
  fs::create_directory(path("sub"));
  FILESTATUS3 info{};
  info.cbFile = 0xDEAD;
  ASSERT_EQ(DosQueryPathInfo(path("f").c_str(), FIL_STANDARD, &info, sizeof info), NO_ERROR);
  EXPECT_EQ(info.cbFile, 5u);
  EXPECT_EQ(info.attrFile & FILE_DIRECTORY, 0u);
  EXPECT_GE(info.fdateLastWrite.year, 40u);  // written after 2020

  ASSERT_EQ(DosQueryPathInfo(path("sub").c_str(), FIL_STANDARD, &info, sizeof info), NO_ERROR);
  EXPECT_NE(info.attrFile & FILE_DIRECTORY, 0u);

  struct Case {
    std::string path;
    APIRET expected;
  };
  const Case cases[] = {
      {path("missing"), ERROR_FILE_NOT_FOUND},  // the directory exists: a file may be made there
      {path("sub/missing"), ERROR_FILE_NOT_FOUND},
      {path("nowhere/missing"), ERROR_PATH_NOT_FOUND},  // a directory on the way is missing
      {path("f/missing"), ERROR_PATH_NOT_FOUND},        // a file where a directory should be
      {"", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DosQueryPathInfo(c.path.c_str(), FIL_STANDARD, &info, sizeof info), c.expected);
  }
  EXPECT_EQ(DosQueryPathInfo(path("f").c_str(), FIL_STANDARD, &info, sizeof info - 1),
            ERROR_BUFFER_OVERFLOW);
}

TEST_F(FileTest, DeleteRemovesClosedFilesOnly) {
  write("f", "x");
  fs::create_directory(path("sub"));
  HFILE hf = NULLHANDLE;
  ULONG action = 0;
  ASSERT_EQ(open("f", kRead, OPEN_ACCESS_READONLY | kShared, hf, action), NO_ERROR);
  EXPECT_EQ(DosDelete(path("f").c_str()), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DosClose(hf), NO_ERROR);
  EXPECT_EQ(DosDelete(path("f").c_str()), NO_ERROR);
  EXPECT_FALSE(fs::exists(path("f")));
  EXPECT_EQ(DosDelete(path("f").c_str()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosDelete(path("sub").c_str()), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::exists(path("sub")));
}

// Only files open. A directory, a named pipe or a device in a file's place (a library path set
// to one, say) is refused at once: a pipe would make the open, or a read, wait for its other end.
TEST_F(FileTest, OnlyFilesOpenAndNothingMakesAnOpenWait) {
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
  fs::create_directory(path("dir"));
  for (const std::string name : {"pipe", "dir", "/dev/null"}) {
    SCOPED_TRACE(name);
    const std::string where = name[0] == '/' ? name : path(name);
    for (const ULONG access :
         {OPEN_ACCESS_READONLY, OPEN_ACCESS_WRITEONLY, OPEN_ACCESS_READWRITE}) {
      for (const ULONG flags : {kRead, kCreateOrReplace}) {
        HFILE hf = NULLHANDLE;
        ULONG action = 0;
        EXPECT_EQ(
            DosOpen(where.c_str(), &hf, &action, 0, FILE_NORMAL, flags, access | kShared, nullptr),
            ERROR_ACCESS_DENIED);
      }
    }
  }
  EXPECT_EQ(fs::status(path("pipe")).type(), fs::file_type::fifo);
}

}  // namespace
