// The per-index icon methods exist only on systems of version 20.30 and later. The shell decides
// when its classes are created, once per process, so each version is tried in a process of its
// own (a death test run in the "threadsafe" style starts the test program afresh).
#include "platform/pm_host.h"
#include "platform/shell_desktop.h"
#include "platform/wpobject.h"
#include "platform/wpprogram.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Exit status 0 when the methods are present exactly as expected, a distinct status for each way
// they are not.
[[noreturn]] void checkIndexMethods(ULONG major, ULONG minor, bool expected) {
  tessaly::pm::setSystemVersion(major, minor);
  tessaly::shell::startShell();
  WPObject* obj = _wpclsNew(WPProgramClassData.classObject, nullptr, nullptr, nullptr, FALSE);
  if (!obj) std::_Exit(10);
  bool tokens =
      WPObjectClassData.wpSetIconDataN != nullptr && WPObjectClassData.wpQueryIconDataN != nullptr;
  bool answers = _somRespondsTo(obj, somIdFromString("wpSetIconDataN")) &&
                 _somRespondsTo(obj, somIdFromString("wpQueryIconDataN"));
  bool byName = somResolveByName(obj, "wpSetIconDataN") != nullptr;
  if (tokens != expected) std::_Exit(11);
  if (answers != expected) std::_Exit(12);
  if (byName != expected) std::_Exit(13);
  // The methods every version has are there in any case.
  if (!_somRespondsTo(obj, somIdFromString("wpSetIconData"))) std::_Exit(14);
  std::_Exit(0);
}

TEST(ShellVersion, PerIndexIconMethodsExistFromVersion2030) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    ULONG major, minor;
    bool present;
  };
  const Case cases[] = {{20, 10, false}, {20, 29, false}, {20, 30, true}, {20, 45, true}};
  for (const Case& c : cases) {
    EXPECT_EXIT(checkIndexMethods(c.major, c.minor, c.present), ::testing::ExitedWithCode(0), "")
        << c.major << "." << c.minor;
  }
}

}  // namespace
