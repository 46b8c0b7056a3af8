#include "platform/som.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct somIdRecord {
  std::string name;
};

struct somMethodEntry {
  somId name;
  std::size_t slot;
  SOMClass* introducer;
};

struct somDataRecord {
  std::size_t offset;
};

struct somMethodTab {
  SOMClass* classObject = nullptr;
  std::vector<somMethodPtr> bodies;      // indexed by slot
  std::vector<somMethodEntry*> entries;  // indexed by slot
  std::unordered_map<somId, std::size_t> slotOf;
};

namespace {

// Everything the object model knows of one class; a class object's SOMClass data holds a pointer to
// it.
struct ClassInfo {
  std::string name;
  SOMClass* self = nullptr;
  SOMClass* parent = nullptr;
  std::size_t ownSize = 0;
  std::size_t totalSize = sizeof(SOMObject);  // whole object
  int maxStaticMethods = 0;
  int addedMethods = 0;
  integer4 major = 0;
  integer4 minor = 0;
  bool initialised = false;
  bool ready = false;
  somMethodTab mtab;
  somMethodTabList parentList{nullptr, nullptr};
  somDataRecord data{0};
  void* classData = nullptr;
};

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t alignUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

std::recursive_mutex& modelLock() {
  static std::recursive_mutex m;
  return m;
}

std::map<std::string, std::unique_ptr<somIdRecord>>& idTable() {
  static std::map<std::string, std::unique_ptr<somIdRecord>> t;
  return t;
}

std::vector<std::unique_ptr<ClassInfo>>& allClasses() {
  static std::vector<std::unique_ptr<ClassInfo>> v;
  return v;
}
std::vector<std::unique_ptr<somMethodEntry>>& allEntries() {
  static std::vector<std::unique_ptr<somMethodEntry>> v;
  return v;
}

// The ready classes, by name, as the class manager keeps them.
std::unordered_map<somId, SOMClass*>& registry() {
  static std::unordered_map<somId, SOMClass*> r;
  return r;
}

int defaultOutChar(char c) { return std::fputc(static_cast<unsigned char>(c), stdout) != EOF; }

void defaultError(int code, const char* fileName, int lineNum) {
  somPrintf("SOM error %d in %s, line %d\n", code, fileName ? fileName : "?", lineNum);
}

// Where a class object keeps the pointer to its ClassInfo: the SOMClass part of its data, which
// lies right after the object's method table word (SOMObject has no data of its own).
constexpr std::size_t kClassInfoOffset = alignUp(sizeof(SOMObject));

ClassInfo* infoOf(SOMClass* cls) {
  if (!cls) return nullptr;
  ClassInfo* info = nullptr;
  std::memcpy(&info, reinterpret_cast<char*>(cls) + kClassInfoOffset, sizeof info);
  return info;
}

void setInfo(SOMClass* cls, ClassInfo* info) {
  std::memcpy(reinterpret_cast<char*>(cls) + kClassInfoOffset, &info, sizeof info);
}

ClassInfo* infoOrError(SOMClass* cls, int line) {
  ClassInfo* info = infoOf(cls);
  if (!info) SOMError(SOMERROR_BadClassUse, "som", line);
  return info;
}

SOMClass* classOfObject(SOMObject* obj) {
  return obj && obj->mtab ? obj->mtab->classObject : nullptr;
}

// Raw memory of an object of the given total size, cleared, with its method table in place.
SOMObject* allocateObject(std::size_t size, somMethodTab* mtab) {
  void* mem = std::calloc(1, size);
  if (!mem) return nullptr;
  auto* obj = static_cast<SOMObject*>(mem);
  obj->mtab = mtab;
  return obj;
}

// A class object made by hand, for the roots that exist before any metaclass can make them.
SOMClass* makeRootClassObject(const char* name, SOMClass* parent, std::size_t ownSize) {
  auto info = std::make_unique<ClassInfo>();
  info->name = name;
  info->parent = parent;
  info->ownSize = ownSize;
  // Room for the class object's own SOMClass data (the ClassInfo pointer).
  auto* cls =
      static_cast<SOMClass*>(allocateObject(kClassInfoOffset + sizeof(ClassInfo*), nullptr));
  info->self = cls;
  setInfo(cls, info.get());
  allClasses().push_back(std::move(info));
  return cls;
}

void SOMObject_somInit(SOMObject*) {}
void SOMObject_somUninit(SOMObject*) {}

}  // namespace

