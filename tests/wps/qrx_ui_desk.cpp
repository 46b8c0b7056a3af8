#include "tests/wps/qrx_ui_desk.h"

#include "tests/support/test_libraries.h"
#include "tests/support/test_programs.h"

#include "library/icon_decompressor.h"
#include "platform/pm_host.h"
#include "platform/prf_calls.h"
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"
#include "platform/wpfolder.h"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace qrxui {

namespace {

Desk* madeDesk = nullptr;

// Shell objects live until the shell ends; ending it frees them, as a shell does when it closes.
// Then everything the tests wrote goes, so that no run leaves anything behind.
class DeskEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (madeDesk == nullptr) return;
    tessaly::shell::closeDesktop();
    tessaly::pm::setUser(nullptr);
    madeDesk->scratch.reset();
  }
};

[[maybe_unused]] auto* const deskEnvironment =
    ::testing::AddGlobalTestEnvironment(new DeskEnvironment);

}  // namespace

ULONG systemMinor() {
  const char* minor = std::getenv(kSystemMinorVariable);
  return minor != nullptr ? static_cast<ULONG>(std::atoi(minor)) : 45;
}

Desk& desk() {
  static Desk* made = [] {
    auto* d = new Desk;
    d->scratch = std::make_unique<tessaly::tests::ScratchFolder>("qrx_ui");
    d->root = d->scratch->path();
    d->instDir = d->root / "install";
    d->desktopDir = d->root / "desktop";
    fs::create_directories(d->instDir);

    WinCreateMsgQueue(WinInitialize(0), 0);
    // A run of the drop tests for an older system sets the version before anything exists.
    if (const char* minor = std::getenv(kSystemMinorVariable)) {
      tessaly::pm::setSystemVersion(20, static_cast<ULONG>(std::atoi(minor)));
    }
    tessaly::pm::setUserProfilePath((d->root / "profile.ini").string());
    PrfWriteProfileString(HINI_USERPROFILE, "Tessaly", "INSTDIR", d->instDir.c_str());
    tessaly::pm::setModulePath({QRX_MODULE_DIR});
    d->user = new tessaly::pm::ScriptedUser;
    tessaly::pm::setUser(d->user);

    tessaly::shell::startShell();
    if (const auto opened = tessaly::shell::openDesktop(d->desktopDir.string()); !opened) {
      ADD_FAILURE() << "desktop: " << opened.error();
    }
    if (!WinRegisterObjectClass("QRXFolder", "QRX")) ADD_FAILURE() << "QRXFolder not registered";
    if (!WinRegisterObjectClass("QRXTransIcon", "QRX")) {
      ADD_FAILURE() << "QRXTransIcon not registered";
    }
    madeDesk = d;
    return d;
  }();
  return *made;
}

namespace {
constexpr const char* kFresh = "QRX_UI_FRESH_PROCESS";
}

namespace {

// How many tests of this program a simple filter ("Suite.Test", "Suite.*") selects.
std::size_t testsSelectedBy(const std::string& filter) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  std::size_t selected = 0;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(t)->name();
      if (fnmatch(filter.c_str(), name.c_str(), 0) == 0) ++selected;
    }
  }
  return selected;
}

}  // namespace

void runInFreshProcess(const std::string& filter, const std::string& extraVariable) {
  // A filter that selects nothing would let the child pass without running anything.
  const std::size_t expected = testsSelectedBy(filter);
  ASSERT_GT(expected, 0u) << filter << " selects no test";

  tessaly::tests::ProgramRun child;
  child.argv = {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + filter};
  child.environment = {std::string(kFresh) + "=1"};
  if (!extraVariable.empty()) child.environment.push_back(extraVariable);
  const tessaly::tests::RunOutput run = tessaly::tests::runProgram(child);
  const std::string& printed = run.out;
  EXPECT_EQ(run.status, 0) << filter << " failed in a process of its own " << extraVariable << "\n"
                           << printed << run.err;
  // Every selected test ran there and passed: none skipped, none missing.
  const std::string passed =
      "[  PASSED  ] " + std::to_string(expected) + (expected == 1 ? " test." : " tests.");
  EXPECT_NE(printed.find(passed), std::string::npos)
      << "expected \"" << passed << "\" from " << filter << ":\n"
      << printed;
}

bool inFreshProcess() {
  if (std::getenv(kFresh) != nullptr) return true;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  runInFreshProcess(std::string(info->test_suite_name()) + "." + info->name(), "");
  return false;
}

fs::path testDirectory() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  fs::path dir = desk().root / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

fs::path drawnIconPath(int id) {
  return fs::path(TESSALY_BINARY_DIR) / "wps" / "pointers" /
         ("pointer_" + std::to_string(id) + ".ico");
}

std::vector<BYTE> drawnIcon(int id) { return readFile(drawnIconPath(id)); }

fs::path makeLibrary(const fs::path& directory, const std::vector<fs::path>& icons) {
  const fs::path library = directory / "icons.qrx";
  std::vector<std::string> argv{GLYPHBOX_PROGRAM, library.string()};
  for (const fs::path& icon : icons) argv.push_back(icon.string());
  EXPECT_EQ(runProgram(argv), 0) << "glyphbox could not build " << library;
  EXPECT_EQ(libraryRecords(library).size(), icons.size());
  return library;
}

std::vector<tessaly::tests::StoredRecord> libraryRecords(const fs::path& library) {
  return tessaly::tests::viewLibrary(library).records;
}

WPObject* openIconFolder(const fs::path& library, const std::string& title) {
  desk();
  const std::string setup = "GLYPHBOXRARY=" + library.string();
  HOBJECT handle =
      WinCreateObject("QRXFolder", title.c_str(), setup.c_str(), "<WP_DESKTOP>", CO_FAILIFEXISTS);
  WPObject* folder = tessaly::shell::objectFromHandle(handle);
  EXPECT_NE(folder, nullptr);
  if (folder != nullptr) tessaly::shell::openView(folder, OPEN_CONTENTS);
  return folder;
}

std::vector<WPObject*> iconObjects(WPObject* folder) {
  std::vector<WPObject*> icons;
  SOMClass* iconClass = tessaly::shell::classFromName("QRXTransIcon");
  for (WPObject* o : tessaly::shell::folderContents(folder)) {
    if (iconClass != nullptr && _somIsA(o, iconClass)) icons.push_back(o);
  }
  return icons;
}

std::vector<std::string> temporaryIconFiles(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("VNT", 0) == 0) names.push_back(name);
  }
  return names;
}

void clearDesktop() {
  WPObject* desktop = tessaly::shell::objectFromId("<WP_DESKTOP>");
  if (desktop == nullptr) return;
  tessaly::shell::setDeleteConfirmation(nullptr);
  // By handle: deleting one object can take others with it (its shadows).
  std::vector<HOBJECT> handles;
  for (WPObject* o : tessaly::shell::folderContents(desktop)) {
    handles.push_back(tessaly::shell::handleOfObject(o));
  }
  for (HOBJECT h : handles) {
    if (WPObject* o = tessaly::shell::objectFromHandle(h)) {
      tessaly::shell::closeObject(o);
      _wpDelete(o, 0);
    }
  }
}

}  // namespace qrxui
