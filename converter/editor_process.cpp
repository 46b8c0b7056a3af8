#include "converter/editor_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "files/file_paths.h"
#include "library/command_words.h"

extern char** environ;

namespace tessaly::converter {
namespace {

// The editor's process while it runs, so that a request to end os2icon ends the editor first
// and the temporary folder is still removed.
std::atomic<pid_t> runningEditor{0};

void passOn(int signal) {
  const pid_t child = runningEditor.load();
  if (child > 0) ::kill(child, signal);
}

}  // namespace

Result<std::vector<std::string>, std::string> editorCommand(
    const std::optional<std::string>& option) {
  std::string command;
  std::string from;
  const char* variable = std::getenv(kEditorVariable);
  if (option) {
    command = *option;
    from = "--editor";
  } else if (variable != nullptr && *variable != '\0') {
    command = variable;
    from = kEditorVariable;
  } else if (findOnPath("gimp")) {
    // A GIMP already running would take the file and end this one at once.
    return std::vector<std::string>{"gimp", "--new-instance"};
  } else {
    return std::string("no image editor: give --editor COMMAND or set ") + kEditorVariable +
           " (GIMP is used when it is installed)";
  }
  auto words = commandWords(command);
  if (!words || words->empty()) {
    return "the editor command of " + from + " is " + (words ? "empty" : "missing a quote");
  }
  return std::move(words).value();
}

Result<EditorRun, std::string> runEditor(std::vector<std::string> words,
                                         const std::vector<std::string>& files) {
  const std::string name = words.at(0);
  words.insert(words.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Like system(): the editor, not os2icon, takes a Ctrl-C typed while it runs.
  struct sigaction ignore {
  }, forward{}, oldInt{}, oldQuit{}, oldTerm{}, oldHup{};
  ignore.sa_handler = SIG_IGN;
  forward.sa_handler = passOn;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  sigaction(SIGTERM, &forward, &oldTerm);
  sigaction(SIGHUP, &forward, &oldHup);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGXFSZ);  // which os2icon ignores for itself
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);

  Result<EditorRun, std::string> result = EditorRun{};
  const auto start = std::chrono::steady_clock::now();
  if (started != 0) {
    result = "cannot start the editor " + name + ": " + std::strerror(started);
  } else {
    runningEditor = pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    runningEditor = 0;
    if (WIFEXITED(status)) {
      result = EditorRun{WEXITSTATUS(status), std::chrono::steady_clock::now() - start};
    } else {
      result = "the editor " + name + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  return result;
}

std::chrono::duration<double> quickEditorTime() {
  const char* text = std::getenv(kQuickEditorVariable);
  char* end = nullptr;
  const double seconds = text != nullptr ? std::strtod(text, &end) : 0;
  if (text == nullptr || end == text || *end != '\0' || seconds < 0) {
    return std::chrono::duration<double>(kQuickEditorSeconds);
  }
  return std::chrono::duration<double>(seconds);
}

Answer waitForEnter() {
  // The signals that would end os2icon interrupt the read instead, so that it can say where the
  // pictures are before it ends.
  static volatile std::sig_atomic_t stopped = 0;
  stopped = 0;
  struct sigaction stop {
  }, oldInt{}, oldTerm{}, oldHup{};
  stop.sa_handler = [](int) { stopped = 1; };
  sigaction(SIGINT, &stop, &oldInt);
  sigaction(SIGTERM, &stop, &oldTerm);
  sigaction(SIGHUP, &stop, &oldHup);
  std::string line;
  const bool entered = static_cast<bool>(std::getline(std::cin, line));
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  if (stopped != 0) return Answer::Stopped;
  return entered ? Answer::Entered : Answer::NoneCanCome;
}

}  // namespace tessaly::converter
