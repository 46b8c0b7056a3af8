#include "tests/support/test_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tessaly::tests {
namespace {

// The input goes through an unlinked file rather than a pipe: a program that never reads it
// cannot block the test.
int inputFile(const std::string& input) {
  if (input.empty()) return open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return -1;
  std::fwrite(input.data(), 1, input.size(), file);
  std::fflush(file);
  const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  std::fclose(file);
  if (fd >= 0) lseek(fd, 0, SEEK_SET);
  return fd;
}

// Both pipes are drained together, so that a program that fills one while the test waits on the
// other does not stall.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  int live = errFd >= 0 ? 2 : 1;
  char buffer[4096];
  while (live > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --live;
      } else {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
}

}  // namespace

RunOutput runProgram(const ProgramRun& run) {
  RunOutput result;
  if (run.argv.empty()) return result;
  std::vector<char*> argv;
  for (const std::string& arg : run.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables = run.environment;
  for (char** variable = environ; *variable != nullptr; ++variable)
    variables.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  const int in = inputFile(run.input);
  if (in < 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
      (!run.errorsIntoOutput && pipe2(errPipe, O_CLOEXEC) != 0))
    throw std::runtime_error("cannot set up the program's input and output");

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot start " + run.argv[0]);
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    dup2(in, STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(run.errorsIntoOutput ? outPipe[1] : errPipe[1], STDERR_FILENO);
    if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
    if (run.maxFileSize > 0) {
      // An ignored signal stays ignored across exec: the write then fails with EFBIG.
      signal(SIGXFSZ, run.fileSizeSignal ? SIG_DFL : SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(run.maxFileSize),
                         static_cast<rlim_t>(run.maxFileSize)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in);
  close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);
  drain(outPipe[0], errPipe[0], result.out, result.err);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tessaly::tests
