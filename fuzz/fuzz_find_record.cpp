// Finding an icon object's record again, on whatever bytes a library file holds: it never
// crashes, a record it reports found is the same record, and marking it changes exactly its first
// byte or nothing at all.
#include "library/library_format.h"
#include "wps/library_access.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

// The first byte picks which record the object stands for, the second how far its offset has
// gone stale; the rest is the library file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::string path = "/tmp/fuzz_find_record_" + std::to_string(getpid()) + ".qrx";
  const std::uint8_t* file = data + 2;
  const std::size_t fileSize = size - 2;
  write(path, file, fileSize);

  std::vector<qrx::RecordIdentity> records;
  qrx::readLibrary(path.c_str(), "Fuzz", [&](const qrx::RecordIdentity& record, PICONINFO) {
    records.push_back(record);
  });
  qrx::RecordIdentity record;
  record.library = path;
  record.name = "Fuzz";
  if (!records.empty()) record = records[data[0] % records.size()];
  record.offset += data[1];

  qrx::RecordIdentity found = record;
  if (qrx::findRecord(found) == qrx::RecordSearch::Found) {
    const auto there = qrx::readRecordAt(path.c_str(), found.offset);
    if (!there || there->name != record.name || there->packed != record.packed) std::abort();
  }

  qrx::RecordIdentity marked = record;
  const bool done = qrx::markRecordDeleted(marked);
  const std::vector<std::uint8_t> after = contents(path);
  std::vector<std::uint8_t> expected(file, file + fileSize);
  if (done && marked.offset < expected.size() &&
      expected[marked.offset] == (tessaly::LiveEntrySignature & 0xFF)) {
    expected[marked.offset] = tessaly::kDeletedMarkByte;
  }
  if (after != expected) std::abort();
  unlink(path.c_str());
  return 0;
}