extern "C" {
SOMObjectClassDataStructure SOMObjectClassData;
SOMClassClassDataStructure SOMClassClassData;
SOMClassMgrClassDataStructure SOMClassMgrClassData;
SOMClassMgr* SOMClassMgrObject;
somTP_SOMOutCharRoutine* SOMOutCharRoutine = defaultOutChar;
somTP_SOMError* SOMError = defaultError;
}

int somVprintf(const char* fmt, std::va_list args) {
  std::va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) return n;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, args);
  text.resize(static_cast<std::size_t>(n));
  somTP_SOMOutCharRoutine* out = SOMOutCharRoutine ? SOMOutCharRoutine : defaultOutChar;
  for (char c : text) out(c);
  return n;
}

int somPrintf(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  int n = somVprintf(fmt, args);
  va_end(args);
  return n;
}

somId somIdFromString(const char* name) {
  if (!name) return nullptr;
  std::lock_guard lock(modelLock());
  auto& table = idTable();
  auto it = table.find(name);
  if (it != table.end()) return it->second.get();
  auto rec = std::make_unique<somIdRecord>();
  rec->name = name;
  somId id = rec.get();
  table.emplace(name, std::move(rec));
  return id;
}

SOMClassMgr* somEnvironmentNew() {
  std::lock_guard lock(modelLock());
  if (SOMClassMgrObject) return SOMClassMgrObject;

  // SOMObject (no data), SOMClass (the ClassInfo pointer; its own metaclass), SOMClassMgr (no
  // data).
  SOMClass* objectClass = makeRootClassObject("SOMObject", nullptr, 0);
  SOMClass* classClass = makeRootClassObject("SOMClass", objectClass, sizeof(ClassInfo*));
  SOMClass* mgrClass = makeRootClassObject("SOMClassMgr", objectClass, 0);

  ClassInfo* objInfo = infoOf(objectClass);
  objInfo->totalSize = sizeof(SOMObject);
  objInfo->major = 1;
  objInfo->minor = 1;
  objInfo->mtab.classObject = objectClass;
  auto addRoot = [&](const char* name, somMethodPtr body) {
    auto entry = std::make_unique<somMethodEntry>();
    entry->name = somIdFromString(name);
    entry->slot = objInfo->mtab.bodies.size();
    entry->introducer = objectClass;
    objInfo->mtab.bodies.push_back(body);
    objInfo->mtab.entries.push_back(entry.get());
    objInfo->mtab.slotOf[entry->name] = entry->slot;
    somMToken token = entry.get();
    allEntries().push_back(std::move(entry));
    return token;
  };
  SOMObjectClassData.somInit =
      addRoot("somInit", reinterpret_cast<somMethodPtr>(SOMObject_somInit));
  SOMObjectClassData.somUninit =
      addRoot("somUninit", reinterpret_cast<somMethodPtr>(SOMObject_somUninit));

  for (SOMClass* cls : {classClass, mgrClass}) {
    ClassInfo* info = infoOf(cls);
    info->major = 1;
    info->minor = 1;
    info->mtab = objInfo->mtab;
    info->mtab.classObject = cls;
    info->data.offset = alignUp(objInfo->totalSize);
    info->totalSize = info->data.offset + info->ownSize;
    info->parentList.mtab = &objInfo->mtab;
  }
  // Every root class object is an instance of SOMClass.
  for (SOMClass* cls : {objectClass, classClass, mgrClass}) {
    cls->mtab = &infoOf(classClass)->mtab;
    ClassInfo* info = infoOf(cls);
    info->initialised = info->ready = true;
    registry()[somIdFromString(info->name.c_str())] = cls;
  }
  SOMObjectClassData.classObject = objectClass;
  SOMClassClassData.classObject = classClass;
  SOMClassMgrClassData.classObject = mgrClass;
  SOMClassMgrObject = static_cast<SOMClassMgr*>(_somNew(mgrClass));
  return SOMClassMgrObject;
}

void somConstructClass(somTP_somClassInitRoutine* initRoutine, SOMClass* parentClass,
                       SOMClass* metaClass, SOMClass** classObjectPlace) {
  std::lock_guard lock(modelLock());
  if (!initRoutine || !classObjectPlace) {
    SOMError(SOMERROR_BadClassUse, "som", __LINE__);
    return;
  }
  if (*classObjectPlace) return;
  initRoutine(parentClass, metaClass);
  if (!*classObjectPlace || !infoOf(*classObjectPlace) || !infoOf(*classObjectPlace)->ready)
    SOMError(SOMERROR_ClassNotReady, "som", __LINE__);
}

