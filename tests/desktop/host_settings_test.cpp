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

  HostSettings read;
  ASSERT_EQ(HostSettings::parse(settings.serialise(), read), std::nullopt) << settings.serialise();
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
  HostSettings read;
  ASSERT_EQ(HostSettings::parse(settings.serialise(), read), std::nullopt);
  EXPECT_EQ(read.tmp, HostSettings::Tmp::Unset);
}

TEST(HostSettings, OtherCommandsAreRefusedWithTheirLine) {
  HostSettings read;
  EXPECT_EQ(HostSettings::parse("set version 20.30\ndelete <X>\n", read), "line 2: not a setting");
  EXPECT_EQ(HostSettings::parse("set version twenty\n", read).value_or("").substr(0, 7), "line 1:");
}

}  // namespace
}  // namespace tessaly::desktop
