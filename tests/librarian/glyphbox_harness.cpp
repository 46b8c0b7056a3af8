#include "glyphbox_harness.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/support/test_libraries.h"
#include "tests/support/test_programs.h"

namespace glyphbox_test {
namespace support = tessaly::tests;

namespace {

FileContents asText(const support::Bytes& bytes) {
  return FileContents(bytes.begin(), bytes.end());
}
support::Bytes asBytes(const FileContents& text) {
  return support::Bytes(text.begin(), text.end());
}

}  // namespace

ScratchDir::ScratchDir() : path_(folder_.path().string()) {}

void ScratchDir::write(const std::string& name, const FileContents& contents) const {
  support::writeText(*this / name, contents);
}

bool ScratchDir::exists(const std::string& name) const {
  std::error_code ignored;
  return std::filesystem::symlink_status(*this / name, ignored).type() !=
         std::filesystem::file_type::not_found;
}

FileContents ScratchDir::read(const std::string& name) const { return readFile(*this / name); }

std::vector<std::string> ScratchDir::list() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

FileContents readFile(const std::string& path) { return support::readText(path); }

RunResult runGlyphbox(const std::string& directory, const std::vector<std::string>& arguments,
                      RunLimits limits) {
  support::ProgramRun run;
  run.directory = directory;
  run.maxFileSize = limits.maxFileSize;
  run.fileSizeSignal = true;
  run.argv.push_back(GLYPHBOX_PATH);
  run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
  const support::RunOutput output = support::runProgram(run);

  RunResult result;
  result.status = output.signal != 0 ? 128 + output.signal : output.status;
  for (const std::string& line : support::linesOf(output.out)) {
    if (result.banner.size() < 2)
      result.banner.push_back(line);
    else
      result.lines.push_back(line);
  }
  return result;
}

FileContents iconBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  FileContents bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(seed % 2 == 0 ? random() & 0xFF : 'A' + (random() % 3));
  return bytes;
}

FileContents rawHeader(const std::string& name, int recordCount, std::uint16_t signature) {
  return asText(support::rawHeader(name, recordCount, signature));
}

FileContents rawRecord(std::uint16_t signature, int iconSize, const std::string& name,
                       const FileContents& packed, int nameLength, int packedSize) {
  return asText(
      support::rawRecord(signature, iconSize, name, asBytes(packed), nameLength, packedSize));
}

FileContents libraryBytes(const std::string& name, const std::vector<Record>& records) {
  std::vector<support::LibraryRecord> written;
  for (const Record& record : records)
    written.push_back({record.name, asBytes(record.icon), false, record.signature});
  return asText(support::libraryBytes(name, written));
}

}  // namespace glyphbox_test
