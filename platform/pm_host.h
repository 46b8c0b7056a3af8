// The host's side of the stand-in: the settings a test or the desktop host gives the platform
// before it loads modules, and what it asks back (pointer pictures, the end of started programs).
// The user hook is in platform/pm_user.h, the help display in platform/pm_help.h.
#pragma once

#include "library/os2_icon.h"
#include "library/picture.h"
#include "platform/os2def.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::pm {

// Directories DosLoadModule searches, in order, for "<name>.dll".
void setModulePath(std::vector<std::string> directories);

// The file that keeps the user profile (HINI_USERPROFILE). It is read at once (a missing or
// empty file is an empty profile) and rewritten on every change; "" keeps the profile in memory
// only. FALSE when the file cannot be read or is no profile file: the file is then left alone
// and the profile starts empty in memory.
bool setUserProfilePath(const std::string& path);

// What WinStartApp runs for an executable: its file name (matched without regard to case, any
// directory part ignored, e.g. "iconedit.exe") maps to a command, the program's path followed by
// its first arguments; WinStartApp appends its parameter string as one more argument. An empty
// command removes the mapping.
void setProgram(const std::string& executable, std::vector<std::string> command);

// What DosScanEnv answers for an environment variable in place of the process environment, and
// what programs started by WinStartApp find in theirs: a value, or nothing for "not set". The
// process environment itself is never changed (other threads may be reading it).
void setEnvironmentValue(const std::string& name, std::optional<std::string> value);
// The variable follows the process environment again.
void inheritEnvironmentValue(const std::string& name);

// The version DosQuerySysInfo reports (QSV_VERSION_MAJOR, QSV_VERSION_MINOR); 20.45 unless set.
void setSystemVersion(ULONG major, ULONG minor);

// Waits until every program started by WinStartApp has ended and its WM_APPTERMINATENOTIFY has
// been handled (dispatched, or dropped because its window is gone). Messages of the calling
// thread's queue are dispatched while it waits, so a host whose notify windows live on this
// thread can call it. With a limit, FALSE when the limit passed first.
bool waitForStartedPrograms(std::optional<std::chrono::milliseconds> limit = std::nullopt);
// Whether a program started by WinStartApp runs still, or its WM_APPTERMINATENOTIFY waits to be
// handled. Dispatches nothing.
bool startedProgramsRunning();

// Called each time a message arrives in the calling thread's queue (posted, or sent from another
// thread), on the thread that sends it and with no lock of the platform held, so that a host whose
// thread waits in an event loop of its own knows when to come back and dispatch (WinPeekMsg). It
// must only wake that loop, never handle the message itself. nullptr: nobody is called. FALSE
// when the calling thread has no message queue.
bool setQueueWaker(std::function<void()> wake);

// A pointer's picture, to paint it: top row first, hot spot from the left and the bottom edge.
struct PointerImage : Picture {
  int hotspotX = 0;
  int hotspotY = 0;
};
// Nothing when hptr is not a live pointer (never built, or destroyed).
std::optional<PointerImage> queryPointerImage(HPOINTER hptr);

}  // namespace tessaly::pm
