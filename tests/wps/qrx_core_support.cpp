#include "tests/wps/qrx_core_support.h"

#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qrxcore {

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TestDirectory::TestDirectory() {
  std::string pattern = (fs::temp_directory_path() / "qrx_core_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
  path_ = pattern;
}

TestDirectory::~TestDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path realIconPath(const std::string& name) { return fs::path(TESSALY_OS2_ICONS_DIR) / name; }
Bytes realIcon(const std::string& name) {
  Bytes bytes = readFile(realIconPath(name));
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}
fs::path sampleIconPath(const std::string& name) {
  return fs::path(TESSALY_SOURCE_DIR) / "samples" / "icons" / name;
}

Bytes recordBytes(const RecordContents& record) {
  tessaly::IconEntry entry;
  entry.signature = record.deleted ? tessaly::DeletedEntrySignature : tessaly::LiveEntrySignature;
  entry.iconSize = static_cast<std::int16_t>(record.icon.size());
  entry.name = record.name;
  entry.packedData = tessaly::compressIcon(record.icon);
  Bytes out;
  EXPECT_EQ(entry.appendTo(out), tessaly::FormatError::None) << record.name;
  return out;
}

Bytes libraryBytes(const std::string& libraryName, const std::vector<RecordContents>& records,
                   int recordCount) {
  tessaly::LibraryHeader header;
  header.setName(libraryName);
  header.recordCount =
      static_cast<std::int16_t>(recordCount < 0 ? static_cast<int>(records.size()) : recordCount);
  Bytes out;
  header.appendTo(out);
  for (const RecordContents& record : records) {
    const Bytes bytes = recordBytes(record);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

LibraryView viewLibrary(const fs::path& path) {
  const Bytes bytes = readFile(path);
  LibraryView view;
  const auto header = tessaly::LibraryHeader::parse(bytes);
  if (!header) return view;
  view.libraryName = header.value.name();
  view.recordCount = header.value.recordCount;
  view.signature = header.value.signature;
  std::size_t at = tessaly::LibraryHeader::Size;
  view.endOfRecords = at;
  while (at < bytes.size()) {
    const auto entry = tessaly::IconEntry::parse(std::span<const std::uint8_t>(bytes).subspan(at));
    if (!entry) break;
    RecordView record;
    record.offset = at;
    record.signature = entry.value.signature;
    record.name = entry.value.name;
    const auto expanded =
        tessaly::expandIcon(entry.value.packedData, static_cast<std::size_t>(entry.value.iconSize));
    if (expanded.ok()) record.icon = expanded.bytes;
    view.records.push_back(record);
    at += entry.size;
    view.endOfRecords = at;
  }
  return view;
}

std::vector<std::string> liveNames(const LibraryView& view) {
  std::vector<std::string> names;
  for (const RecordView& record : view.records) {
    if (record.signature == tessaly::LiveEntrySignature) names.push_back(record.name);
  }
  return names;
}

int runProgram(const std::vector<std::string>& argv, std::string* output,
               const fs::path& directory) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  if (output != nullptr) *output = text;
  return WEXITSTATUS(status);
}

std::string glyphboxProgram() {
#ifdef GLYPHBOX_PROGRAM
  return GLYPHBOX_PROGRAM;
#else
  return {};
#endif
}

}  // namespace qrxcore

#include "platform/dos_calls.h"

namespace qrxcore {

void* moduleExport(const char* name) {
  char failName[64] = "";
  HMODULE module = NULLHANDLE;
  EXPECT_EQ(DosLoadModule(failName, sizeof failName, "QRX", &module), NO_ERROR);
  PFN entry = nullptr;
  EXPECT_EQ(DosQueryProcAddr(module, 0, name, &entry), NO_ERROR) << name;
  return reinterpret_cast<void*>(entry);
}

}  // namespace qrxcore
