// The module's start-up values: help library, pointer builder bound by system version, the
// multi-icon flag, the extraction semaphore and the installation directory from the profile.
#include "platform/dos_calls.h"
#include "platform/pm_host.h"
#include "platform/prf_calls.h"
#include "platform/win_calls.h"
#include "tests/wps/qrx_core_support.h"
#include "wps/qrx_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace qrxcore;

HMODULE loadedModule() {
  char failName[64] = "";
  HMODULE module = NULLHANDLE;
  EXPECT_EQ(DosLoadModule(failName, sizeof failName, QRX_MODULE_FILE, &module), NO_ERROR);
  return module;
}

// Sets the system version for one test and puts the one before back.
class SystemVersion {
 public:
  SystemVersion(ULONG major, ULONG minor) {
    DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, saved_, sizeof saved_);
    tessaly::pm::setSystemVersion(major, minor);
  }
  ~SystemVersion() { tessaly::pm::setSystemVersion(saved_[0], saved_[1]); }

 private:
  ULONG saved_[2] = {20, 45};
};

// Sets "INSTDIR" of "Tessaly" in the user profile for one test and puts the old value back.
class InstallDirectory {
 public:
  explicit InstallDirectory(const char* value) {
    char old[512] = "";
    had_ =
        PrfQueryProfileString(HINI_USERPROFILE, "Tessaly", "INSTDIR", nullptr, old, sizeof old) > 0;
    saved_ = old;
    PrfWriteProfileString(HINI_USERPROFILE, "Tessaly", "INSTDIR", value);
  }
  ~InstallDirectory() {
    PrfWriteProfileString(HINI_USERPROFILE, "Tessaly", "INSTDIR", had_ ? saved_.c_str() : nullptr);
  }

 private:
  bool had_ = false;
  std::string saved_;
};

TEST(QrxStartup, HelpLibraryIsTheModuleNameEndingInHlpAndExists) {
  const HMODULE module = loadedModule();
  ASSERT_EQ(qrx::initTerm(module, 0), 1u);
  EXPECT_EQ(qrx::moduleHandle(), module);
  const std::string moduleFile = fs::canonical(QRX_MODULE_FILE).string();
  const std::string expected = moduleFile.substr(0, moduleFile.size() - 3) + "hlp";
  EXPECT_EQ(fs::canonical(qrx::helpLibrary()).string(), expected);
  EXPECT_EQ(std::string(qrx::helpLibrary()).size(), std::string(QRX_MODULE_FILE).size());
  EXPECT_TRUE(fs::is_regular_file(qrx::helpLibrary()))
      << "a real help library lies beside the module";

  ASSERT_EQ(qrx::initTerm(NULLHANDLE, 0), 1u);
  EXPECT_STREQ(qrx::helpLibrary(), "") << "no module, no name";
}

TEST(QrxStartup, PointerBuilderAndMultiIconFlagFollowTheSystemVersion) {
  const struct {
    ULONG major, minor;
    const char* module;
    const char* entry;
    bool multiIcon;
  } cases[] = {
      {20, 10, "PMWIN", "WINBUILDPTRHANDLE", false},
      {20, 29, "PMWIN", "WINBUILDPTRHANDLE", false},
      {20, 30, "PMMERGE", "WIN16BUILDPTRHANDLE", true},
      {20, 40, "PMMERGE", "WIN16BUILDPTRHANDLE", true},
      {30, 0, "PMMERGE", "WIN16BUILDPTRHANDLE", true},
  };
  const Bytes icon = realIcon("fm2/skull0.ico");
  ICONINFO block{};
  block.cb = sizeof block;
  block.fFormat = ICON_DATA;
  block.cbIconData = static_cast<ULONG>(icon.size());
  block.pIconData = const_cast<std::uint8_t*>(icon.data());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    SystemVersion version(c.major, c.minor);
    ASSERT_EQ(qrx::initTerm(loadedModule(), 0), 1u);
    EXPECT_EQ(qrx::multiIconShell(), c.multiIcon);
    const qrx::PointerBuilderBinding binding = qrx::pointerBuilderBinding();
    ASSERT_NE(binding.module, nullptr);
    EXPECT_STREQ(binding.module, c.module);
    EXPECT_STREQ(binding.entry, c.entry);
    const HPOINTER pointer = qrx::buildPointer(&block);
    EXPECT_NE(pointer, NULLHANDLE) << "the bound builder makes pointers";
    WinDestroyPointer(pointer);
  }
  ICONINFO empty{};
  EXPECT_EQ(qrx::buildPointer(&empty), NULLHANDLE);
  EXPECT_EQ(qrx::buildPointer(nullptr), NULLHANDLE);
}

TEST(QrxStartup, InstallationDirectoryGetsOneSeparator) {
  const std::string tooLong(255, 'd');
  const struct {
    const char* value;  // null: no value in the profile
    std::string expected;
  } cases[] = {
      {"/opt/tessaly/icons", "/opt/tessaly/icons/"},
      {"/opt/tessaly/icons/", "/opt/tessaly/icons//"},
      {nullptr, ""},
      {"", ""},
      {tooLong.c_str(), ""},  // no room for the separator: no directory rather than a cut one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    InstallDirectory setting(c.value);
    ASSERT_EQ(qrx::initTerm(loadedModule(), 0), 1u);
    EXPECT_EQ(std::string(qrx::installationDirectory()), c.expected);
  }
}

TEST(QrxStartup, ExtractionSemaphoreIsFreeAndTerminationChangesNothing) {
  ASSERT_EQ(qrx::initTerm(loadedModule(), 0), 1u);
  const HMTX semaphore = qrx::extractionSemaphore();
  ASSERT_NE(semaphore, NULLHANDLE);
  EXPECT_EQ(DosRequestMutexSem(semaphore, SEM_IMMEDIATE_RETURN), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(semaphore), NO_ERROR);

  const std::string help = qrx::helpLibrary();
  const HMODULE module = qrx::moduleHandle();
  EXPECT_EQ(qrx::initTerm(NULLHANDLE, 1), 1u);
  EXPECT_EQ(qrx::moduleHandle(), module);
  EXPECT_EQ(qrx::helpLibrary(), help);
  EXPECT_EQ(qrx::extractionSemaphore(), semaphore);
}

}  // namespace
