#include "desktop/shell_session.h"

#include "platform/pm_host.h"
#include "platform/shell_desktop.h"
#include "platform/win_calls.h"

#include <algorithm>

namespace tessaly::desktop {
namespace {

// The classes the host registers, with the module that holds them.
struct ClassOfModule {
  const char* className;
  const char* module;
};
constexpr ClassOfModule kQrxClasses[] = {{"QRXFolder", "QRX"}, {"QRXTransIcon", "QRX"}};

// The folder the class library puts its template into; the desktop starts with it.
constexpr const char* kIconsFolderId = "<QRX_ICONS>";
constexpr const char* kIconsFolderTitle = "Tessaly";

// The shell's templates folder, where the classes' default templates go, with the templates of a
// folder and a program: the desktop starts with them, as the shell's does.
constexpr const char* kTemplatesFolderId = "<WP_TEMPS>";
constexpr const char* kTemplatesFolderTitle = "Templates";
struct ShellTemplate {
  const char* className;
  const char* title;
  const char* objectId;
};
constexpr ShellTemplate kShellTemplates[] = {{"WPFolder", "Folder", "<WP_FOLDER_TEMPLATE>"},
                                             {"WPProgram", "Program", "<WP_PROGRAM_TEMPLATE>"}};

}  // namespace

ShellSession::ShellSession(std::string shellDirectory, std::vector<std::string> modules,
                           std::vector<std::string> modulePath)
    : shellDirectory_(std::move(shellDirectory)),
      modules_(std::move(modules)),
      modulePath_(std::move(modulePath)) {}

ShellSession::~ShellSession() {
  shutDown();
  if (hmq_ != NULLHANDLE) pm::setQueueWaker(nullptr);
  if (hmq_ != NULLHANDLE) WinDestroyMsgQueue(hmq_);
  if (hab_ != NULLHANDLE) WinTerminate(hab_);
}

Status ShellSession::bringUp() {
  if (running_) return Done{};
  if (hab_ == NULLHANDLE) {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    if (hmq_ != NULLHANDLE && waker_) pm::setQueueWaker(waker_);
  }
  shell::startShell();
  return openDesktop("");
}

Status ShellSession::openDesktop(const std::string& again) {
  if (const auto opened = shell::openDesktop(shellDirectory_); !opened) {
    return failure("cannot open the desktop in " + shellDirectory_ + again + ": " + opened.error());
  }
  running_ = true;
  if (Status made = ensureIconsFolder(); !made) return made;
  if (Status made = ensureTemplates(); !made) return made;
  if (Status registered = registerClasses(); !registered) return registered;
  return save();
}

Status ShellSession::restart() {
  if (Status saved = save(); !saved) return saved;
  shell::closeDesktop();
  running_ = false;
  return openDesktop(" again");
}

Status ShellSession::save() {
  if (!running_) return Done{};
  if (const auto saved = shell::saveDesktop(); !saved)
    return failure("cannot save the desktop: " + saved.error());
  return Done{};
}

void ShellSession::shutDown() {
  if (!running_) return;
  // Nothing is left to tell a failure to: the last save of every command stands.
  (void)shell::saveDesktop();
  shell::closeDesktop();
  running_ = false;
}

bool ShellSession::pumpMessages() {
  if (hab_ == NULLHANDLE) return false;
  bool handled = false;
  QMSG message{};
  while (WinPeekMsg(hab_, &message, NULLHANDLE, 0, 0, PM_REMOVE)) {
    WinDispatchMsg(hab_, &message);
    handled = true;
  }
  return handled;
}

void ShellSession::setWaker(std::function<void()> wake) {
  waker_ = std::move(wake);
  if (hmq_ != NULLHANDLE) pm::setQueueWaker(waker_);
}

Status ShellSession::ensureIconsFolder() {
  if (shell::objectFromId(kIconsFolderId) != nullptr) return Done{};
  const std::string setup = std::string("OBJECTID=") + kIconsFolderId;
  if (WinCreateObject("WPFolder", kIconsFolderTitle, setup.c_str(), "<WP_DESKTOP>",
                      CO_FAILIFEXISTS) == 0) {
    return failure(std::string("cannot create the folder ") + kIconsFolderId);
  }
  return Done{};
}

Status ShellSession::ensureTemplates() {
  // Made once, with the desktop: templates the person deleted later stay deleted.
  if (shell::objectFromId(kTemplatesFolderId) != nullptr) return Done{};
  const std::string setup = std::string("OBJECTID=") + kTemplatesFolderId;
  if (WinCreateObject("WPFolder", kTemplatesFolderTitle, setup.c_str(), "<WP_DESKTOP>",
                      CO_FAILIFEXISTS) == 0) {
    return failure(std::string("cannot create the folder ") + kTemplatesFolderId);
  }
  for (const ShellTemplate& made : kShellTemplates) {
    const std::string templateSetup = std::string("OBJECTID=") + made.objectId + ";TEMPLATE=YES";
    if (WinCreateObject(made.className, made.title, templateSetup.c_str(), kTemplatesFolderId,
                        CO_FAILIFEXISTS) == 0) {
      return failure(std::string("cannot create the template ") + made.objectId);
    }
  }
  return Done{};
}

Status ShellSession::registerClasses() {
  const std::vector<std::string> known = shell::registeredClasses();
  for (const ClassOfModule& entry : kQrxClasses) {
    if (std::find(modules_.begin(), modules_.end(), entry.module) == modules_.end()) continue;
    if (std::find(known.begin(), known.end(), entry.className) != known.end()) continue;
    if (!WinRegisterObjectClass(entry.className, entry.module)) {
      std::string path;
      for (const std::string& dir : modulePath_) path += (path.empty() ? "" : ":") + dir;
      return failure(std::string("cannot register class ") + entry.className + " of module " +
                     entry.module + " (module path: " + (path.empty() ? "empty" : path) + ")");
    }
  }
  return Done{};
}

}  // namespace tessaly::desktop
