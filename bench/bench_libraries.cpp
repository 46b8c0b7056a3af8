#include "bench_libraries.h"

#include "library/icon_compressor.h"
#include "library/library_format.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessaly::bench {

namespace fs = std::filesystem;

namespace {

std::vector<std::vector<std::uint8_t>> sampleIcons() {
  std::vector<std::vector<std::uint8_t>> icons;
  for (const auto& item :
       fs::directory_iterator(fs::path(TESSALY_SOURCE_DIR) / "samples" / "icons")) {
    if (item.path().extension() != ".ico") continue;
    std::ifstream in(item.path(), std::ios::binary);
    icons.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return icons;
}

}  // namespace

void writeLibrary(const fs::path& path, int count) {
  const auto icons = sampleIcons();
  std::vector<std::vector<std::uint8_t>> packed;
  for (const auto& icon : icons) packed.push_back(compressIcon(icon));
  std::vector<std::uint8_t> bytes;
  LibraryHeader header;
  header.recordCount = static_cast<std::int16_t>(std::min<std::size_t>(count, kMaxLibraryRecords));
  header.setName("Benchmark");
  header.appendTo(bytes);
  for (int i = 0; i < count; ++i) {
    IconEntry entry;
    const std::size_t which = static_cast<std::size_t>(i) % icons.size();
    entry.iconSize = static_cast<std::int16_t>(icons[which].size());
    entry.name = "icon" + std::to_string(i);
    entry.packedData = packed[which];
    entry.appendTo(bytes);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

long residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

void folderSizes(benchmark::internal::Benchmark* benchmark) {
  // Up to the largest library the format holds.
  constexpr int kLargest = static_cast<int>(kMaxLibraryRecords);
  for (int count : {1000, 2500, 5000, 10000, kLargest}) benchmark->Arg(count);
  benchmark->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace tessaly::bench
