#include "tests/wps/qrx_ui_desk.h"

#include "library/icon_decompressor.h"
#include "platform/pm_host.h"
#include "platform/prf_calls.h"
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"
#include "platform/wpfolder.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace qrxui {

namespace {

fs::path makeRoot() {
  std::string pattern = (fs::temp_directory_path() / "qrx_ui_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
  return pattern;
}

std::uint16_t get16(const std::vector<BYTE>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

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
    std::error_code ignored;
    fs::remove_all(madeDesk->root, ignored);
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
    d->root = makeRoot();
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
    std::string why;
    if (!tessaly::shell::openDesktop(d->desktopDir.string(), &why)) {
      ADD_FAILURE() << "desktop: " << why;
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

  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filterFlag = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), filterFlag.data(), nullptr};
  std::vector<std::string> env{std::string(kFresh) + "=1"};
  if (!extraVariable.empty()) env.push_back(extraVariable);
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  std::string printed;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      printed.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(output[0]);
  ASSERT_EQ(spawned, 0) << "cannot start " << self;
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << filter << " failed in a process of its own " << extraVariable << "\n"
      << printed;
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

std::vector<BYTE> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

fs::path drawnIconPath(int id) {
  return fs::path(TESSALY_BINARY_DIR) / "wps" / "pointers" /
         ("pointer_" + std::to_string(id) + ".ico");
}

std::vector<BYTE> drawnIcon(int id) { return readFile(drawnIconPath(id)); }

int runProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // What the program reports is not the tests' business; its exit status is.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

fs::path makeLibrary(const fs::path& directory, const std::vector<fs::path>& icons) {
  const fs::path library = directory / "icons.qrx";
  std::vector<std::string> argv{GLYPHBOX_PROGRAM, library.string()};
  for (const fs::path& icon : icons) argv.push_back(icon.string());
  EXPECT_EQ(runProgram(argv), 0) << "glyphbox could not build " << library;
  EXPECT_EQ(libraryRecords(library).size(), icons.size());
  return library;
}

std::vector<LibraryRecord> libraryRecords(const fs::path& library) {
  const std::vector<BYTE> bytes = readFile(library);
  std::vector<LibraryRecord> records;
  std::size_t at = 140;
  while (at + 10 <= bytes.size()) {
    LibraryRecord r;
    r.offset = static_cast<ULONG>(at);
    r.live = get16(bytes, at) == 0x6963;
    const std::size_t packed = get16(bytes, at + 2);
    r.iconSize = get16(bytes, at + 4);
    const std::size_t nameLength = get16(bytes, at + 8);
    if (at + 10 + nameLength + packed > bytes.size()) break;
    r.name.assign(reinterpret_cast<const char*>(bytes.data() + at + 10), nameLength);
    records.push_back(r);
    at += 10 + nameLength + packed;
  }
  return records;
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