SOMObject* _somNew(SOMClass* cls) {
  std::lock_guard lock(modelLock());
  ClassInfo* info = infoOrError(cls, __LINE__);
  if (!info) return nullptr;
  if (!info->ready) {
    SOMError(SOMERROR_ClassNotReady, "som", __LINE__);
    return nullptr;
  }
  SOMObject* obj = allocateObject(info->totalSize, &info->mtab);
  if (!obj) return nullptr;
  if (_somDescendedFrom(cls, SOMClassClassData.classObject)) {
    // A new class object: it gets its ClassInfo now and is filled by _somInitClass.
    auto newInfo = std::make_unique<ClassInfo>();
    newInfo->self = static_cast<SOMClass*>(obj);
    setInfo(newInfo->self, newInfo.get());
    allClasses().push_back(std::move(newInfo));
  }
  _somInit(obj);
  return obj;
}

void _somInitClass(SOMClass* cls, const char* className, SOMClass* parentClass,
                   std::size_t instanceSize, int maxStaticMethods, integer4 majorVersion,
                   integer4 minorVersion) {
  std::lock_guard lock(modelLock());
  ClassInfo* info = infoOrError(cls, __LINE__);
  ClassInfo* parent = infoOf(parentClass);
  if (!info || !className) return;
  if (!parent || !parent->ready || info->initialised) {
    SOMError(!parent ? SOMERROR_NoParentClass : SOMERROR_BadClassUse, "som", __LINE__);
    return;
  }
  info->name = className;
  info->parent = parentClass;
  info->ownSize = instanceSize;
  info->maxStaticMethods = maxStaticMethods;
  info->major = majorVersion;
  info->minor = minorVersion;
  info->data.offset = alignUp(parent->totalSize);
  info->totalSize = info->data.offset + instanceSize;
  info->mtab = parent->mtab;  // inherited bodies; overrides replace them in this copy
  info->mtab.classObject = cls;
  info->parentList.mtab = &parent->mtab;
  info->initialised = true;
}

somDToken _somGetInstanceToken(SOMClass* cls) {
  ClassInfo* info = infoOrError(cls, __LINE__);
  return info ? &info->data : nullptr;
}

somMToken _somAddStaticMethod(SOMClass* cls, somId methodId, somId /*methodDescriptor*/,
                              somMethodPtr method, somMethodPtr /*redispatchStub*/,
                              somMethodPtr /*applyStub*/) {
  // The stubs serve calls through argument lists on the original platform; dispatch here calls the
  // body with its own signature, so they are accepted and not used.
  std::lock_guard lock(modelLock());
  ClassInfo* info = infoOrError(cls, __LINE__);
  if (!info || !methodId || !info->initialised || info->ready) {
    SOMError(SOMERROR_BadClassUse, "som", __LINE__);
    return nullptr;
  }
  if (info->addedMethods >= info->maxStaticMethods) {
    SOMError(SOMERROR_TooManyMethods, "som", __LINE__);
    return nullptr;
  }
  auto entry = std::make_unique<somMethodEntry>();
  entry->name = methodId;
  entry->slot = info->mtab.bodies.size();
  entry->introducer = cls;
  info->mtab.bodies.push_back(method);
  info->mtab.entries.push_back(entry.get());
  info->mtab.slotOf[methodId] = entry->slot;
  ++info->addedMethods;
  somMToken token = entry.get();
  allEntries().push_back(std::move(entry));
  return token;
}

boolean _somOverrideSMethod(SOMClass* cls, somId methodId, somMethodPtr method) {
  std::lock_guard lock(modelLock());
  ClassInfo* info = infoOrError(cls, __LINE__);
  if (!info || !info->initialised || info->ready) {
    SOMError(SOMERROR_BadClassUse, "som", __LINE__);
    return 0;
  }
  auto it = info->mtab.slotOf.find(methodId);
  if (it == info->mtab.slotOf.end()) {
    SOMError(SOMERROR_MethodNotFound, "som", __LINE__);
    return 0;
  }
  info->mtab.bodies[it->second] = method;
  return 1;
}

