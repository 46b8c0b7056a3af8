// Mutex semaphores: process-private, recursive for their owner.
#include "platform/dos_calls.h"
#include "platform/win_internal.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Mutex {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;  // default: nobody
  ULONG count = 0;
};

struct Semaphores {
  std::mutex mutex;
  std::map<HMTX, std::shared_ptr<Mutex>> table;
};

Semaphores& semaphores() {
  static auto* s = new Semaphores;
  return *s;
}

std::shared_ptr<Mutex> find(HMTX hmtx) {
  std::lock_guard<std::mutex> held(semaphores().mutex);
  auto it = semaphores().table.find(hmtx);
  return it == semaphores().table.end() ? nullptr : it->second;
}

// The most nested requests an owner may make.
constexpr ULONG kMaxRequests = 0xFFFF;

}  // namespace

extern "C" {

APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState) {
  if (phmtx == nullptr || pszName != nullptr || flAttr != 0) return ERROR_INVALID_PARAMETER;
  auto sem = std::make_shared<Mutex>();
  if (fState) {
    sem->owner = std::this_thread::get_id();
    sem->count = 1;
  }
  HMTX hmtx = tessaly::pm::internal::newHandle();
  std::lock_guard<std::mutex> held(semaphores().mutex);
  semaphores().table.emplace(hmtx, std::move(sem));
  *phmtx = hmtx;
  return NO_ERROR;
}

APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
  std::shared_ptr<Mutex> sem = find(hmtx);
  if (!sem) return ERROR_INVALID_HANDLE;
  std::unique_lock<std::mutex> held(sem->mutex);
  std::thread::id self = std::this_thread::get_id();
  if (sem->owner == self) {
    if (sem->count == kMaxRequests) return ERROR_TOO_MANY_SEM_REQUESTS;
    ++sem->count;
    return NO_ERROR;
  }
  auto free = [&] { return sem->owner == std::thread::id{}; };
  if (ulTimeout == SEM_INDEFINITE_WAIT) {
    sem->released.wait(held, free);
  } else if (!sem->released.wait_for(held, std::chrono::milliseconds(ulTimeout), free)) {
    return ERROR_TIMEOUT;
  }
  sem->owner = self;
  sem->count = 1;
  return NO_ERROR;
}

APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx) {
  std::shared_ptr<Mutex> sem = find(hmtx);
  if (!sem) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> held(sem->mutex);
  if (sem->owner != std::this_thread::get_id()) return ERROR_NOT_OWNER;
  if (--sem->count == 0) {
    sem->owner = std::thread::id{};
    sem->released.notify_one();
  }
  return NO_ERROR;
}

}  // extern "C"
