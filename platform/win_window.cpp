// Anchor blocks, message queues, window classes and windows.
#include "platform/pm_user.h"
#include "platform/win_calls.h"
#include "platform/win_internal.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>

namespace tessaly::pm::internal {
namespace {

struct WindowClass {
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG cbWindowData = 0;
};

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::map<std::string, WindowClass> classes;
  std::atomic<LHANDLE> nextHandle{0x10000};
};

State& state() {
  static State* s = new State;  // never destroyed: watcher threads may post while the process ends
  return *s;
}

thread_local HAB t_hab = NULLHANDLE;
thread_local std::shared_ptr<Queue> t_queue;

const auto kStart = std::chrono::steady_clock::now();

ULONG now() {
  return static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - kStart)
                                .count());
}

MRESULT controlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool matches(const QMSG& m, HWND hwndFilter, ULONG first, ULONG last) {
  if (hwndFilter != NULLHANDLE && m.hwnd != hwndFilter) return false;
  if (first == 0 && last == 0) return true;
  return m.msg >= first && m.msg <= last;
}

// Drops the posted messages of a window that is going away; lock held.
void purgeMessages(Queue& queue, HWND hwnd) {
  for (auto it = queue.posted.begin(); it != queue.posted.end();) {
    if (it->hwnd == hwnd) {
      if (it->msg == WM_APPTERMINATENOTIFY) appNoticeDone(reinterpret_cast<LHANDLE>(it->mp1));
      it = queue.posted.erase(it);
    } else {
      ++it;
    }
  }
}

// Handles one message sent from another thread, if one waits; lock held on entry and exit.
bool handleOneSent(std::unique_lock<std::mutex>& held, Queue& queue) {
  if (queue.sent.empty()) return false;
  std::shared_ptr<SentMessage> sent = queue.sent.front();
  queue.sent.pop_front();
  Window* w = findWindow(sent->hwnd);
  PFNWP proc = w != nullptr ? w->proc : nullptr;
  held.unlock();
  MRESULT result = proc != nullptr ? proc(sent->hwnd, sent->msg, sent->mp1, sent->mp2) : nullptr;
  held.lock();
  sent->result = result;
  sent->done = true;
  notifyAll();
  return true;
}

// Takes the next matching posted message; lock held. Sent messages are handled first.
bool takeMessage(std::unique_lock<std::mutex>& held, Queue& queue, PQMSG pqmsg, HWND hwndFilter,
                 ULONG first, ULONG last, bool remove) {
  while (handleOneSent(held, queue)) {
  }
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!matches(*it, hwndFilter, first, last)) continue;
    *pqmsg = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  return false;
}

void destroyTree(HWND hwnd);

}  // namespace

std::mutex& lock() { return state().mutex; }

void notifyAll() { state().changed.notify_all(); }

void waitForChange(std::unique_lock<std::mutex>& held,
                   std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (deadline) {
    state().changed.wait_until(held, *deadline);
  } else {
    state().changed.wait(held);
  }
}

