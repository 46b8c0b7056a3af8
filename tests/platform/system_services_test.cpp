// Conformance of memory, environment, system version, alarm tone, mutex semaphores and the user
// profile.
#include "platform/dos_calls.h"
#include "platform/pm_host.h"
#include "platform/prf_calls.h"
#include "tests/support/scripted_user.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

TEST(MemoryTest, CommittedMemoryIsZeroedAndFreedOnce) {
  PVOID block = nullptr;
  ASSERT_EQ(DosAllocMem(&block, 25000, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<BYTE*>(block);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[24999], 0);
  std::memset(block, 0xAB, 25000);
  EXPECT_EQ(DosFreeMem(block), NO_ERROR);
  EXPECT_EQ(DosFreeMem(block), ERROR_INVALID_ADDRESS);
  int local = 0;
  EXPECT_EQ(DosFreeMem(&local), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(DosAllocMem(&block, 0, PAG_COMMIT | PAG_READ | PAG_WRITE), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosAllocMem(&block, 16, PAG_COMMIT), ERROR_INVALID_PARAMETER);  // no access at all
}

TEST(EnvironmentTest, ScanEnvFindsSetVariablesOnly) {
  ::setenv("TESSALY_SCAN_TEST", "C:\\TEMP", 1);
  PCSZ value = "sentinel";
  ASSERT_EQ(DosScanEnv("TESSALY_SCAN_TEST", &value), NO_ERROR);
  EXPECT_STREQ(value, "C:\\TEMP");
  ::unsetenv("TESSALY_SCAN_TEST");
  value = "sentinel";
  EXPECT_EQ(DosScanEnv("TESSALY_SCAN_TEST", &value), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_STREQ(value, "sentinel");
}

// The host's value wins over the process environment, which stays as it was; "not set" hides a
// variable the process has, and inheriting again shows it.
TEST(EnvironmentTest, HostValuesStandInForTheProcessEnvironment) {
  ::setenv("TESSALY_SCAN_TEST", "/from/process", 1);
  PCSZ value = nullptr;
  tessaly::pm::setEnvironmentValue("TESSALY_SCAN_TEST", "/from/host");
  ASSERT_EQ(DosScanEnv("TESSALY_SCAN_TEST", &value), NO_ERROR);
  EXPECT_STREQ(value, "/from/host");
  EXPECT_STREQ(std::getenv("TESSALY_SCAN_TEST"), "/from/process");

  PCSZ earlier = value;
  tessaly::pm::setEnvironmentValue("TESSALY_SCAN_TEST", "/elsewhere");
  EXPECT_STREQ(earlier, "/from/host") << "a value handed out stays readable";

  tessaly::pm::setEnvironmentValue("TESSALY_SCAN_TEST", std::nullopt);
  value = "sentinel";
  EXPECT_EQ(DosScanEnv("TESSALY_SCAN_TEST", &value), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_STREQ(value, "sentinel");

  tessaly::pm::inheritEnvironmentValue("TESSALY_SCAN_TEST");
  ASSERT_EQ(DosScanEnv("TESSALY_SCAN_TEST", &value), NO_ERROR);
  EXPECT_STREQ(value, "/from/process");
  ::unsetenv("TESSALY_SCAN_TEST");
}

TEST(SystemInfoTest, VersionIsSettableAndDefaultsTo2045) {
  ULONG version[2] = {0, 0};
  ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version),
            NO_ERROR);
  EXPECT_EQ(version[0], 20u);
  EXPECT_EQ(version[1], 45u);

  tessaly::pm::setSystemVersion(20, 10);
  ULONG minor = 0;
  ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MINOR, &minor, sizeof minor), NO_ERROR);
  EXPECT_EQ(minor, 10u);
  version[0] = version[1] = 77;
  EXPECT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, version, sizeof version - 1),
            ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(version[0], 77u);
  // Only the version is known to the stand-in.
  EXPECT_EQ(DosQuerySysInfo(1, 1, version, sizeof version), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MAJOR, version, sizeof version),
            ERROR_INVALID_PARAMETER);
  tessaly::pm::setSystemVersion(20, 45);
}

TEST(BeepTest, TheToneIsToldToTheUser) {
  tessaly::pm::ScriptedUser user;
  tessaly::pm::setUser(&user);
  EXPECT_EQ(DosBeep(220, 250), NO_ERROR);
  EXPECT_EQ(DosBeep(10, 250), ERROR_INVALID_FREQUENCY);
  tessaly::pm::setUser(nullptr);
  EXPECT_EQ(DosBeep(440, 100), NO_ERROR);  // nobody listens: nothing to tell
  auto beeps = user.beeps();
  ASSERT_EQ(beeps.size(), 1u);
  EXPECT_EQ(beeps[0].frequency, 220u);
  EXPECT_EQ(beeps[0].duration, 250u);
}

