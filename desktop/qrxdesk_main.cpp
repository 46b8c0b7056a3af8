// qrxdesk: the desktop host. Plays the shell's desktop on Linux for the QRX class library, with a
// person at a prompt or a script acting as the user, or with --gui in windows used with the mouse.
//
//   qrxdesk --desktop DIR [--gui] [--keep-going] [--module-path DIR]... [--colour MODE] [SCRIPT]
//   qrxdesk --gui [--desktop DIR] [LIBRARY.qrx]
//
// The second form is what the desktop entry runs ("Open with" from a file manager): the
// person's own desktop (under the XDG data directory unless --desktop names one), with an Icon
// Folder bound to the library opened on it.

#include "desktop/desktop_model.h"
#include "desktop/notice_printer.h"
#include "desktop/picture_printer.h"
#include "desktop/script_runner.h"
#include "files/file_paths.h"
#include "library/library_format.h"
#ifdef QRXDESK_GUI
#include "desktop/gui/graphical_desktop.h"
#endif

#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: qrxdesk --desktop DIR [--gui] [--keep-going] [--module-path DIR]... [--colour "
    "auto|truecolour|16|none] [SCRIPT]\n"
    "       qrxdesk --gui [--desktop DIR] [LIBRARY.qrx]\n"
    "Runs the desktop kept in DIR, reading commands from SCRIPT or from standard input (a prompt "
    "on a\n"
    "terminal). Type help for the commands. With --gui the desktop opens in windows; a SCRIPT "
    "runs\n"
    "first, and what it opens stays on the screen. A library given to --gui opens in an Icon "
    "Folder\n"
    "bound to it, on the desktop in $XDG_DATA_HOME/tessaly/desktop unless --desktop names one.\n";

int usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "qrxdesk: " << problem << "\n";
  std::cerr << kUsage;
  return 2;
}

int terminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr && std::atoi(columns) > 0) {
    return std::atoi(columns);
  }
  return 80;
}

// Where the class library module may be: beside the program, in the build tree's module folder,
// and in the private folder of an installed copy. All are found from the program's own place, so
// an installed copy never loads the module of the build that made it.
std::vector<std::string> defaultModulePath() {
  std::vector<std::string> path;
  if (const std::optional<std::filesystem::path> here = tessaly::runningProgramDirectory()) {
    path.push_back(here->string());
    path.push_back((here->parent_path() / "wps").string());
#ifdef QRXDESK_INSTALLED_MODULE_DIR
    path.push_back((*here / QRXDESK_INSTALLED_MODULE_DIR).lexically_normal().string());
#endif
  }
  return path;
}

// The person's own desktop, where `qrxdesk --gui` keeps it when no --desktop is given: in the
// XDG data directory ($XDG_DATA_HOME, else ~/.local/share). Empty when neither can be known.
std::string ownDesktopDirectory() {
  namespace fs = std::filesystem;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    return (fs::path(data) / "tessaly" / "desktop").string();
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return (fs::path(home) / ".local" / "share" / "tessaly" / "desktop").string();
  }
  return {};
}

// Whether the file starts as a library, the one test every program of the project makes.
bool isLibrary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char start[2] = {};
  if (!in.read(start, sizeof start)) return false;
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(start[0]),
                                 static_cast<std::uint8_t>(start[1])};
  return tessaly::startsWithLibrarySignature(bytes);
}

