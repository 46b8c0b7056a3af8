// Shared state of the window manager's source files: the window table, the per-thread message
// queues and the hooks between windows, dialogs, pointers and started programs. Not for callers
// outside platform/.
#pragma once

#include "platform/os2def.h"
#include "platform/pm_resource.h"
#include "platform/win_calls.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::pm::internal {

// A message sent to a window of another thread, waiting there to be handled.
struct SentMessage {
  HWND hwnd = NULLHANDLE;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  MRESULT result = nullptr;
  bool done = false;
};

struct Queue {
  HMQ hmq = NULLHANDLE;
  HAB hab = NULLHANDLE;
  std::thread::id thread;
  bool alive = true;
  std::deque<QMSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::function<void()> waker;  // called after a message arrives (setQueueWaker)
};

// What a dialog frame keeps besides an ordinary window.
struct DialogState {
  PFNWP dlgProc = nullptr;
  HMODULE hmod = NULLHANDLE;
  ULONG id = 0;
  ULONG frameFlags = 0;
  std::string font;
  bool modal = false;
  bool dismissed = false;
  ULONG result = 0;
  HWND focus = NULLHANDLE;
};

struct Window {
  HWND hwnd = NULLHANDLE;
  std::string className;
  PFNWP proc = nullptr;
  HWND parent = NULLHANDLE;
  HWND owner = NULLHANDLE;
  ULONG id = 0;
  ULONG style = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
  std::vector<BYTE> words;  // the class's window words
  PVOID user = nullptr;     // QWL_USER
  std::shared_ptr<Queue> queue;
  std::vector<HWND> children;  // in creation order
  bool destroying = false;
  // Controls.
  std::string font;
  ULONG textLimit = 0;
  HPOINTER pointer = NULLHANDLE;  // static icons own theirs
  // Dialog frames.
  std::unique_ptr<DialogState> dialog;
};

// Guards every table of the window manager and the queues; window procedures are always called
// with it released.
std::mutex& lock();
// Wakes every thread that waits for a message, a sent message's answer or a program's end.
void notifyAll();
// Waits (lock held by `held`) until something changed or the deadline passed.
void waitForChange(std::unique_lock<std::mutex>& held,
                   std::optional<std::chrono::steady_clock::time_point> deadline);

// With lock() held.
Window* findWindow(HWND hwnd);
std::shared_ptr<Queue> currentQueue();
LHANDLE newHandle();

// Creates a window of a registered (or preregistered) class on the calling thread without
// sending WM_CREATE; NULLHANDLE when the thread has no queue or the class is unknown. The
// procedure, when given, replaces the class's. Lock not held.
HWND createWindowRecord(HWND parent, const std::string& className, PFNWP proc,
                        const std::string& text, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                        HWND owner, ULONG id);

// Handles every message waiting for the calling thread (sent ones first), without waiting.
void dispatchPending();

// The pointer builder (win_pointer.cpp) and resources of a loaded module (dos_module.cpp).
HPOINTER buildPointer(const void* bytes, ULONG count);
std::optional<std::vector<BYTE>> moduleResource(HMODULE hmod, ULONG type, ULONG id);

// The environment a started program gets ("NAME=value" entries): the process's, with what the
// host set through setEnvironmentValue (dos_system.cpp).
std::vector<std::string> programEnvironment();

// Started programs (win_startapp.cpp): the notice of program `happ` was handled or dropped.
// Called with lock() held.
void appNoticeDone(LHANDLE happ);

}  // namespace tessaly::pm::internal
