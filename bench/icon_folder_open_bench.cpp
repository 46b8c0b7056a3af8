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

#include "bench_libraries.h"
#include "desktop/desktop_model.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace tessaly;
using namespace tessaly::desktop;
using tessaly::bench::folderSizes;
using tessaly::bench::residentBytes;
using tessaly::bench::writeLibrary;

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
BENCHMARK(BM_OpenIconFolder)->Apply(folderSizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  shared.reset();
  benchmark::Shutdown();
  return 0;
}
