#include "desktop/gui/graphical_desktop.h"

#include "desktop/gui/desk.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace tessaly::desktop::gui {
namespace {

// The end of the process asked for by a signal reaches Qt's loop through a socket, so that the
// desktop is saved and the windows close as when the person closes the desktop window.
int signalSocket[2] = {-1, -1};

void onEndSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalSocket[1], &byte, 1);
}

void endOnSignals(Desk& desk) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) return;
  auto* notifier = new QSocketNotifier(signalSocket[0], QSocketNotifier::Read, &desk.gateway());
  QObject::connect(notifier, &QSocketNotifier::activated, &desk.gateway(), [&desk] {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(signalSocket[0], &byte, 1);
    desk.quit();
  });
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// The script's commands, each one call on the model; what they open stays open.
int runScript(Desk& desk, const GuiOptions& options) {
  std::ifstream in(options.script);
  if (!in) {
    std::cerr << "qrxdesk: cannot read " << options.script << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  ScriptOptions run = options.run;
  run.sourceName = options.script;
  run.interactive = false;
  const ModelCall call = [&desk](const std::function<void(DesktopModel&)>& work) {
    if (desk.quitting()) return;
    desk.gateway().call([&](DesktopModel& model) {
      work(model);
      return Status(Done{});
    });
  };
  ScriptRunner runner(call, std::cout, std::cerr, run);
  const int status = runner.runLines(in);
  std::cout << std::flush;
  if (runner.quitRead()) desk.quit();
  return status;
}

}  // namespace

int runGraphicalDesktop(int& argc, char** argv, const GuiOptions& options) {
  // Without a screen Qt would abort with its own advice about plugins; say what is missing.
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
    std::cerr << "qrxdesk: --gui needs a display: DISPLAY is not set\n";
    return 1;
  }
  // A script that cannot be read is found out before any window opens.
  if (!options.script.empty() && !std::ifstream(options.script)) {
    std::cerr << "qrxdesk: cannot read " << options.script << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("qrxdesk");
  // The desktop window is the program: other windows come and go.
  QApplication::setQuitOnLastWindowClosed(false);
  int status = 0;
  {
    Desk desk;
    if (const Status started = desk.start(options.desktop); !started) {
      std::cerr << "qrxdesk: " << started.error() << "\n";
      // On a screen a person may be looking at, standard error may be seen by nobody.
      if (QGuiApplication::platformName() != "offscreen" &&
          QGuiApplication::platformName() != "minimal")
        desk.dialogs().tellCannotStart(started.error());
      return 1;
    }
    endOnSignals(desk);
    if (options.atStart) {
      QTimer::singleShot(0, &desk.gateway(), [&] {
        const Status done = desk.gateway().call(options.atStart);
        if (done.ok()) return;
        desk.status().show(QString::fromStdString(done.error()));
        std::cerr << "qrxdesk: " << done.error() << "\n";
        status = 1;
      });
    }
    if (!options.script.empty()) {
      QTimer::singleShot(0, &desk.gateway(), [&] { status = runScript(desk, options); });
    }
    QApplication::exec();
    if (const Status saved = desk.gateway().call([](DesktopModel& model) { return model.save(); });
        !saved.ok()) {
      std::cerr << "qrxdesk: " << saved.error() << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace tessaly::desktop::gui
