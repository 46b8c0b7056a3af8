// Opening an Icon Folder on a large library through the desktop host's model: the library is read
// to its end, every icon expanded, one icon object made for each and its pointer built. Closing
// the folder (which deletes the icon objects again) is not timed.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTESSALY_BENCH=ON -DTESSALY_TESTS=OFF
//   cmake --build build/bench --target icon_folder_open_bench
//   build/bench/bench/icon_folder_open_bench
//
// Counters: "icons" per open, and the growth of the resident set from before the open to after it
// ("rss_bytes", and "rss_per_icon", which stays flat when memory grows linearly with the library).
#include <benchmark/benchmark.h>

#include "desktop/desktop_model.h"
#include "library/icon_compressor.h"
#include "library/library_format.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace tessaly;
using namespace tessaly::desktop;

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

// A library of `count` entries, the sample icons over and over, each under its own name.
void writeLibrary(const fs::path& path, int count) {
  const auto icons = sampleIcons();
  std::vector<std::vector<std::uint8_t>> packed;
  for (const auto& icon : icons) packed.push_back(compressIcon(icon));
  std::vector<std::uint8_t> bytes;
  LibraryHeader header;
  header.recordCount = static_cast<std::int16_t>(std::min(count, 32767));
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

struct Desktop {
  fs::path directory;
  std::unique_ptr<DesktopModel> model;

  Desktop() {
    char pattern[] = "/tmp/qrxdesk-bench-XXXXXX";
    directory = mkdtemp(pattern);
    DesktopOptions options;
    options.directory = (directory / "desk").string();
    options.modulePath = {QRX_MODULE_DIR};
    auto started = DesktopModel::start(options, nullptr);
    if (!started) {
      std::fprintf(stderr, "%s\n", started.error().c_str());
      std::exit(1);
    }
    model = std::move(started.value());
  }
  ~Desktop() {
    model.reset();
    fs::remove_all(directory);
  }
};

// Made at the first run and taken down in main(), while the platform's own process-wide state
// still exists (static destruction order across the shared libraries is not ours to choose).
std::unique_ptr<Desktop> shared;

Desktop& desktop() {
  if (!shared) shared = std::make_unique<Desktop>();
  return *shared;
}

void BM_OpenIconFolder(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Desktop& d = desktop();
  const fs::path library = d.directory / ("lib" + std::to_string(count) + ".qrx");
  writeLibrary(library, count);
  const std::string title = "Library of " + std::to_string(count);
  const ObjectName folder = ObjectName::titlePath(title);
  if (!d.model->create("QRXFolder", title, ObjectName::objectId("<WP_DESKTOP>"),
                       "GLYPHBOXRARY=" + library.string())) {
    state.SkipWithError("cannot create the folder");
    return;
  }
  long growth = 0;
  for (auto _ : state) {
    const long before = residentBytes();
    if (!d.model->open(folder, kViewContents)) state.SkipWithError("cannot open the folder");
    state.PauseTiming();
    growth = residentBytes() - before;
    const auto listed = d.model->list(folder);
    if (!listed || listed.value().size() != static_cast<std::size_t>(count)) {
      state.SkipWithError("the folder does not show every icon");
    }
    d.model->close(folder);
    state.ResumeTiming();
  }
  state.counters["icons"] = count;
  state.counters["rss_bytes"] = static_cast<double>(growth);
  state.counters["rss_per_icon"] = static_cast<double>(growth) / count;
}
BENCHMARK(BM_OpenIconFolder)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  shared.reset();
  benchmark::Shutdown();
  return 0;
}
