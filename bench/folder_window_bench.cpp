// The graphical desktop's window of a large Icon Folder, under Qt's offscreen platform: from the
// person's open until the first screen is painted with its icons, and then a scroll through the
// whole folder and back. Closing the folder is not timed.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTESSALY_BENCH=ON -DTESSALY_TESTS=OFF
//   cmake --build build/bench --target folder_window_bench
//   build/bench/bench/folder_window_bench
//
// Counters: "icons" in the folder; "first_screen_icons", the icons fetched for the first screen;
// "scrolled_icons", the icons fetched once the scroll reached the bottom (every icon);
// "scroll_fetches", the icons fetched again while scrolling back to the top (0 when every icon is
// decoded once); "rss_bytes" and "rss_per_icon", the growth of the resident set from before the
// open to after the scroll (flat per icon when memory grows linearly with the folder).
#include <benchmark/benchmark.h>

#include "bench_libraries.h"
#include "desktop/gui/desk.h"
#include "desktop/gui/folder_model.h"
#include "desktop/gui/folder_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace tessaly::desktop;
using tessaly::bench::folderSizes;
using tessaly::bench::residentBytes;
using tessaly::bench::writeLibrary;
using tessaly::desktop::gui::Desk;
using tessaly::desktop::gui::FolderModel;
using tessaly::desktop::gui::FolderWindow;

struct Desktop {
  fs::path directory;
  std::unique_ptr<Desk> desk;

  Desktop() {
    char pattern[] = "/tmp/qrxdesk-gui-bench-XXXXXX";
    directory = mkdtemp(pattern);
    DesktopOptions options;
    options.directory = (directory / "desk").string();
    options.modulePath = {QRX_MODULE_DIR};
    desk = std::make_unique<Desk>();
    if (const Status started = desk->start(options); !started) {
      std::fprintf(stderr, "%s\n", started.error().c_str());
      std::exit(1);
    }
  }
  ~Desktop() {
    desk.reset();
    fs::remove_all(directory);
  }
};

// Taken down in main(), while the platform's process-wide state still exists.
std::unique_ptr<Desktop> shared;

Desktop& desktop() {
  if (!shared) shared = std::make_unique<Desktop>();
  return *shared;
}

FolderWindow* windowOf(Desk& desk, std::uint32_t folder) {
  for (QWidget* widget : desk.windows().viewWindows()) {
    auto* window = qobject_cast<FolderWindow*>(widget);
    if (window != nullptr && window->folder() == folder) return window;
  }
  return nullptr;
}

// Paints the viewport as the window system would and lets the model fetch what the paint asked
// for, until a paint asks for nothing more.
void paintUntilSettled(FolderWindow* window) {
  // The view lays its items out on a timer of its own; a paint before that shows nothing.
  window->itemView()->doItemsLayout();
  for (int round = 0; round < 8; ++round) {
    const int before = window->itemModel().iconsFetched();
    window->itemView()->viewport()->repaint();
    QCoreApplication::processEvents();
    if (window->itemModel().iconsFetched() == before) return;
  }
}

void BM_OpenFolderWindow(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Desktop& d = desktop();
  Desk& desk = *d.desk;
  const fs::path library = d.directory / ("lib" + std::to_string(count) + ".qrx");
  writeLibrary(library, count);
  const std::string title = "Library of " + std::to_string(count);
  const ObjectName name = ObjectName::titlePath(title);
  const Status made = desk.gateway().call([&](DesktopModel& model) {
    return model.create("QRXFolder", title, ObjectName::objectId("<WP_DESKTOP>"),
                        "GLYPHBOXRARY=" + library.string());
  });
  if (!made.ok()) {
    state.SkipWithError("cannot create the folder");
    return;
  }
  const auto item = desk.gateway().call([&](DesktopModel& model) { return model.item(name); });
  const std::uint32_t folder = item.ok() ? item.value().handle : 0;
  long growth = 0;
  int firstScreen = 0;
  int scrollFetches = 0;
  int scrolledIcons = 0;
  for (auto _ : state) {
    const long before = residentBytes();
    desk.gateway().call([&](DesktopModel& model) { return model.open(name, kViewContents); });
    FolderWindow* window = windowOf(desk, folder);
    if (window == nullptr) {
      state.SkipWithError("no window opened");
      break;
    }
    window->resize(640, 480);
    window->show();
    // Painted once the window system shows the window.
    while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    paintUntilSettled(window);
    state.PauseTiming();
    firstScreen = window->itemModel().iconsFetched();
    if (window->itemModel().rowCount() != count) state.SkipWithError("the window lacks icons");
    QScrollBar* bar = window->itemView()->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
      bar->setValue(value);
      paintUntilSettled(window);
    }
    bar->setValue(bar->maximum());
    paintUntilSettled(window);
    const int scrolled = window->itemModel().iconsFetched();
    scrolledIcons = scrolled;
    for (int value = bar->maximum(); value >= 0; value -= bar->pageStep()) {
      bar->setValue(value);
      paintUntilSettled(window);
    }
    scrollFetches = window->itemModel().iconsFetched() - scrolled;
    growth = residentBytes() - before;
    window->close();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["icons"] = count;
  state.counters["first_screen_icons"] = firstScreen;
  state.counters["scrolled_icons"] = scrolledIcons;
  state.counters["scroll_fetches"] = scrollFetches;
  state.counters["rss_bytes"] = static_cast<double>(growth);
  state.counters["rss_per_icon"] = static_cast<double>(growth) / count;
}
BENCHMARK(BM_OpenFolderWindow)->Apply(folderSizes);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  shared.reset();
  benchmark::Shutdown();
  return 0;
}
