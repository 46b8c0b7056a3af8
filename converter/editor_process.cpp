#include "converter/editor_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

extern char** environ;

namespace tessaly::converter {
namespace {

std::optional<std::string> onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// The editor's process while it runs, so that a request to end os2icon ends the editor first
// and the temporary folder is still removed.
std::atomic<pid_t> runningEditor{0};

void passOn(int signal) {
  const pid_t child = runningEditor.load();
  if (child > 0) ::kill(child, signal);
}

}  // namespace

std::optional<std::vector<std::string>> commandWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word.push_back(c);
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      word.push_back(command[++i]);
      inWord = true;
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else {
        word.push_back(c);
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (quote != 0) return std::nullopt;
  if (inWord) words.push_back(word);
  return words;
}

Result<std::vector<std::string>, std::string> editorCommand(
    const std::optional<std::string>& option) {
  std::string command;
  std::string from;
  const char* variable = std::getenv(EditorVariable);
  if (option) {
    command = *option;
    from = "--editor";
  } else if (variable != nullptr && *variable != '\0') {
    command = variable;
    from = EditorVariable;
  } else if (onPath("gimp")) {
    // A GIMP already running would take the file and end this one at once.
    return std::vector<std::string>{"gimp", "--new-instance"};
  } else {
    return std::string("no image editor: give --editor COMMAND or set ") + EditorVariable +
           " (GIMP is used when it is installed)";
  }
  auto words = commandWords(command);
  if (!words || words->empty()) {
    return "the editor command of " + from + " is " + (words ? "empty" : "missing a quote");
  }
  return std::move(*words);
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
  const char* text = std::getenv(QuickEditorVariable);
  char* end = nullptr;
  const double seconds = text != nullptr ? std::strtod(text, &end) : 0;
  if (text == nullptr || end == text || *end != '\0' || seconds < 0) {
    return std::chrono::duration<double>(QuickEditorSeconds);
  }
  return std::chrono::duration<double>(seconds);
}

bool waitForEnter() {
  std::string line;
  return static_cast<bool>(std::getline(std::cin, line));
}

}  // namespace tessaly::converter
