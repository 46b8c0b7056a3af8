#include "desktop/host_settings.h"

#include <gtest/gtest.h>

namespace tessaly::desktop {
namespace {

TEST(HostSettings, SurviveTheirOwnTextWithAwkwardValues) {
  HostSettings settings;
  settings.versionMajor = 20;
  settings.versionMinor = 10;
  settings.tmp = HostSettings::Tmp::Directory;
  settings.tmpDirectory = "/tmp/with \"quotes\" and \\ back # hash";
  settings.programs["iconedit.exe"] = "/bin/sh \"/my scripts/edit.sh\"";

  const Result<HostSettings> parsed = HostSettings::parse(settings.serialise());
  ASSERT_TRUE(parsed) << settings.serialise() << parsed.error();
  const HostSettings& read = parsed.value();
  EXPECT_EQ(read.versionMajor, 20);
  EXPECT_EQ(read.versionMinor, 10);
  EXPECT_EQ(read.tmp, HostSettings::Tmp::Directory);
  EXPECT_EQ(read.tmpDirectory, settings.tmpDirectory);
  EXPECT_EQ(read.programs, settings.programs);
}

TEST(HostSettings, TmpLeftAloneOrUnset) {
  HostSettings settings;
  EXPECT_EQ(settings.serialise().find("set tmp"), std::string::npos)
      << "an inherited TMP is not written";
  settings.tmp = HostSettings::Tmp::Unset;
  const Result<HostSettings> read = HostSettings::parse(settings.serialise());
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value().tmp, HostSettings::Tmp::Unset);
}

TEST(HostSettings, OtherCommandsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"set version 20.30\ndelete <X>\n", "line 2: not a setting"},
      {"set version twenty", "line 1: 'twenty' is not a version such as 20.45"},
      {"set version 20.256", "line 1: '20.256' is not a version such as 20.45"},
      {"\nset profile Tessaly INSTDIR \"/opt\"", "line 2: not a setting"},
      {"set tmp", "line 1: not a setting"},
      {"set tmp \"/a\" \"/b\"", "line 1: not a setting"},
      {"\"set\" tmp none", "line 1: not a setting"},
      {"set program \"half", "line 1: unterminated quoted text starting at column 13"},
  };
  for (const Case& c : cases) {
    const Result<HostSettings> read = HostSettings::parse(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error) << c.text;
  }
}

// The file as older runs wrote it, and as a person may have edited it: comments, blank lines,
// tabs, words without quotes and hexadecimal numbers read as they always did.
TEST(HostSettings, FilesOfOlderRunsAndEditedFilesReadAlike) {
  const Result<HostSettings> parsed = HostSettings::parse(
      "# Settings of this desktop, kept by qrxdesk as its own commands.\n"
      "\n"
      "set\tversion 0x14.30   # a comment\n"
      "set tmp /var/tmp\n"
      "set program iconedit.exe \"/bin/sh /my\\ edit.sh\"\n"
      "set program \"other.exe\" /bin/true\n");
  ASSERT_TRUE(parsed) << parsed.error();
  const HostSettings& read = parsed.value();
  EXPECT_EQ(read.versionMajor, 20);
  EXPECT_EQ(read.versionMinor, 30);
  EXPECT_EQ(read.tmp, HostSettings::Tmp::Directory);
  EXPECT_EQ(read.tmpDirectory, "/var/tmp");
  EXPECT_EQ(read.programs,
            (std::map<std::string, std::string>{{"iconedit.exe", "/bin/sh /my\\ edit.sh"},
                                                {"other.exe", "/bin/true"}}));
}

}  // namespace
}  // namespace tessaly::desktop
