#pragma once
// Files for the tests: whole files read and written byte for byte, a scratch folder per test, and
// the icon files kept in the repository.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::tests {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a text, for fixtures written as strings.
inline Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The whole file; empty when it cannot be read.
std::string readText(const std::filesystem::path& path);
Bytes readBytes(const std::filesystem::path& path);
// Creates or truncates the file; throws when it cannot be written whole.
void writeText(const std::filesystem::path& path, std::string_view text);
void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix = "tessaly-test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A 64-bit FNV-1a hash of the bytes: a short fingerprint that a test compares with one taken by
// an independent reading of the same file.
std::uint64_t fingerprint(std::span<const std::uint8_t> bytes);

// An OS/2 icon file of other projects kept as test data, e.g. "fm2/skull0.ico".
std::filesystem::path realIconPath(const std::string& name);
// A real OS/2 program, DLL or archive kept as test data, e.g. "xworkplace-icons.dll".
std::filesystem::path realProgramPath(const std::string& name);
// An icon file drawn for the project's samples, e.g. "disk.ico".
std::filesystem::path sampleIconPath(const std::string& name);

}  // namespace tessaly::tests
