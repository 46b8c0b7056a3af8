// What the shell tests share: a desktop in a fresh directory, a message queue on the test's
// thread, a scripted user, and a small class of our own (NoteFolder, a WPFolder subclass built the
// way a class library builds its classes) that records which of its overrides the shell called.
#pragma once

#include "platform/shell_desktop.h"
#include "platform/win_calls.h"
#include "platform/wpfolder.h"
#include "tests/support/scripted_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wptest {

struct NoteFolder : WPFolder {};
// Its metaclass: title "Note Folder", class style NEVERLINK, default help panel 3 of the library
// named by noteHelpLibrary, and a count of class initialisations.
struct M_NoteFolder : M_WPFolder {};
extern std::string noteHelpLibrary;
extern int noteClassInits;
struct NoteFolderData {
  ULONG copiedFromTemplate;
  ULONG useListDeletes;  // open views taken off the use list
  char note[32];         // kept in the saved state under the class name, key 7
  ULONG lastOpenView;    // the view its wpOpen was last asked for
};
// The test module (TestMod) whose menu 400 NoteFolder puts at the top of its Open cascade and
// whose dialog 210 is its "~Note" settings page.
extern HMODULE noteModule;

extern "C" {
struct NoteFolderClassDataStructure {
  SOMClass* classObject;
};
extern NoteFolderClassDataStructure NoteFolderClassData;
struct NoteFolderCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
extern NoteFolderCClassDataStructure NoteFolderCClassData;
struct M_NoteFolderClassDataStructure {
  SOMClass* classObject;
};
extern M_NoteFolderClassDataStructure M_NoteFolderClassData;
}

SOMClass* NoteFolderNewClass();
SOMClass* M_NoteFolderNewClass();
NoteFolderData* noteData(SOMObject* obj);

class Shell : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh directory for this test.
  std::string dir(const std::string& name = "desktop");
  WPObject* desktop() { return tessaly::shell::objectFromId("<WP_DESKTOP>"); }
  WPObject* make(SOMClass* cls, const char* title, const char* setup = nullptr,
                 WPObject* folder = nullptr);
  // An icon file of the real collection (path below the collection's directory).
  static std::vector<BYTE> realIcon(const char* name);
  std::string writeFile(const std::string& name, const std::vector<BYTE>& bytes);

  tessaly::pm::ScriptedUser user;
  std::filesystem::path root;
  HAB hab = NULLHANDLE;
  HMQ hmq = NULLHANDLE;
};

}  // namespace wptest
