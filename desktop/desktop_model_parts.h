#pragma once
// Inside the desktop model (desktop_model.h): its parts, each with one job, which the model's
// functions only combine. For the model's own source files; front ends never include this.

#include "desktop/desktop_lock.h"
#include "desktop/desktop_model.h"
#include "desktop/file_stamp.h"
#include "desktop/host_settings.h"
#include "desktop/object_names.h"
#include "desktop/platform_user.h"
#include "desktop/shell_session.h"
#include "platform/pm_user.h"
#include "platform/shell_desktop.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace tessaly::desktop {

// "~Product information" is chosen as "Product information" too.
bool sameItemText(const std::string& itemText, const std::string& asked);
// A view in words: "contents view", "settings notebook" ...
std::string viewName(ULONG view);

struct DesktopModel::Parts {
  DesktopLock lock;           // this host's hold on the directory
  HostSettingsFile settings;  // the host's settings, and what they tell the platform
  PlatformUser user;          // the person, as the platform asks and tells them
  ShellSession shell;         // the shell brought up, saved and taken down; its message queue
  ObjectNames names;          // objects found by the names the front end gives
  // The files that folders show, by folder handle, each as the desktop last saw it: a change
  // that the desktop made itself is known from one made outside.
  struct ShownFile {
    std::string path;
    FileStamp seen;
  };
  std::map<std::uint32_t, ShownFile> shownFiles;
  // Folders whose contents changed since the person was last told, by handle.
  std::set<std::uint32_t> changedFolders;

  Parts(DesktopLock heldLock, HostSettingsFile readSettings, Person* person,
        const DesktopOptions& options);
  ~Parts();

  // The shell comes up at the first command that needs it, so that the settings a script gives
  // first (the system version, the installation directory) are in force when the class library
  // is loaded and reads them. When it is up, the messages posted to it are handled; answers
  // whether there were any.
  Result<bool> ensureRunning();

  // Tells the person of every folder whose contents changed, once each.
  void tellChanges();
  // The folders whose shown files another program changed since the desktop last saw them: news
  // that each folder's own fileChanged reads, whatever the desktop does before it comes.
  std::set<std::uint32_t> changedElsewhere() const;
  // Takes note of the shown files as they are now, after the desktop may have changed them
  // itself; those of the folders in `elsewhere` keep the state they were seen in, so that another
  // program's change of them is still found.
  void noteShownFiles(const std::set<std::uint32_t>& elsewhere);

  // Every call runs through one of the three below, which say what it may change. Each brings
  // the shell up first when it is not up yet; afterwards the objects made for file: names go, and
  // the person is told of the folders that changed.
  //
  // A command may change what the desktop keeps: the shell's messages are handled first, and the
  // desktop is saved afterwards (the shell writes the saved desktop only when it changed), so
  // that nothing is lost whatever happens to the host later.
  template <typename R, typename Body>
  R command(Body&& body) {
    const std::set<std::uint32_t> elsewhere = changedElsewhere();
    if (Result<bool> up = ensureRunning(); !up) return failure(up.error());
    R result = body();
    names.releaseFileObjects();
    tellChanges();
    noteShownFiles(elsewhere);
    if (Status saved = shell.save(); !saved && result.ok()) return failure(saved.error());
    return result;
  }

  // A read changes nothing the desktop keeps: the shell's messages are handled first, as before
  // a command (and the desktop saved when they changed it), and nothing is saved after it.
  template <typename R, typename Body>
  R read(Body&& body) {
    const std::set<std::uint32_t> elsewhere = changedElsewhere();
    Result<bool> pumped = ensureRunning();
    if (!pumped) return failure(pumped.error());
    R result = body();
    names.releaseFileObjects();
    tellChanges();
    if (pumped.value()) noteShownFiles(elsewhere);
    if (pumped.value()) {
      if (Status saved = shell.save(); !saved && result.ok()) return failure(saved.error());
    }
    return result;
  }

  // A query changes nothing either, and no messages are handled before it, so that a window may
  // ask as often as it paints.
  template <typename R, typename Body>
  R query(Body&& body) {
    if (!shell.running()) {
      if (Result<bool> up = ensureRunning(); !up) return failure(up.error());
    }
    R result = body();
    names.releaseFileObjects();
    tellChanges();
    return result;
  }

  // The entry field that has the focus on a page of an object that keeps a library path: what
  // the focus leaving it hands to the object. Taken before the focus moves.
  struct FocusedEntry {
    WPObject* object = nullptr;
    HWND page = NULLHANDLE;
    std::uint32_t field = 0;
  };
  std::optional<FocusedEntry> libraryFieldWithFocus(const ObjectName& name, HWND page);
  // Once the focus has moved: when the field lost it and the object kept another path than the
  // field's text, the person is told why (the page itself refuses without a word).
  void tellRefusedPath(const std::optional<FocusedEntry>& entry);

  Result<shell::SettingsPage> findPage(WPObject* obj, const ObjectName& name,
                                       const std::string& tab);
  Result<HWND> pageWindow(const ObjectName& name, const std::string& tab);
  Status act(const ObjectName& name, const std::string& tab, const pm::DialogAction& action);
};

}  // namespace tessaly::desktop
