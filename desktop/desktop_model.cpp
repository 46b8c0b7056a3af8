// The desktop model's life: taking the directory and bringing the platform up, the answers given
// beforehand, the shell's messages, the host's settings, restart and save. What the model does to
// objects is in the other desktop_model_*.cpp files, one concern each.
#include "desktop/desktop_model.h"

#include "desktop/desktop_model_parts.h"
#include "platform/pm_host.h"
#include "platform/prf_calls.h"

#include <filesystem>

namespace tessaly::desktop {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFile = "qrxdesk.settings";
constexpr const char* kProfileFile = "profile.ini";

}  // namespace

DesktopModel::DesktopModel(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
DesktopModel::~DesktopModel() = default;

Result<std::unique_ptr<DesktopModel>> DesktopModel::start(const DesktopOptions& options,
                                                          Person* person) {
  if (options.directory.empty()) return failure("no desktop directory given");
  std::error_code error;
  fs::create_directories(options.directory, error);
  if (error || !fs::is_directory(options.directory)) {
    return failure("cannot use " + options.directory + " as the desktop directory" +
                   (error ? ": " + error.message() : std::string()));
  }
  Result<DesktopLock> lock = DesktopLock::take(options.directory);
  if (!lock) return failure(lock.error());
  Result<HostSettingsFile> settings =
      HostSettingsFile::read((fs::path(options.directory) / kSettingsFile).string());
  if (!settings) return failure(settings.error());
  auto parts = std::make_unique<Parts>(std::move(lock.value()), std::move(settings.value()), person,
                                       options);
  parts->settings.applyAtStart();
  const fs::path profile = fs::path(options.directory) / kProfileFile;
  if (!pm::setUserProfilePath(profile.string()))
    return failure("cannot read the user profile " + profile.string());
  pm::setModulePath(options.modulePath);
  pm::setUser(&parts->user);
  const PlatformUser* user = &parts->user;
  shell::setDeleteConfirmation([user](WPObject* obj) { return user->confirmDelete(obj); });
  shell::setIconWatcher(
      [user](WPObject* obj) { user->tell(notices::IconChanged{shell::handleOfObject(obj)}); });
  Parts* held = parts.get();
  shell::setContentsWatcher(
      [held](WPObject* folder) { held->changedFolders.insert(shell::handleOfObject(folder)); });
  shell::setFolderChooser(
      [user](WPObject* obj, ULONG menuId) { return user->chooseFolder(obj, menuId); });
  return std::unique_ptr<DesktopModel>(new DesktopModel(std::move(parts)));
}

Status DesktopModel::answerFile(const std::string& path) {
  parts_->user.answerFileDialog(path);
  return Done{};
}

Status DesktopModel::answerFileCancel() {
  parts_->user.answerFileDialog(std::nullopt);
  return Done{};
}

Status DesktopModel::answerDialogEscape() {
  parts_->user.answerNextDialog({DialogStep::escape()});
  return Done{};
}

Status DesktopModel::answerDialogPress(std::uint32_t button) {
  parts_->user.answerNextDialog({DialogStep::press(button)});
  return Done{};
}

Status DesktopModel::pumpMessages() {
  Parts& p = *parts_;
  const std::set<std::uint32_t> elsewhere = p.changedElsewhere();
  if (!p.shell.running() || !p.shell.pumpMessages()) return Done{};
  p.tellChanges();
  p.noteShownFiles(elsewhere);
  return p.shell.save();
}

void DesktopModel::setMessageWaker(std::function<void()> wake) {
  parts_->shell.setWaker(std::move(wake));
}

Status DesktopModel::waitForPrograms() {
  Parts& p = *parts_;
  if (!p.shell.running()) return Done{};
  const std::set<std::uint32_t> elsewhere = p.changedElsewhere();
  p.shell.pumpMessages();
  pm::waitForStartedPrograms();
  p.tellChanges();
  p.noteShownFiles(elsewhere);
  return p.shell.save();
}

Result<bool> DesktopModel::programsRunning() {
  Parts& p = *parts_;
  // The messages come first: an editor that has ended is no longer waited for.
  return p.read<Result<bool>>([]() -> Result<bool> { return pm::startedProgramsRunning(); });
}

Status DesktopModel::setVersion(int major, int minor) {
  Parts& p = *parts_;
  if (p.shell.running()) {
    p.user.tell(
        notices::Message{"the shell and the class library took their version when they started; " +
                         std::to_string(major) + "." + std::to_string(minor) +
                         " holds from the next start of qrxdesk"});
  }
  return p.settings.setVersion(major, minor);
}

Status DesktopModel::setTmp(const std::optional<std::string>& directory) {
  return parts_->settings.setTmp(directory);
}

Status DesktopModel::setProfile(const std::string& application, const std::string& key,
                                const std::string& value) {
  Parts& p = *parts_;
  if (!PrfWriteProfileString(HINI_USERPROFILE, application.c_str(), key.c_str(), value.c_str())) {
    return failure("cannot write " + application + " " + key + " into the user profile");
  }
  if (p.shell.running()) {
    p.user.tell(notices::Message{
        "the profile now holds " + application + " " + key +
        "; a class library that read it when it was loaded sees it from the next start of "
        "qrxdesk"});
  }
  return Done{};
}

Status DesktopModel::setProgram(const std::string& name, const std::string& command) {
  return parts_->settings.setProgram(name, command);
}

Status DesktopModel::restart() {
  Parts& p = *parts_;
  return p.command<Status>([&]() -> Status { return p.shell.restart(); });
}

Status DesktopModel::save() { return parts_->shell.save(); }

}  // namespace tessaly::desktop
