// Conformance of help libraries and the help display.
#include "platform/pm_help.h"
#include "tests/support/scripted_user.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(HelpLibraryTest, PanelsAreReadByNumber) {
  auto panels = tessaly::pm::parseHelpLibrary(
      "TESSALY-HELP 1\r\n"
      "text before the first panel belongs to none\n"
      ".panel 9001 Icon Folder\n"
      "\n"
      "An Icon Folder shows a library.\r\n"
      ".. a comment\n"
      "  Indented line.\n"
      "\n"
      ".panel 9002\n"
      ".panel 9001 Duplicate\n"
      "ignored\n"
      ".panel x9 Broken\n"
      "belongs to no panel\n"
      ".panel 9003 Last");
  ASSERT_TRUE(panels.has_value());
  ASSERT_EQ(panels->size(), 3u);
  EXPECT_EQ(panels->at(9001).title, "Icon Folder");
  EXPECT_EQ(panels->at(9001).text, "An Icon Folder shows a library.\n  Indented line.");
  EXPECT_EQ(panels->at(9002).title, "");
  EXPECT_EQ(panels->at(9002).text, "");
  EXPECT_EQ(panels->at(9003).title, "Last");

  for (const char* notHelp : {"", "TESSALY-HELP 2\n.panel 1 x", ".panel 1 x\nTESSALY-HELP 1"}) {
    EXPECT_FALSE(tessaly::pm::parseHelpLibrary(notHelp).has_value()) << notHelp;
  }
}

TEST(HelpLibraryTest, DisplayTellsTheUserWhatWasShown) {
  const tessaly::tests::ScratchFolder scratch("tessaly_help");
  const std::filesystem::path library = scratch / "help.hlp";
  std::ofstream(library) << "TESSALY-HELP 1\n.panel 9002 Library page\nType the path.\n";
  tessaly::pm::ScriptedUser user;
  tessaly::pm::setUser(&user);
  EXPECT_TRUE(tessaly::pm::displayHelp(library.string(), 9002));
  EXPECT_FALSE(tessaly::pm::displayHelp(library.string(), 9003));
  EXPECT_FALSE(tessaly::pm::displayHelp("", 9001));  // a module without a known file name
  tessaly::pm::setUser(nullptr);

  auto shown = user.helpPanels();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].found);
  EXPECT_EQ(shown[0].library, library.string());
  EXPECT_EQ(shown[0].panel, 9002u);
  EXPECT_EQ(shown[0].title, "Library page");
  EXPECT_EQ(shown[0].text, "Type the path.");
  EXPECT_FALSE(shown[1].found);
  EXPECT_EQ(shown[1].panel, 9003u);
  EXPECT_FALSE(shown[2].found);
}

}  // namespace
