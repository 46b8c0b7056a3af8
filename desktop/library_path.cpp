#include "desktop/library_path.h"

#include "library/library_format.h"
#include "platform/som.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

// The Icon Folder's class, which introduces "DeskMan2QuerySetup".
struct QRXFolder;

namespace tessaly::desktop {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLibraryKey = "GLYPHBOXRARY";

// The collector a folder hands its setup values to, by name, as to a desktop backup tool's.
std::optional<std::string>* collecting = nullptr;
SOMClass* collectorClass = nullptr;

ULONG collectorAddSetup(SOMObject*, PSZ key, PSZ value) {
  if (collecting != nullptr && key != nullptr && std::strcmp(key, kLibraryKey) == 0)
    *collecting = value != nullptr ? value : "";
  return 1;
}

void initializeCollector(SOMClass* parent, SOMClass* metaclass) {
  auto* cls = static_cast<SOMClass*>(_somNew(metaclass));
  _somInitClass(cls, "QrxDeskSetupCollector", parent, 0, 1, 1, 0);
  _somAddStaticMethod(cls, somIdFromString("addSetup"), somIdFromString("----"),
                      reinterpret_cast<somMethodPtr>(collectorAddSetup), nullptr, nullptr);
  _somClassReady(cls);
  collectorClass = cls;
}

}  // namespace

std::optional<std::string> libraryPathOf(WPObject* obj) {
  // A body is called with the signature it has: the class that introduced the method receives
  // the call. The collector needs no more of that class than its name.
  typedef ULONG somTP_DeskMan2QuerySetup(QRXFolder * somSelf, SOMObject * collector);
  const somId query = somIdFromString("DeskMan2QuerySetup");
  const somMethodPtr method = obj != nullptr ? somResolveById(obj, query) : nullptr;
  if (method == nullptr) return std::nullopt;
  if (collectorClass == nullptr) {
    somConstructClass(initializeCollector, SOMObjectClassData.classObject,
                      SOMClassClassData.classObject, &collectorClass);
  }
  if (collectorClass == nullptr) return std::nullopt;
  SOMObject* collector = _somNew(collectorClass);
  std::optional<std::string> path;
  collecting = &path;
  reinterpret_cast<somTP_DeskMan2QuerySetup*>(method)(reinterpret_cast<QRXFolder*>(obj), collector);
  collecting = nullptr;
  _somFree(collector);
  return path;
}

std::optional<std::string> whyNotALibrary(const std::string& path) {
  if (path.empty()) return "an empty path names no library";
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    const fs::path directory = fs::path(path).parent_path();
    if (directory.empty()) return std::nullopt;
    const fs::file_status above = fs::status(directory, error);
    if (above.type() == fs::file_type::not_found)
      return "the directory " + directory.string() + " does not exist";
    if (above.type() != fs::file_type::directory) return directory.string() + " is no directory";
    return std::nullopt;  // a new library is made there
  }
  if (error) return path + " cannot be reached: " + error.message();
  if (status.type() == fs::file_type::directory) return path + " is a directory";
  // A named pipe or a device would keep the reader waiting.
  if (status.type() != fs::file_type::regular) return path + " is not a file";
  std::ifstream file(path, std::ios::binary);
  if (!file) return path + " cannot be read: " + std::strerror(errno);
  std::array<std::uint8_t, 2> start{};
  file.read(reinterpret_cast<char*>(start.data()), start.size());
  if (file.gcount() != static_cast<std::streamsize>(start.size()) ||
      !startsWithLibrarySignature(start))
    return path + " is not an icon library";
  return std::nullopt;
}

}  // namespace tessaly::desktop