somMethodTabs _somGetPClsMtab(SOMClass* cls) {
  ClassInfo* info = infoOrError(cls, __LINE__);
  return info ? &info->parentList : nullptr;
}

void _somSetClassData(SOMClass* cls, void* classData) {
  if (ClassInfo* info = infoOrError(cls, __LINE__)) info->classData = classData;
}

void* _somGetClassData(SOMClass* cls) {
  ClassInfo* info = infoOf(cls);
  return info ? info->classData : nullptr;
}

void _somClassReady(SOMClass* cls) {
  std::lock_guard lock(modelLock());
  ClassInfo* info = infoOrError(cls, __LINE__);
  if (!info || !info->initialised) {
    SOMError(SOMERROR_ClassNotReady, "som", __LINE__);
    return;
  }
  info->ready = true;
  if (!SOMClassMgrObject) somEnvironmentNew();
  _somRegisterClass(SOMClassMgrObject, cls);
}

const char* _somGetName(SOMClass* cls) {
  ClassInfo* info = infoOf(cls);
  return info ? info->name.c_str() : nullptr;
}

SOMClass* _somGetParent(SOMClass* cls) {
  ClassInfo* info = infoOf(cls);
  return info ? info->parent : nullptr;
}

integer4 _somGetMajorVersion(SOMClass* cls) {
  ClassInfo* info = infoOf(cls);
  return info ? info->major : 0;
}

integer4 _somGetMinorVersion(SOMClass* cls) {
  ClassInfo* info = infoOf(cls);
  return info ? info->minor : 0;
}

std::size_t _somGetInstanceSize(SOMClass* cls) {
  ClassInfo* info = infoOf(cls);
  return info ? info->totalSize : 0;
}

boolean _somDescendedFrom(SOMClass* cls, SOMClass* ancestor) {
  if (!ancestor) return 0;
  for (SOMClass* c = cls; c; c = _somGetParent(c))
    if (c == ancestor) return 1;
  return 0;
}

boolean _somSupportsMethod(SOMClass* cls, somId methodId) {
  ClassInfo* info = infoOf(cls);
  return info && methodId && info->mtab.slotOf.count(methodId) ? 1 : 0;
}

SOMClass* _somGetClass(SOMObject* obj) { return classOfObject(obj); }

const char* _somGetClassName(SOMObject* obj) { return _somGetName(classOfObject(obj)); }

boolean _somIsA(SOMObject* obj, SOMClass* cls) {
  return _somDescendedFrom(classOfObject(obj), cls);
}

boolean _somRespondsTo(SOMObject* obj, somId methodId) {
  return _somSupportsMethod(classOfObject(obj), methodId);
}

void _somInit(SOMObject* obj) {
  if (auto fn =
          reinterpret_cast<somTD_SOMObject_somInit>(somResolve(obj, SOMObjectClassData.somInit)))
    fn(obj);
}

void _somUninit(SOMObject* obj) {
  if (auto fn = reinterpret_cast<somTD_SOMObject_somUninit>(
          somResolve(obj, SOMObjectClassData.somUninit)))
    fn(obj);
}

void _somFree(SOMObject* obj) {
  if (!obj) return;
  _somUninit(obj);
  std::free(obj);
}

SOMClass* _somFindClass(SOMClassMgr* /*mgr*/, somId classId, integer4 major, integer4 minor) {
  std::lock_guard lock(modelLock());
  auto it = registry().find(classId);
  if (it == registry().end()) return nullptr;
  ClassInfo* info = infoOf(it->second);
  if (major != 0 && info->major != major) return nullptr;
  if (minor != 0 && info->minor < minor) return nullptr;
  return it->second;
}

void _somRegisterClass(SOMClassMgr* /*mgr*/, SOMClass* cls) {
  std::lock_guard lock(modelLock());
  if (ClassInfo* info = infoOf(cls)) registry()[somIdFromString(info->name.c_str())] = cls;
}

somMethodPtr somResolve(SOMObject* obj, somMToken token) {
  if (!obj || !obj->mtab || !token) {
    SOMError(SOMERROR_MethodNotFound, "som", __LINE__);
    return nullptr;
  }
  somMethodTab* mtab = obj->mtab;
  if (token->slot >= mtab->entries.size() || mtab->entries[token->slot] != token) {
    SOMError(SOMERROR_MethodNotFound, "som", __LINE__);
    return nullptr;
  }
  return mtab->bodies[token->slot];
}

