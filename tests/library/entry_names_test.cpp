#include "library/entry_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

struct NameCase {
  std::string from;
  std::string name;
};

TEST(EntryNames, GlyphboxNamesAnIconFileArgument) {
  const NameCase cases[] = {
      {"C:\\ICONS\\FOLDER.ICO", "Folder"},  // an OS/2 path
      {"icons/FOLDER.ICO", "Folder"},       // a path on this system
      {"icons\\sub/MyDisk.ico", "MyDisk"},  // mixed separators: after the last of either
      {"icons/MyDisk.ico", "MyDisk"},       // a lower-case letter keeps the spelling
      {"a.b.ico", "a"},
      {"123.ICO", "123"},
      {"X.ICO", "X"},
      {"ABC-DEF_1", "Abc-def_1"},
      {".ico", ""},
      {"dir.d/NAME", "Name"},        // only the last component is cut at a full stop
      {"C:FOLDER.ICO", "C:folder"},  // a drive colon is not a separator here
      {std::string(200, 'q') + ".ico", std::string(129, 'q')},
      // Cut to 129 before the capitals rule: a lower-case letter beyond the cut does not count.
      {std::string(129, 'Q') + "q.ico", "Q" + std::string(128, 'q')},
  };
  for (const NameCase& c : cases) EXPECT_EQ(entryNameFromFileName(c.from), c.name) << c.from;
}

TEST(EntryNames, TheIconFolderNamesADroppedObjectByItsTitle) {
  const std::string longTitle(200, 'x');
  const NameCase cases[] = {
      {"FOLDER.ICO", "Folder"},
      {"Folder.ico", "Folder"},
      {"MyIcon.ICO", "MyIcon"},
      {"README", "README"},  // not an icon file's name: kept as it is
      {"Disk.Ico", "Disk.Ico"},
      {".ico", ""},
      {"ICO", "ICO"},
      {"A1B-C.ICO", "A1b-c"},
      {"DISK.ICO.ICO", "Disk.ico"},
      {"C:\\ICONS\\DISK.ICO", "C:\\icons\\disk"},  // a title has no directory
      {"", ""},
      {longTitle, longTitle.substr(0, 129)},
  };
  for (const NameCase& c : cases) EXPECT_EQ(entryNameFromTitle(c.from.c_str()), c.name) << c.from;
  EXPECT_EQ(entryNameFromTitle(nullptr), "");
}

TEST(EntryNames, Os2iconNamesAnIconFileByItsFileName) {
  const NameCase cases[] = {
      {"icons/FOLDER.ICO", "FOLDER"},  // the case is kept
      {"Folder.Ico", "Folder"},
      {"a.b.ico", "a.b"},
      {"/x/y/disk.png", "disk.png"},
      {"C:\\ICONS\\DISK.ICO", "C:\\ICONS\\DISK"},  // only "/" separates
      {".ico", ".ico"},                            // nothing would be left
      {"dir.ico/", ""},
      {"lib.qrx", "lib.qrx"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(iconNameFromPath(c.from), c.name) << c.from;
}

TEST(EntryNames, Os2iconNamesProgramsArchivesAndLibrariesByTheirStem) {
  const NameCase cases[] = {
      {"icons/xwp.dll", "xwp"}, {"XWP.DLL", "XWP"},     {"a.b.zip", "a.b"},     {"lib", "lib"},
      {".profile", ".profile"}, {"dir.d/file", "file"}, {"C:\\X.DLL", "C:\\X"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(fileNameStem(c.from), c.name) << c.from;
}

}  // namespace
}  // namespace tessaly
