// Program start: the program table, WinStartApp, and the notice posted when a program ends.
#include "platform/pm_host.h"
#include "platform/win_calls.h"
#include "platform/win_internal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>

using namespace tessaly::pm::internal;

namespace {

struct Programs {
  std::mutex mutex;
  std::map<std::string, std::vector<std::string>> table;  // by lower-case file name
};

Programs& programs() {
  static auto* p = new Programs;
  return *p;
}

// Guarded by lock(): programs still running, and ended programs whose notice is not handled yet.
std::set<HAPP>& running() {
  static auto* s = new std::set<HAPP>;
  return *s;
}
std::set<HAPP>& noticed() {
  static auto* s = new std::set<HAPP>;
  return *s;
}

std::string programKey(const std::string& executable) {
  std::size_t cut = executable.find_last_of("/\\:");
  std::string name = cut == std::string::npos ? executable : executable.substr(cut + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void watch(pid_t pid, HAPP happ, HWND hwndNotify) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ULONG code = WIFEXITED(status)
                   ? static_cast<ULONG>(WEXITSTATUS(status))
                   : 0x80u | static_cast<ULONG>(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  {
    std::lock_guard<std::mutex> held(lock());
    running().erase(happ);
    // Counted before it is posted, so that a quick dispatch on the window's thread finds it.
    if (hwndNotify != NULLHANDLE) noticed().insert(happ);
    notifyAll();
  }
  if (hwndNotify == NULLHANDLE) return;
  // The window may be gone: the post then fails, and nothing of the window is touched.
  if (!WinPostMsg(hwndNotify, WM_APPTERMINATENOTIFY, reinterpret_cast<MPARAM>(happ),
                  MPFROMLONG(code))) {
    std::lock_guard<std::mutex> held(lock());
    noticed().erase(happ);
    notifyAll();
  }
}

}  // namespace

namespace tessaly::pm {

namespace internal {

void appNoticeDone(LHANDLE happ) { noticed().erase(happ); }

}  // namespace internal

void setProgram(const std::string& executable, std::vector<std::string> command) {
  std::lock_guard<std::mutex> held(programs().mutex);
  if (command.empty()) {
    programs().table.erase(programKey(executable));
  } else {
    programs().table[programKey(executable)] = std::move(command);
  }
}

bool waitForStartedPrograms(std::optional<std::chrono::milliseconds> limit) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (limit) deadline = std::chrono::steady_clock::now() + *limit;
  for (;;) {
    std::shared_ptr<Queue> queue = currentQueue();
    if (queue) dispatchPending();
    std::unique_lock<std::mutex> held(lock());
    if (running().empty() && noticed().empty()) return true;
    if (deadline && std::chrono::steady_clock::now() >= *deadline) return false;
    if (queue && (!queue->posted.empty() || !queue->sent.empty())) continue;
    waitForChange(held, deadline);
  }
}

bool startedProgramsRunning() {
  std::lock_guard<std::mutex> held(lock());
  return !running().empty() || !noticed().empty();
}

}  // namespace tessaly::pm

extern "C" {

HAPP APIENTRY WinStartApp(HWND hwndNotifyWindow, PPROGDETAILS pDetails, PCSZ pszParams, PVOID,
                          ULONG) {
  if (pDetails == nullptr || pDetails->Length != sizeof(PROGDETAILS) ||
      pDetails->pszExecutable == nullptr) {
    return NULLHANDLE;
  }
  std::vector<std::string> command;
  {
    std::lock_guard<std::mutex> held(programs().mutex);
    auto it = programs().table.find(programKey(pDetails->pszExecutable));
    if (it == programs().table.end()) return NULLHANDLE;
    command = it->second;
  }
  // The parameter string is one argument (the file the program is to work on), never split or
  // read by a shell.
  if (pszParams != nullptr && *pszParams != '\0') command.emplace_back(pszParams);
  std::vector<char*> argv;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = programEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A windowed program reads no console: keep it off the host's standard input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (pDetails->pszStartupDir != nullptr && *pDetails->pszStartupDir != '\0') {
    posix_spawn_file_actions_addchdir_np(&actions, pDetails->pszStartupDir);
  }
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return NULLHANDLE;

  HAPP happ = newHandle();
  {
    std::lock_guard<std::mutex> held(lock());
    running().insert(happ);
  }
  std::thread(watch, pid, happ, hwndNotifyWindow).detach();
  return happ;
}

}  // extern "C"