somMethodPtr somParentNumResolve(somMethodTabs parentMtabs, int parentNum, somMToken token) {
  somMethodTabList* list = parentMtabs;
  for (int i = 1; list && i < parentNum; ++i) list = list->next;
  if (!list || !list->mtab || !token || token->slot >= list->mtab->entries.size() ||
      list->mtab->entries[token->slot] != token) {
    SOMError(SOMERROR_MethodNotFound, "som", __LINE__);
    return nullptr;
  }
  return list->mtab->bodies[token->slot];
}

somMethodPtr somResolveById(SOMObject* obj, somId methodId) {
  if (!obj || !obj->mtab || !methodId) return nullptr;
  std::lock_guard lock(modelLock());
  auto it = obj->mtab->slotOf.find(methodId);
  return it == obj->mtab->slotOf.end() ? nullptr : obj->mtab->bodies[it->second];
}

somMethodPtr somResolveByName(SOMObject* obj, const char* methodName) {
  return somResolveById(obj, somIdFromString(methodName));
}

void* somDataResolve(SOMObject* obj, somDToken dataToken) {
  if (!obj || !dataToken) return nullptr;
  return reinterpret_cast<char*>(obj) + dataToken->offset;
}

namespace tessaly::som {

namespace {

// The class being initialised: somConstructClass hands its routine only the parent and the
// metaclass. Constructions run one at a time, and no initialisation constructs another class.
thread_local const ClassLayout* tBuilding = nullptr;

void initializeClass(SOMClass* parent, SOMClass* metaclass) {
  const ClassLayout& layout = *tBuilding;
  auto* cls = static_cast<SOMClass*>(_somNew(metaclass));
  _somInitClass(cls, layout.name, parent, layout.instanceSize,
                static_cast<int>(layout.methods.size()), kClassMajorVersion, kClassMinorVersion);
  if (layout.dataToken) *layout.dataToken = _somGetInstanceToken(cls);
  for (const NewMethod& m : layout.methods) {
    // Every method is dispatched through the object model's own tables: no redispatch or apply
    // stubs.
    somMToken token = _somAddStaticMethod(cls, somIdFromString(m.name), somIdFromString("----"),
                                          m.body, nullptr, nullptr);
    if (m.token) *m.token = token;
  }
  for (const Override& o : layout.overrides)
    _somOverrideSMethod(cls, somIdFromString(o.name), o.body);
  if (layout.parentMtab) *layout.parentMtab = _somGetPClsMtab(cls);
  _somSetClassData(cls, layout.classObject);
  _somClassReady(cls);
  *layout.classObject = cls;
}

}  // namespace

SOMClass* buildClass(const ClassLayout& layout, integer4 major, integer4 minor) {
  if (isBadVersionRequest(major, minor)) {
    somPrintf("%sNewClass: Error, bad version numbers.\n", layout.name);
    SOMError(SOMERROR_BadVersion, layout.unit, __LINE__);
  }
  if (*layout.classObject) return *layout.classObject;
  if (!SOMClassMgrObject) somEnvironmentNew();
  if (!SOMClassMgrObject) {
    SOMError(SOMERROR_NoClassManager, layout.unit, __LINE__);
    return nullptr;
  }

  const integer4 parentMajor = layout.parentNew ? kClassMajorVersion : 0;
  const integer4 parentMinor = layout.parentNew ? kClassMinorVersion : 0;
  if (layout.parentNew) layout.parentNew(parentMajor, parentMinor);
  SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString(layout.parentName),
                                   parentMajor, parentMinor);
  if (!parent) {
    SOMError(SOMERROR_NoParentClass, layout.unit, __LINE__);
    return nullptr;
  }
  SOMClass* metaclass = _somGetClass(parent);
  if (layout.metaNew) {
    layout.metaNew(0, 0);
    metaclass = _somFindClass(SOMClassMgrObject, somIdFromString(layout.metaName), 0, 0);
    if (!metaclass) {
      SOMError(SOMERROR_NoMetaClass, layout.unit, __LINE__);
      return nullptr;
    }
  }
  const ClassLayout* outer = tBuilding;
  tBuilding = &layout;
  somConstructClass(initializeClass, parent, metaclass, layout.classObject);
  tBuilding = outer;
  return *layout.classObject;
}

}  // namespace tessaly::som