// Opens the Icon Folder bound to the library on the desktop, making it first when there is
// none: one folder per library, found again by an object id made from the library's full path,
// titled with the file's name without ".qrx".
tessaly::desktop::Status openLibraryFolder(tessaly::desktop::DesktopModel& model,
                                           const std::string& library) {
  using tessaly::desktop::ObjectName;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path path = fs::weakly_canonical(fs::absolute(library), error);
  if (error) return tessaly::desktop::failure(library + ": " + error.message());
  // A setup string cannot quote its separators: such a path cannot be handed to the folder.
  const std::string text = path.string();
  if (text.find_first_of(";,") != std::string::npos) {
    return tessaly::desktop::failure(text +
                                     ": an Icon Folder cannot take a library path with ';' or ','");
  }
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  char id[32];
  std::snprintf(id, sizeof id, "<QRX_LIBRARY_%08X>", hash);
  const ObjectName folder = ObjectName::objectId(id);
  if (!model.item(folder)) {
    std::string title = path.filename().string();
    if (title.size() > 4) {
      std::string ending = title.substr(title.size() - 4);
      for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ending == ".qrx") title.resize(title.size() - 4);
    }
    const auto made = model.create("QRXFolder", title, ObjectName::objectId("<WP_DESKTOP>"),
                                   "GLYPHBOXRARY=" + text + ";OBJECTID=" + id);
    if (!made) return made;
  }
  const auto opened = model.open(folder, tessaly::desktop::kViewDefault);
  if (!opened) return opened.error();
  std::cout << folder.spelling() << ": " << opened.value().description << "\n" << std::flush;
  return tessaly::desktop::Done{};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessaly::desktop;
  DesktopOptions options;
  ScriptOptions settings;
  std::string colours = "auto";
  std::string script;
  std::vector<std::string> modulePath;
  bool gui = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--desktop") {
      const auto dir = value();
      if (!dir) return usage("--desktop needs a directory");
      options.directory = *dir;
    } else if (arg == "--gui") {
      gui = true;
    } else if (arg == "--keep-going") {
      settings.keepGoing = true;
    } else if (arg == "--module-path") {
      const auto dir = value();
      if (!dir) return usage("--module-path needs a directory");
      modulePath.push_back(*dir);
    } else if (arg == "--colour" || arg == "--color") {
      const auto mode = value();
      if (!mode) return usage("--colour needs auto, truecolour, 16 or none");
      colours = *mode;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return usage("unknown option " + arg);
    } else if (script.empty()) {
      script = arg;
    } else {
      return usage("only one script can be given");
    }
  }
  // With --gui, an operand that is a library is opened, not run as a script.
  std::string library;
  if (gui && !script.empty() && script != "-" && isLibrary(script)) std::swap(library, script);
  if (gui && options.directory.empty()) options.directory = ownDesktopDirectory();
  if (options.directory.empty()) return usage("--desktop DIR is required");

  if (colours == "auto") {
    settings.colours = detectColourMode(STDOUT_FILENO);
  } else if (colours == "truecolour" || colours == "truecolor") {
    settings.colours = ColourMode::TrueColour;
  } else if (colours == "16") {
    settings.colours = ColourMode::Ansi16;
  } else if (colours == "none") {
    settings.colours = ColourMode::Plain;
  } else {
    return usage("--colour takes auto, truecolour, 16 or none, not " + colours);
  }
  settings.columns = terminalColumns();

  for (const std::string& dir : defaultModulePath()) {
    if (std::find(modulePath.begin(), modulePath.end(), dir) == modulePath.end())
      modulePath.push_back(dir);
  }
  options.modulePath = modulePath;

  if (gui) {
#ifdef QRXDESK_GUI
    gui::GuiOptions guiOptions{options, script == "-" ? "" : script, settings, {}};
    if (!library.empty()) {
      guiOptions.atStart = [library](DesktopModel& model) {
        return openLibraryFolder(model, library);
      };
    }
    return gui::runGraphicalDesktop(argc, argv, guiOptions);
#else
    std::cerr << "qrxdesk: this qrxdesk was built without the graphical desktop\n";
    return 1;
#endif
  }

  NoticePrinter printer(std::cout);
  auto started = DesktopModel::start(options, &printer);
  if (!started) {
    std::cerr << "qrxdesk: " << started.error() << "\n";
    return 1;
  }
  DesktopModel& model = *started.value();

  int status = 0;
  if (script.empty() || script == "-") {
    settings.interactive = isatty(STDIN_FILENO) != 0;
    ScriptRunner runner(model, std::cout, std::cerr, settings);
    status = runner.runLines(std::cin);
  } else {
    std::ifstream in(script);
    if (!in) {
      std::cerr << "qrxdesk: cannot read " << script << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    settings.sourceName = script;
    ScriptRunner runner(model, std::cout, std::cerr, settings);
    status = runner.runLines(in);
  }
  if (const Status saved = model.save(); !saved) {
    std::cerr << "qrxdesk: " << saved.error() << "\n";
    status = 1;
  }
  return status;
}
