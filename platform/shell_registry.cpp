// The registry of live objects: how the shell finds an object again by its handle, its object
// id or its container record, and where each object is (which folder, or none). What an object
// is (title, style, views ...) is in its classes' instance data, not here.
#include "platform/shell_object.h"
#include "platform/wpfolder.h"
#include "platform/wpshadow.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace tessaly::shell {

namespace {

// The container record of an object: the object in the word just in front of the record.
struct ContainerRecord {
  WPObject* object;
  std::uintptr_t record[4];
};

// What the registry keeps for one object.
struct Entry {
  HOBJECT handle = 0;
  std::string objectId;
  WPObject* folder = nullptr;
  std::unique_ptr<ContainerRecord> record;
};

struct Registry {
  std::recursive_mutex mutex;
  std::unordered_map<WPObject*, Entry> entries;
  std::map<HOBJECT, WPObject*> byHandle;
  std::map<std::string, WPObject*> byId;
  std::set<std::uintptr_t> liveRecords;
  std::set<HOBJECT> shadows;     // so that freeing an object need not look at every other one
  std::vector<WPObject*> roots;  // objects in no folder, in the order they were made
  HOBJECT nextHandle = 1;
};

Registry& reg() {
  static Registry r;
  return r;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// The entry of a registered object, or null (under the lock).
Entry* entryOf(WPObject* obj) {
  auto it = reg().entries.find(obj);
  return it == reg().entries.end() ? nullptr : &it->second;
}

}  // namespace

void registerObject(WPObject* obj, HOBJECT handle) {
  Lock lock(reg().mutex);
  Entry& e = reg().entries[obj];
  e.handle = handle ? handle : reg().nextHandle;
  e.objectId.clear();
  e.folder = nullptr;
  reg().nextHandle = std::max(reg().nextHandle, e.handle + 1);
  reg().byHandle[e.handle] = obj;
  e.record.reset(new ContainerRecord{obj, {0, 0, 0, 0}});
  reg().liveRecords.insert(reinterpret_cast<std::uintptr_t>(e.record->record));
  reg().roots.push_back(obj);
  if (_somIsA(obj, WPShadowClassData.classObject)) reg().shadows.insert(e.handle);
}

void unregisterObject(WPObject* obj) {
  Lock lock(reg().mutex);
  Entry* e = entryOf(obj);
  if (e) {
    reg().byHandle.erase(e->handle);
    reg().shadows.erase(e->handle);
    if (!e->objectId.empty()) reg().byId.erase(e->objectId);
    if (e->record) reg().liveRecords.erase(reinterpret_cast<std::uintptr_t>(e->record->record));
    reg().entries.erase(obj);
  }
  std::erase(reg().roots, obj);
}

bool setObjectId(WPObject* obj, const std::string& id) {
  Lock lock(reg().mutex);
  Entry* e = entryOf(obj);
  if (!e) return false;
  auto it = reg().byId.find(id);
  if (it != reg().byId.end() && it->second != obj) return false;
  if (!e->objectId.empty()) reg().byId.erase(e->objectId);
  e->objectId = id;
  reg().byId[id] = obj;
  return true;
}

void placeInFolder(WPObject* obj, WPObject* folder) {
  WPObject* left = nullptr;
  {
    Lock lock(reg().mutex);
    Entry* e = entryOf(obj);
    if (!e) return;
    left = e->folder;
    if (e->folder) {
      if (std::vector<WPObject*>* contents = contentsOf(e->folder)) std::erase(*contents, obj);
    } else {
      std::erase(reg().roots, obj);
    }
    std::vector<WPObject*>* contents = contentsOf(folder);
    e->folder = contents ? folder : nullptr;
    if (contents)
      contents->push_back(obj);
    else
      reg().roots.push_back(obj);
  }
  if (left) contentsChanged(left);
  if (folder && folder != left) contentsChanged(folder);
}

Registration registrationOf(WPObject* obj) {
  Lock lock(reg().mutex);
  Registration r;
  if (Entry* e = entryOf(obj)) {
    r.handle = e->handle;
    r.objectId = e->objectId;
    if (Entry* f = e->folder ? entryOf(e->folder) : nullptr) r.folder = f->handle;
  }
  return r;
}

WPObject* objectFromHandle(HOBJECT handle) {
  Lock lock(reg().mutex);
  auto it = reg().byHandle.find(handle);
  return it == reg().byHandle.end() ? nullptr : it->second;
}

HOBJECT handleOfObject(WPObject* obj) {
  Lock lock(reg().mutex);
  Entry* e = entryOf(obj);
  return e ? e->handle : 0;
}

std::vector<HOBJECT> handlesOf(const std::vector<WPObject*>& objects) {
  std::vector<HOBJECT> handles;
  for (WPObject* obj : objects) handles.push_back(handleOfObject(obj));
  return handles;
}

WPObject* objectFromId(const std::string& objectId) {
  Lock lock(reg().mutex);
  auto it = reg().byId.find(objectId);
  return it == reg().byId.end() ? nullptr : it->second;
}

WPObject* folderOf(WPObject* obj) {
  Lock lock(reg().mutex);
  Entry* e = entryOf(obj);
  return e ? e->folder : nullptr;
}

bool orderFolder(WPObject* folder, const std::vector<WPObject*>& order) {
  {
    Lock lock(reg().mutex);
    std::vector<WPObject*>* contents = contentsOf(folder);
    if (!contents ||
        !std::is_permutation(contents->begin(), contents->end(), order.begin(), order.end())) {
      return false;
    }
    if (*contents == order) return true;
    *contents = order;
  }
  contentsChanged(folder);
  return true;
}

std::vector<WPObject*> folderContents(WPObject* folder) {
  Lock lock(reg().mutex);
  std::vector<WPObject*>* contents = contentsOf(folder);
  return contents ? *contents : std::vector<WPObject*>{};
}

WPObject* folderContent(WPObject* folder, WPObject* from, ULONG option) {
  Lock lock(reg().mutex);
  const std::vector<WPObject*>* held = contentsOf(folder);
  if (!held || held->empty()) return nullptr;
  const std::vector<WPObject*>& contents = *held;
  switch (option) {
    case QC_FIRST: return contents.front();
    case QC_LAST: return contents.back();
    case QC_NEXT: {
      auto at = std::find(contents.begin(), contents.end(), from);
      return at == contents.end() || at + 1 == contents.end() ? nullptr : *(at + 1);
    }
    default: return nullptr;
  }
}

std::vector<HOBJECT> shadowsOf(HOBJECT handle) {
  Lock lock(reg().mutex);
  std::vector<HOBJECT> found;
  for (HOBJECT shadow : reg().shadows) {
    auto it = reg().byHandle.find(shadow);
    if (it == reg().byHandle.end()) continue;
    const HOBJECT* link = shadowLinkOf(it->second);
    if (link && *link == handle) found.push_back(shadow);
  }
  return found;
}

std::vector<WPObject*> allObjects() {
  Lock lock(reg().mutex);
  std::vector<WPObject*> all;
  for (const auto& [handle, obj] : reg().byHandle) all.push_back(obj);
  return all;
}

std::vector<WPObject*> rootObjects() {
  Lock lock(reg().mutex);
  return reg().roots;
}

std::vector<WPObject*> objectsFoldersFirst() {
  Lock lock(reg().mutex);
  std::vector<WPObject*> order;
  std::vector<WPObject*> pending(reg().roots.rbegin(), reg().roots.rend());
  while (!pending.empty()) {
    WPObject* obj = pending.back();
    pending.pop_back();
    order.push_back(obj);
    if (const std::vector<WPObject*>* contents = contentsOf(obj))
      pending.insert(pending.end(), contents->rbegin(), contents->rend());
  }
  return order;
}

void restartHandles() {
  Lock lock(reg().mutex);
  reg().nextHandle = 1;
}

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" {

std::uintptr_t wpRecordOfObject(WPObject* obj) {
  Lock lock(reg().mutex);
  Entry* e = entryOf(obj);
  return e && e->record ? reinterpret_cast<std::uintptr_t>(e->record->record) : 0;
}

WPObject* wpObjectFromRecord(std::uintptr_t ulItemID) {
  Lock lock(reg().mutex);
  if (!reg().liveRecords.count(ulItemID)) return nullptr;
  WPObject* obj = nullptr;
  std::memcpy(&obj, reinterpret_cast<const char*>(ulItemID) - sizeof(WPObject*), sizeof obj);
  return obj;
}

}  // extern "C"
