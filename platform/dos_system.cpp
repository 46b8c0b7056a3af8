// Memory, environment, system version and the alarm tone.
#include "platform/dos_calls.h"
#include "platform/pm_host.h"
#include "platform/pm_user.h"
#include "platform/win_internal.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace {

struct Memory {
  std::mutex mutex;
  std::set<void*> blocks;
};

Memory& memory() {
  static auto* m = new Memory;
  return *m;
}

// What the host set in place of the process environment. DosScanEnv hands out pointers into
// `values`, which keeps every distinct value for the life of the process, as the environment
// itself would.
struct Environment {
  std::mutex mutex;
  std::map<std::string, std::optional<const char*>> overrides;  // nothing: "not set"
  std::deque<std::string> values;

  const char* keep(const std::string& value) {
    for (const std::string& kept : values) {
      if (kept == value) return kept.c_str();
    }
    return values.emplace_back(value).c_str();
  }
};

Environment& environment() {
  static auto* e = new Environment;
  return *e;
}

std::atomic<ULONG> g_versionMajor{20};
std::atomic<ULONG> g_versionMinor{45};

}  // namespace

namespace tessaly::pm {

void setEnvironmentValue(const std::string& name, std::optional<std::string> value) {
  Environment& e = environment();
  std::lock_guard<std::mutex> held(e.mutex);
  e.overrides[name] = value ? std::optional<const char*>(e.keep(*value)) : std::nullopt;
}

void inheritEnvironmentValue(const std::string& name) {
  Environment& e = environment();
  std::lock_guard<std::mutex> held(e.mutex);
  e.overrides.erase(name);
}

namespace internal {

std::vector<std::string> programEnvironment() {
  Environment& e = environment();
  std::lock_guard<std::mutex> held(e.mutex);
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!e.overrides.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : e.overrides) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

}  // namespace internal

void setSystemVersion(ULONG major, ULONG minor) {
  g_versionMajor = major;
  g_versionMinor = minor;
}

}  // namespace tessaly::pm

extern "C" {

APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
  if (ppb == nullptr || cb == 0) return ERROR_INVALID_PARAMETER;
  if ((flag & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) == 0 ||
      (flag & ~static_cast<ULONG>(PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_COMMIT)) != 0) {
    return ERROR_INVALID_PARAMETER;
  }
  void* block = std::calloc(cb, 1);
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  std::lock_guard<std::mutex> held(memory().mutex);
  memory().blocks.insert(block);
  *ppb = block;
  return NO_ERROR;
}

APIRET APIENTRY DosFreeMem(PVOID pb) {
  std::lock_guard<std::mutex> held(memory().mutex);
  if (memory().blocks.erase(pb) == 0) return ERROR_INVALID_ADDRESS;
  std::free(pb);
  return NO_ERROR;
}

APIRET APIENTRY DosScanEnv(PCSZ pszName, PCSZ* ppszValue) {
  if (pszName == nullptr || ppszValue == nullptr) return ERROR_INVALID_PARAMETER;
  const char* value = nullptr;
  {
    Environment& e = environment();
    std::lock_guard<std::mutex> held(e.mutex);
    if (auto set = e.overrides.find(pszName); set != e.overrides.end()) {
      if (!set->second) return ERROR_ENVVAR_NOT_FOUND;
      value = *set->second;
    } else {
      value = std::getenv(pszName);
    }
  }
  if (value == nullptr) return ERROR_ENVVAR_NOT_FOUND;
  *ppszValue = value;
  return NO_ERROR;
}

APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
  if (pBuf == nullptr || iStart > iLast || iStart < QSV_VERSION_MAJOR ||
      iLast > QSV_VERSION_MINOR) {
    return ERROR_INVALID_PARAMETER;
  }
  if (cbBuf < (iLast - iStart + 1) * sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
  auto* out = static_cast<BYTE*>(pBuf);
  for (ULONG index = iStart; index <= iLast; ++index) {
    ULONG value = index == QSV_VERSION_MAJOR ? g_versionMajor.load() : g_versionMinor.load();
    std::memcpy(out + (index - iStart) * sizeof(ULONG), &value, sizeof value);
  }
  return NO_ERROR;
}

APIRET APIENTRY DosBeep(ULONG frequency, ULONG duration) {
  if (frequency < 0x25 || frequency > 0x7FFF) return ERROR_INVALID_FREQUENCY;
  if (tessaly::pm::User* user = tessaly::pm::currentUser()) user->beep(frequency, duration);
  return NO_ERROR;
}

}  // extern "C"
