// The user profile, kept in a text file:
//
//   TESSALY-PROFILE 1
//   <application> TAB <key> TAB <value>
//
// one line per value. In the three fields a backslash, a tab, a carriage return and a line feed
// are written as "\\", "\t", "\r" and "\n". Lines that do not have three fields are ignored.
// The file is replaced whole on every change (files/file_replace.h).
#include "files/file_replace.h"
#include "platform/pm_host.h"
#include "platform/prf_calls.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace {

constexpr const char* kHeader = "TESSALY-PROFILE 1";

struct Profile {
  std::mutex mutex;
  std::string path;
  std::map<std::string, std::map<std::string, std::string>> apps;
};

Profile& profile() {
  static auto* p = new Profile;
  return *p;
}

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

bool save(const Profile& p) {
  if (p.path.empty()) return true;
  std::string text = std::string(kHeader) + '\n';
  for (const auto& [app, keys] : p.apps) {
    for (const auto& [key, value] : keys)
      text += escape(app) + '\t' + escape(key) + '\t' + escape(value) + '\n';
  }
  return tessaly::replaceFile(p.path, text).ok();
}

}  // namespace

namespace tessaly::pm {

bool setUserProfilePath(const std::string& path) {
  Profile& p = profile();
  std::lock_guard<std::mutex> held(p.mutex);
  p.path.clear();
  p.apps.clear();
  if (path.empty()) return true;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    p.path = path;  // a new profile: the file appears with the first value written
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in || S_ISDIR(st.st_mode)) return false;
  std::map<std::string, std::map<std::string, std::string>> apps;
  std::string line;
  // Anything but an empty file or one of ours is left alone: the profile then stays in memory.
  if (std::getline(in, line) && line != kHeader) return false;
  while (std::getline(in, line)) {
    std::size_t first = line.find('\t');
    std::size_t second =
        first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    apps[unescape(line.substr(0, first))][unescape(line.substr(first + 1, second - first - 1))] =
        unescape(line.substr(second + 1));
  }
  if (in.bad()) return false;
  p.path = path;
  p.apps = std::move(apps);
  return true;
}

}  // namespace tessaly::pm

extern "C" {

ULONG APIENTRY PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                                     PVOID pBuffer, ULONG cbBuffer) {
  if (hini != HINI_USERPROFILE || pszApp == nullptr || pszKey == nullptr || pBuffer == nullptr ||
      cbBuffer == 0) {
    return 0;
  }
  Profile& p = profile();
  std::lock_guard<std::mutex> held(p.mutex);
  std::string value;
  const std::string* stored = nullptr;
  if (auto app = p.apps.find(pszApp); app != p.apps.end()) {
    if (auto key = app->second.find(pszKey); key != app->second.end()) stored = &key->second;
  }
  if (stored != nullptr) {
    value = *stored;
  } else if (pszDefault != nullptr) {
    value = pszDefault;
  } else {
    return 0;
  }
  std::size_t n = std::min<std::size_t>(value.size(), cbBuffer - 1);
  std::memcpy(pBuffer, value.data(), n);
  static_cast<char*>(pBuffer)[n] = '\0';
  return static_cast<ULONG>(n + 1);
}

BOOL APIENTRY PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
  if (hini != HINI_USERPROFILE || pszApp == nullptr) return FALSE;
  Profile& p = profile();
  std::lock_guard<std::mutex> held(p.mutex);
  if (pszKey == nullptr) {
    p.apps.erase(pszApp);  // no key: the whole application goes
  } else if (pszData == nullptr) {
    auto app = p.apps.find(pszApp);
    if (app != p.apps.end()) {
      app->second.erase(pszKey);
      if (app->second.empty()) p.apps.erase(app);
    }
  } else {
    p.apps[pszApp][pszKey] = pszData;
  }
  return save(p) ? TRUE : FALSE;
}

}  // extern "C"