TEST(MutexSemTest, OwnerMayNestOthersWaitOrAreRefusedAtOnce) {
  HMTX hmtx = NULLHANDLE;
  EXPECT_EQ(DosCreateMutexSem("\\SEM32\\NAMED", &hmtx, 0, FALSE), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);

  ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), NO_ERROR);
  ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), NO_ERROR);  // nested by its owner

  APIRET other = NO_ERROR;
  std::thread([&] { other = DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN); }).join();
  EXPECT_EQ(other, ERROR_TIMEOUT);
  std::thread([&] { other = DosReleaseMutexSem(hmtx); }).join();
  EXPECT_EQ(other, ERROR_NOT_OWNER);

  // Released as often as requested, it is free for a thread that waits for it.
  std::atomic<bool> taken{false};
  EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
  std::thread waiter([&] {
    other = DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
    taken = true;
    DosReleaseMutexSem(hmtx);
  });
  EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
  waiter.join();
  EXPECT_TRUE(taken);
  EXPECT_EQ(other, NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
  EXPECT_EQ(DosRequestMutexSem(NULLHANDLE, SEM_IMMEDIATE_RETURN), ERROR_INVALID_HANDLE);

  // Created owned: the creator holds it.
  HMTX owned = NULLHANDLE;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &owned, 0, TRUE), NO_ERROR);
  std::thread([&] { other = DosRequestMutexSem(owned, SEM_IMMEDIATE_RETURN); }).join();
  EXPECT_EQ(other, ERROR_TIMEOUT);
  EXPECT_EQ(DosReleaseMutexSem(owned), NO_ERROR);
}

class ProfileTest : public ::testing::Test {
 protected:
  void TearDown() override { tessaly::pm::setUserProfilePath(""); }

  static std::string query(PCSZ app, PCSZ key, PCSZ def, ULONG size, ULONG* answer) {
    char buffer[300];
    std::memset(buffer, '#', sizeof buffer);
    *answer = PrfQueryProfileString(HINI_USERPROFILE, app, key, def, buffer, size);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  }

  tessaly::tests::ScratchFolder scratch_{"tessaly_profile"};
  fs::path file_ = scratch_ / "profile.ini";
};

TEST_F(ProfileTest, ValuesAreAnsweredWithTheirTerminatorAndSurviveARestart) {
  ASSERT_TRUE(tessaly::pm::setUserProfilePath(file_.string()));
  ULONG answer = 0;
  // No value: the default, counted with its terminator; an empty default counts 1.
  EXPECT_EQ(query("Tessaly", "INSTDIR", "", 256, &answer), "");
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(query("Tessaly", "INSTDIR", nullptr, 256, &answer), std::string(300, '#'));
  EXPECT_EQ(answer, 0u);

  // Values with the characters the file must escape.
  const std::string odd = "D:\\APPS\\ICONS\ttab\nline\\n";
  ASSERT_EQ(PrfWriteProfileString(HINI_USERPROFILE, "Tessaly", "INSTDIR", "/opt/tessaly"), TRUE);
  ASSERT_EQ(PrfWriteProfileString(HINI_USERPROFILE, "Odd\tApp", "key\\", odd.c_str()), TRUE);

  // The profile is read again from its file, as after a restart of the host.
  ASSERT_TRUE(tessaly::pm::setUserProfilePath(""));
  EXPECT_EQ(query("Tessaly", "INSTDIR", "", 256, &answer), "");
  ASSERT_TRUE(tessaly::pm::setUserProfilePath(file_.string()));
  EXPECT_EQ(query("Tessaly", "INSTDIR", "", 256, &answer), "/opt/tessaly");
  EXPECT_EQ(answer, 13u);
  EXPECT_EQ(query("Odd\tApp", "key\\", "", 256, &answer), odd);
  // Names are matched with their case.
  EXPECT_EQ(query("tessaly", "INSTDIR", "none", 256, &answer), "none");

  // A small buffer gets the start of the value, terminated.
  EXPECT_EQ(query("Tessaly", "INSTDIR", "", 5, &answer), "/opt");
  EXPECT_EQ(answer, 5u);

  // Writing no value removes the key.
  ASSERT_EQ(PrfWriteProfileString(HINI_USERPROFILE, "Tessaly", "INSTDIR", nullptr), TRUE);
  ASSERT_TRUE(tessaly::pm::setUserProfilePath(file_.string()));
  EXPECT_EQ(query("Tessaly", "INSTDIR", "gone", 256, &answer), "gone");
}

TEST_F(ProfileTest, AFileThatIsNoProfileIsLeftAlone) {
  std::ofstream(file_) << "[not a profile]\nkey=value\n";
  EXPECT_FALSE(tessaly::pm::setUserProfilePath(file_.string()));
  // The profile lives in memory now; the foreign file is not overwritten.
  ASSERT_EQ(PrfWriteProfileString(HINI_USERPROFILE, "Tessaly", "INSTDIR", "/x"), TRUE);
  std::ifstream in(file_);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "[not a profile]");
  EXPECT_EQ(PrfWriteProfileString(NULLHANDLE, "Tessaly", "INSTDIR", "/x"), FALSE);
}

}  // namespace
