// The stand-in shell with the real QRX module loaded, for the tests of the icon object's drops,
// its extraction and editor round trip, the "~Library" page and the product information dialog.
//
// One desk per process: the user profile (with the installation directory), the module path,
// the shell, a desktop kept in a temporary directory, and a scripted user that answers dialogs.
// The module reads its installation directory once, when it is loaded, so the desk sets the
// profile before it registers the classes.
#pragma once

#include "platform/os2def.h"
#include "platform/wpobject.h"
#include "tests/support/scripted_user.h"
#include "tests/support/test_files.h"
#include "tests/support/test_libraries.h"
#include "tests/wps/qrx_core_support.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qrxui {

namespace fs = std::filesystem;

struct Desk {
  // Everything the tests write lives below root, which goes with the scratch folder.
  std::unique_ptr<tessaly::tests::ScratchFolder> scratch;
  fs::path root;
  fs::path instDir;     // the product's installation directory in the profile
  fs::path desktopDir;  // where the stand-in keeps its desktop
  tessaly::pm::ScriptedUser* user = nullptr;
};

// The environment variable that makes the desk report system version 20.<value> (default 20.45,
// the stand-in's own); the drop tests run themselves again in a child process with it.
inline constexpr const char* kSystemMinorVariable = "QRX_UI_SYSTEM_MINOR";
ULONG systemMinor();

// Runs the tests that `filter` ("Suite.Test" or "Suite.*") selects in a fresh process of this
// program (with `extraVariable`, a "NAME=value", in its environment as well) and expects every
// one of them to run and pass there.
// For tests that rest on what the module reads once, when it is loaded (the installation
// directory, the system version): in a process of their own, the desk loads it first.
void runInFreshProcess(const std::string& filter, const std::string& extraVariable);

// False: the current test has been run in a fresh process (and checked); the caller returns.
// True: this is that fresh process, and the caller runs the test's body.
bool inFreshProcess();

// The desk, made on first use on the calling thread (which then owns a message queue).
Desk& desk();

// A fresh directory below the desk's root, named after the running test.
fs::path testDirectory();

inline std::vector<BYTE> readFile(const fs::path& path) { return tessaly::tests::readBytes(path); }
inline void writeFile(const fs::path& path, const std::vector<BYTE>& bytes) {
  tessaly::tests::writeBytes(path, bytes);
}

// A 16-colour icon this project drew (pointer 101, 107, 112, 113 or 114 as the build made it).
std::vector<BYTE> drawnIcon(int id);
fs::path drawnIconPath(int id);

using qrxcore::runProgram;

// A library made by glyphbox from the icon files, one entry each, in order.
fs::path makeLibrary(const fs::path& directory, const std::vector<fs::path>& icons);

// The records of a library file as they lie on disk, read independently of the code under test.
std::vector<tessaly::tests::StoredRecord> libraryRecords(const fs::path& library);

// An Icon Folder on the desktop bound to `library`, opened so that it shows its icon objects.
WPObject* openIconFolder(const fs::path& library, const std::string& title = "Icons");
// The icon objects the folder shows now, in order.
std::vector<WPObject*> iconObjects(WPObject* folder);

// Files in `directory` whose names start with "VNT".
std::vector<std::string> temporaryIconFiles(const fs::path& directory);

// Deletes every object the tests put on the desktop, so that each test starts from a clean one.
void clearDesktop();

}  // namespace qrxui
