#pragma once
// The platform's shell as the host runs it: brought up on the desktop's shell directory with the
// class libraries registered, saved after every change, taken down and up again on restart, and
// its message queue on the host's thread.

#include "desktop/result.h"
#include "platform/os2def.h"

#include <functional>
#include <string>
#include <vector>

namespace tessaly::desktop {

class ShellSession {
 public:
  ShellSession(std::string shellDirectory, std::vector<std::string> modules,
               std::vector<std::string> modulePath);
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  bool running() const { return running_; }
  // Brings the shell up unless it is up: restores the desktop from the directory, makes the
  // folder the class library puts its template into and (once) the templates folder with the
  // shell's templates of a folder and a program, registers the class libraries' classes.
  Status bringUp();
  Status save();
  Status restart();
  // Saves and frees every object, as a shell does when it ends; nothing saved is deleted.
  void shutDown();

  // Handles the messages posted to this thread, as the shell's message loop would; answers
  // whether there were any.
  bool pumpMessages();
  // Called whenever a message arrives for pumpMessages (platform/pm_host.h, setQueueWaker), from
  // the time the shell's message queue exists.
  void setWaker(std::function<void()> wake);

 private:
  Status openDesktop(const std::string& again);
  Status ensureIconsFolder();
  Status ensureTemplates();
  Status registerClasses();

  std::string shellDirectory_;
  std::vector<std::string> modules_;
  std::vector<std::string> modulePath_;
  bool running_ = false;
  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
  std::function<void()> waker_;
};

}  // namespace tessaly::desktop