Window* findWindow(HWND hwnd) {
  auto it = state().windows.find(hwnd);
  return it == state().windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Queue> currentQueue() { return t_queue; }

LHANDLE newHandle() { return state().nextHandle.fetch_add(0x10); }

HWND createWindowRecord(HWND parent, const std::string& className, PFNWP proc,
                        const std::string& text, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
                        HWND owner, ULONG id) {
  std::lock_guard<std::mutex> held(lock());
  if (!t_queue) return NULLHANDLE;
  auto cls = state().classes.find(className);
  bool preregistered =
      className == "#1" || className == "#3" || className == "#5" || className == "#6";
  if (cls == state().classes.end() && !preregistered) return NULLHANDLE;
  if (parent != HWND_DESKTOP && parent != HWND_OBJECT && findWindow(parent) == nullptr)
    return NULLHANDLE;
  auto w = std::make_unique<Window>();
  w->hwnd = newHandle();
  w->className = className;
  w->proc =
      proc != nullptr ? proc : (cls != state().classes.end() ? cls->second.proc : controlProc);
  w->parent = parent;
  w->owner = owner;
  w->id = id;
  w->style = style;
  w->x = x, w->y = y, w->cx = cx, w->cy = cy;
  w->text = text;
  if (cls != state().classes.end()) w->words.assign(cls->second.cbWindowData, 0);
  w->queue = t_queue;
  HWND hwnd = w->hwnd;
  if (Window* p = findWindow(parent)) p->children.push_back(hwnd);
  state().windows.emplace(hwnd, std::move(w));
  return hwnd;
}

void dispatchPending() {
  QMSG qmsg{};
  while (WinPeekMsg(t_hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(t_hab, &qmsg);
}

namespace {

void destroyTree(HWND hwnd) {
  std::vector<HWND> children;
  PFNWP proc = nullptr;
  {
    std::lock_guard<std::mutex> held(lock());
    Window* w = findWindow(hwnd);
    if (w == nullptr) return;
    w->destroying = true;
    proc = w->proc;
  }
  proc(hwnd, WM_DESTROY, nullptr, nullptr);
  {
    std::lock_guard<std::mutex> held(lock());
    if (Window* w = findWindow(hwnd)) children = w->children;
  }
  for (HWND child : children) destroyTree(child);
  HPOINTER pointer = NULLHANDLE;
  {
    std::lock_guard<std::mutex> held(lock());
    auto it = state().windows.find(hwnd);
    if (it == state().windows.end()) return;
    std::unique_ptr<Window> w = std::move(it->second);
    state().windows.erase(it);
    if (Window* p = findWindow(w->parent)) std::erase(p->children, hwnd);
    purgeMessages(*w->queue, hwnd);
    pointer = w->pointer;
    notifyAll();
  }
  if (pointer != NULLHANDLE) WinDestroyPointer(pointer);
}

}  // namespace
}  // namespace tessaly::pm::internal

namespace tessaly::pm {

bool setQueueWaker(std::function<void()> wake) {
  std::lock_guard<std::mutex> held(internal::lock());
  if (!internal::t_queue) return false;
  internal::t_queue->waker = std::move(wake);
  return true;
}

}  // namespace tessaly::pm

using namespace tessaly::pm::internal;

extern "C" {

HAB APIENTRY WinInitialize(ULONG) {
  if (t_hab == NULLHANDLE) t_hab = newHandle();
  return t_hab;
}

BOOL APIENTRY WinTerminate(HAB hab) {
  if (hab == NULLHANDLE || hab != t_hab) return FALSE;
  t_hab = NULLHANDLE;
  return TRUE;
}

HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG) {
  std::lock_guard<std::mutex> held(lock());
  if (t_queue) return NULLHANDLE;
  t_queue = std::make_shared<Queue>();
  t_queue->hmq = newHandle();
  t_queue->hab = hab;
  t_queue->thread = std::this_thread::get_id();
  return t_queue->hmq;
}

BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq) {
  std::vector<HWND> mine;
  {
    std::lock_guard<std::mutex> held(lock());
    if (!t_queue || t_queue->hmq != hmq) return FALSE;
    for (auto& [hwnd, w] : state().windows) {
      if (w->queue == t_queue && findWindow(w->parent) == nullptr) mine.push_back(hwnd);
    }
  }
  for (HWND hwnd : mine) destroyTree(hwnd);
  std::lock_guard<std::mutex> held(lock());
  for (const QMSG& m : t_queue->posted) {
    if (m.msg == WM_APPTERMINATENOTIFY) appNoticeDone(reinterpret_cast<LHANDLE>(m.mp1));
  }
  t_queue->posted.clear();
  for (auto& sent : t_queue->sent) sent->done = true;  // their windows are gone: answer 0
  t_queue->sent.clear();
  t_queue->alive = false;
  t_queue.reset();
  notifyAll();
  return TRUE;
}

BOOL APIENTRY WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
  if (pqmsg == nullptr) return FALSE;
  std::unique_lock<std::mutex> held(lock());
  std::shared_ptr<Queue> queue = t_queue;
  if (!queue) return FALSE;
  while (!takeMessage(held, *queue, pqmsg, hwndFilter, first, last, true))
    waitForChange(held, std::nullopt);
  return pqmsg->msg != WM_QUIT;
}

BOOL APIENTRY WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
  if (pqmsg == nullptr) return FALSE;
  std::unique_lock<std::mutex> held(lock());
  std::shared_ptr<Queue> queue = t_queue;
  if (!queue) return FALSE;
  return takeMessage(held, *queue, pqmsg, hwndFilter, first, last, (fl & PM_REMOVE) != 0) ? TRUE
                                                                                          : FALSE;
}

MRESULT APIENTRY WinDispatchMsg(HAB, PQMSG pqmsg) {
  if (pqmsg == nullptr) return nullptr;
  PFNWP proc = nullptr;
  {
    std::lock_guard<std::mutex> held(lock());
    Window* w = findWindow(pqmsg->hwnd);
    if (w != nullptr && !w->destroying) proc = w->proc;
    if (proc == nullptr && pqmsg->msg == WM_APPTERMINATENOTIFY) {
      appNoticeDone(reinterpret_cast<LHANDLE>(pqmsg->mp1));
      notifyAll();
    }
  }
  if (proc == nullptr) return nullptr;
  MRESULT result = proc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
  if (pqmsg->msg == WM_APPTERMINATENOTIFY) {
    std::lock_guard<std::mutex> held(lock());
    appNoticeDone(reinterpret_cast<LHANDLE>(pqmsg->mp1));
    notifyAll();
  }
  return result;
}

BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> held(lock());
    std::shared_ptr<Queue> queue;
    if (hwnd == NULLHANDLE) {
      queue = t_queue;
    } else if (Window* w = findWindow(hwnd); w != nullptr && !w->destroying) {
      queue = w->queue;
    }
    if (!queue || !queue->alive) return FALSE;
    queue->posted.push_back(QMSG{hwnd, msg, mp1, mp2, now(), {0, 0}, 0});
    wake = queue->waker;
    notifyAll();
  }
  if (wake) wake();
  return TRUE;
}

MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::unique_lock<std::mutex> held(lock());
  Window* w = findWindow(hwnd);
  if (w == nullptr) return nullptr;
  if (w->queue == t_queue) {
    PFNWP proc = w->proc;
    held.unlock();
    return proc(hwnd, msg, mp1, mp2);
  }
  std::shared_ptr<Queue> target = w->queue;
  if (!target->alive) return nullptr;
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd, sent->msg = msg, sent->mp1 = mp1, sent->mp2 = mp2;
  target->sent.push_back(sent);
  notifyAll();
  if (std::function<void()> wake = target->waker) {
    held.unlock();
    wake();
    held.lock();
  }
  std::shared_ptr<Queue> own = t_queue;
  while (!sent->done) {
    // Answer what others send to this thread meanwhile, so that two threads sending to each
    // other do not wait for ever.
    if (own && handleOneSent(held, *own)) continue;
    if (!target->alive) break;
    waitForChange(held, std::nullopt);
  }
  return sent->result;
}

BOOL APIENTRY WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                               ULONG cbWindowData) {
  if (pszClassName == nullptr || *pszClassName == '\0' || *pszClassName == '#' ||
      pfnWndProc == nullptr) {
    return FALSE;
  }
  std::lock_guard<std::mutex> held(lock());
  state().classes[pszClassName] = WindowClass{pfnWndProc, flStyle, cbWindowData};
  return TRUE;
}

HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                              LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind,
                              ULONG id, PVOID pCtlData, PVOID pPresParams) {
  if (pszClass == nullptr) return NULLHANDLE;
  HWND hwnd = createWindowRecord(hwndParent, pszClass, nullptr, pszName != nullptr ? pszName : "",
                                 flStyle, x, y, cx, cy, hwndOwner, id);
  if (hwnd == NULLHANDLE) return NULLHANDLE;
  CREATESTRUCT cs{pPresParams, pCtlData, id,      hwndInsertBehind, hwndOwner, cy,        cx,
                  y,           x,        flStyle, pszName,          pszClass,  hwndParent};
  if (LONGFROMMR(WinSendMsg(hwnd, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs))) != 0) {
    destroyTree(hwnd);
    return NULLHANDLE;
  }
  return hwnd;
}

BOOL APIENTRY WinDestroyWindow(HWND hwnd) {
  {
    std::lock_guard<std::mutex> held(lock());
    Window* w = findWindow(hwnd);
    if (w == nullptr || w->destroying || w->queue != t_queue) return FALSE;
  }
  destroyTree(hwnd);
  return TRUE;
}

MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM) {
  // Closing a window ends its thread's message loop unless the window handles WM_CLOSE itself.
  if (msg == WM_CLOSE) WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
  return nullptr;
}

HAB APIENTRY WinQueryAnchorBlock(HWND hwnd) {
  std::lock_guard<std::mutex> held(lock());
  Window* w = findWindow(hwnd);
  return w != nullptr ? w->queue->hab : NULLHANDLE;
}

HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id) {
  std::lock_guard<std::mutex> held(lock());
  Window* parent = findWindow(hwndParent);
  if (parent == nullptr) return NULLHANDLE;
  for (HWND child : parent->children) {
    Window* c = findWindow(child);
    if (c != nullptr && c->id == id) return child;
  }
  return NULLHANDLE;
}

BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
  std::lock_guard<std::mutex> held(lock());
  Window* w = findWindow(hwnd);
  if (w == nullptr) return FALSE;
  if (index == QWL_USER) {
    w->user = p;
    return TRUE;
  }
  if (index < 0 || static_cast<std::size_t>(index) + sizeof p > w->words.size()) return FALSE;
  std::memcpy(w->words.data() + index, &p, sizeof p);
  return TRUE;
}

PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index) {
  std::lock_guard<std::mutex> held(lock());
  Window* w = findWindow(hwnd);
  if (w == nullptr) return nullptr;
  if (index == QWL_USER) return w->user;
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(PVOID) > w->words.size())
    return nullptr;
  PVOID p = nullptr;
  std::memcpy(&p, w->words.data() + index, sizeof p);
  return p;
}

BOOL APIENTRY WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
  {
    std::lock_guard<std::mutex> held(lock());
    if (hwnd != HWND_DESKTOP && findWindow(hwnd) == nullptr) return FALSE;
  }
  if (tessaly::pm::User* user = tessaly::pm::currentUser()) {
    std::optional<RECTL> rect;
    if (prcl != nullptr) rect = *prcl;
    user->repaint(hwnd, rect, fIncludeChildren != FALSE);
  }
  return TRUE;
}

}  // extern "C"
