// The object model of the stand-in: classes are objects, every class object is an instance of its
// metaclass, methods are reached through method tokens in method tables, and a class's own instance
// data is reached through a data token. Class libraries (the shell's classes here, QRX's classes in
// their module) create their classes with exactly these calls.
//
// Shape of an object: one word (the method table of its class) followed by the instance data of
// every class from the root down, each class's part at the offset its data token records. Class
// objects are objects too: their method table is their metaclass's, so class methods are found the
// same way as instance methods.
//
// Method tokens, data tokens, method tables and ids stay valid until the process ends. Tokens are
// native-width (a pointer), where the original platform's class data held 32-bit words.
//
// How a class library declares a class (say Fancy, parent WPFolder, metaclass M_Fancy, one new
// method fancyPing, overrides wpSetTitle, calls the parent's version, and reads its data):
//
//   struct Fancy : WPFolder {};                                  // C++ type for the object pointer
//   struct FancyData { ULONG ulPings; char szNote[16]; };        // its own instance data
//   typedef ULONG somTP_Fancy_fancyPing(Fancy* somSelf, ULONG n);
//   typedef somTP_Fancy_fancyPing* somTD_Fancy_fancyPing;
//
//   extern "C" struct FancyClassDataStructure {
//     SOMClass* classObject;     // null until the class exists
//     somMToken fancyPing;       // one token per new method, in the order they are added
//   } FancyClassData;
//   extern "C" struct FancyCClassDataStructure {
//     somMethodTabs parentMtab;  // the parent's method table, for parent calls
//     somDToken instanceDataToken;
//   } FancyCClassData;
//
//   // An override has exactly the signature of the method's typedef (somSelf typed as the class
//   // that introduced the method), so every call through a token calls it with its own type.
//   static BOOL Fancy_wpSetTitle(WPObject* somSelf, PSZ pszNewTitle) {
//     auto* data = static_cast<FancyData*>(somDataResolve(somSelf,
//     FancyCClassData.instanceDataToken)); data->ulPings = 0; return SOM_ParentNumResolve(WPObject,
//     1, FancyCClassData.parentMtab, wpSetTitle)(somSelf, pszNewTitle);
//   }
//   static ULONG Fancy_fancyPing(Fancy* somSelf, ULONG n) { ... }
//
//   static void FancyInitializeClass(SOMClass* parent, SOMClass* metaclass) {
//     auto* cls = static_cast<SOMClass*>(_somNew(metaclass));
//     _somInitClass(cls, "Fancy", parent, sizeof(FancyData), 1, 1, 2);
//     FancyCClassData.instanceDataToken = _somGetInstanceToken(cls);
//     FancyClassData.fancyPing = _somAddStaticMethod(cls, somIdFromString("fancyPing"),
//         somIdFromString("----"), (somMethodPtr)Fancy_fancyPing, nullptr, nullptr);
//     _somOverrideSMethod(cls, somIdFromString("wpSetTitle"), (somMethodPtr)Fancy_wpSetTitle);
//     FancyCClassData.parentMtab = _somGetPClsMtab(cls);
//     _somSetClassData(cls, &FancyClassData);
//     _somClassReady(cls);
//     FancyClassData.classObject = cls;
//   }
//
//   extern "C" SOMClass* FancyNewClass(integer4 major, integer4 minor) {
//     if (FancyClassData.classObject) return FancyClassData.classObject;
//     if (!SOMClassMgrObject) somEnvironmentNew();
//     WPFolderNewClass(1, 2);
//     SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString("WPFolder"), 1, 2);
//     M_FancyNewClass(0, 0);
//     SOMClass* meta = _somFindClass(SOMClassMgrObject, somIdFromString("M_Fancy"), 0, 0);
//     somConstructClass(FancyInitializeClass, parent, meta, &FancyClassData.classObject);
//     return FancyClassData.classObject;
//   }
//
//   // Calls: SOM_Resolve finds the object's (possibly overridden) method through the token.
//   //   ULONG n = SOM_Resolve(obj, Fancy, fancyPing)(obj, 3);
//   // By name, for a method whose class is not known here:
//   //   typedef ULONG somTP_addSetup(SOMObject*, PSZ, PSZ);
//   //   ULONG rc; somDispatch<somTP_addSetup>(collector, &rc, somIdFromString("addSetup"), key,
//   value);
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#define SOMLINK
#define SOMDLINK

using integer4 = std::int32_t;
using boolean = unsigned char;

// A method body, stored untyped; callers cast it back to the method's real type before the call.
using somMethodPtr = void (*)();
using somToken = void*;

struct somIdRecord;          // an interned name
using somId = somIdRecord*;  // equal names give the same id

struct somMethodEntry;              // one method of a class family
using somMToken = somMethodEntry*;  // a method token
struct somDataRecord;               // where one class's instance data lies in an object
using somDToken = somDataRecord*;   // a data token
struct somMethodTab;                // a class's method table
struct somMethodTabList {           // parent method tables of a class (single inheritance: one)
  somMethodTab* mtab;
  somMethodTabList* next;
};
using somMethodTabs = somMethodTabList*;

// Objects. Only the first word is the same for every object; the C++ types give the class family
// its implicit conversions (a WPFolder* is a WPObject* is a SOMObject*).
struct SOMObject {
  somMethodTab* mtab;
};
struct SOMClass : SOMObject {};
struct SOMClassMgr : SOMObject {};

// Class data of the root classes.
extern "C" {
struct SOMObjectClassDataStructure {
  SOMClass* classObject;
  somMToken somInit;
  somMToken somUninit;
};
extern SOMObjectClassDataStructure SOMObjectClassData;
struct SOMClassClassDataStructure {
  SOMClass* classObject;
};
extern SOMClassClassDataStructure SOMClassClassData;
struct SOMClassMgrClassDataStructure {
  SOMClass* classObject;
};
extern SOMClassMgrClassDataStructure SOMClassMgrClassData;

// The class manager; null until somEnvironmentNew has run.
extern SOMClassMgr* SOMClassMgrObject;

// Output of somPrintf goes one character at a time through this routine (standard output unless a
// test or the host replaces it). Answers nonzero on success.
typedef int somTP_SOMOutCharRoutine(char c);
extern somTP_SOMOutCharRoutine* SOMOutCharRoutine;

// Errors of the object model and of class libraries: a code, the reporting unit's name and a line.
// The stand-in's routine prints the report through somPrintf and returns for every code; a test or
// the host may replace it.
typedef void somTP_SOMError(int code, const char* fileName, int lineNum);
extern somTP_SOMError* SOMError;
}

// Error codes the object model itself reports.
#define SOMERROR_NoParentClass 20219
#define SOMERROR_MethodNotFound 20089
#define SOMERROR_TooManyMethods 20099
#define SOMERROR_ClassNotReady 20109
#define SOMERROR_BadClassUse 20119
// Error codes a class-creation function reports (see tessaly::som::buildClass below).
#define SOMERROR_BadVersion 20079
#define SOMERROR_NoClassManager 20149
#define SOMERROR_NoMetaClass 20229

// Start-up of the object model: the root classes and the class manager. Answers the class manager;
// later calls answer the same one.
SOMClassMgr* somEnvironmentNew();

int somPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int somVprintf(const char* fmt, std::va_list args);

somId somIdFromString(const char* name);

// Class construction. The routine makes the class object, initialises and fills it, and stores it
// at classObjectPlace; the object model runs constructions one at a time, and a class whose place
// is already filled is not constructed again.
typedef void somTP_somClassInitRoutine(SOMClass* parentClass, SOMClass* metaClass);
void somConstructClass(somTP_somClassInitRoutine* initRoutine, SOMClass* parentClass,
                       SOMClass* metaClass, SOMClass** classObjectPlace);

// Methods of class objects.
// A new instance of the class: its data cleared, then its somInit run through the token (so
// overrides see it). For a metaclass the instance is a new, uninitialised class object.
SOMObject* _somNew(SOMClass* cls);
void _somInitClass(SOMClass* cls, const char* className, SOMClass* parentClass,
                   std::size_t instanceSize, int maxStaticMethods, integer4 majorVersion,
                   integer4 minorVersion);
somDToken _somGetInstanceToken(SOMClass* cls);
somMToken _somAddStaticMethod(SOMClass* cls, somId methodId, somId methodDescriptor,
                              somMethodPtr method, somMethodPtr redispatchStub,
                              somMethodPtr applyStub);
boolean _somOverrideSMethod(SOMClass* cls, somId methodId, somMethodPtr method);
somMethodTabs _somGetPClsMtab(SOMClass* cls);
void _somSetClassData(SOMClass* cls, void* classData);
void* _somGetClassData(SOMClass* cls);
void _somClassReady(SOMClass* cls);
const char* _somGetName(SOMClass* cls);
SOMClass* _somGetParent(SOMClass* cls);
integer4 _somGetMajorVersion(SOMClass* cls);
integer4 _somGetMinorVersion(SOMClass* cls);
std::size_t _somGetInstanceSize(SOMClass* cls);  // whole object, all classes' data included
boolean _somDescendedFrom(SOMClass* cls, SOMClass* ancestor);
boolean _somSupportsMethod(SOMClass* cls, somId methodId);

// Methods of every object.
SOMClass* _somGetClass(SOMObject* obj);
const char* _somGetClassName(SOMObject* obj);
boolean _somIsA(SOMObject* obj, SOMClass* cls);
boolean _somRespondsTo(SOMObject* obj, somId methodId);
void _somInit(SOMObject* obj);    // through the token: overrides run
void _somUninit(SOMObject* obj);  // through the token: overrides run
void _somFree(SOMObject* obj);    // somUninit, then the object's memory is released

// The class manager.
// Finds a ready class by name. A version of 0 accepts any; otherwise the class's major version must
// equal the major asked for and its minor version be at least the minor asked for.
SOMClass* _somFindClass(SOMClassMgr* mgr, somId classId, integer4 major, integer4 minor);
void _somRegisterClass(SOMClassMgr* mgr, SOMClass* cls);

// Resolution. A null token, an object without a method table or a token that the object's class
// does not have are reported to SOMError and answer null.
somMethodPtr somResolve(SOMObject* obj, somMToken token);
somMethodPtr somParentNumResolve(somMethodTabs parentMtabs, int parentNum, somMToken token);
somMethodPtr somResolveById(SOMObject* obj, somId methodId);  // null when not supported
somMethodPtr somResolveByName(SOMObject* obj, const char* methodName);
void* somDataResolve(SOMObject* obj, somDToken dataToken);

// Dispatch by method id: calls the object's method of that name as a function of type Method
// (the caller states the signature the method has; the object is passed as its first parameter's
// type), storing its result unless result is null. Answers false, and calls nothing, when the
// object has no such method.
template <typename Method>
struct somMethodSelf;
template <typename R, typename Self, typename... Params>
struct somMethodSelf<R(Self, Params...)> {
  using type = Self;
};

template <typename Method, typename Result, typename... Args>
boolean somDispatch(SOMObject* obj, Result* result, somId methodId, Args&&... args) {
  somMethodPtr m = somResolveById(obj, methodId);
  if (!m) return 0;
  auto fn = reinterpret_cast<Method*>(m);
  auto self = static_cast<typename somMethodSelf<Method>::type>(obj);
  if (result)
    *result = fn(self, std::forward<Args>(args)...);
  else
    fn(self, std::forward<Args>(args)...);
  return 1;
}
// Token resolution in the form class libraries write it: the method's typedef is
// somTD_<IntroducingClass>_<method>, its token <IntroducingClass>ClassData.<method>.
#define SOM_Resolve(obj, cls, method) \
  (reinterpret_cast<somTD_##cls##_##method>(somResolve((obj), cls##ClassData.method)))
#define SOM_ParentNumResolve(cls, parentNum, parentMtabs, method) \
  (reinterpret_cast<somTD_##cls##_##method>(                      \
      somParentNumResolve((parentMtabs), (parentNum), cls##ClassData.method)))

// Root method typedefs.
typedef void somTP_SOMObject_somInit(SOMObject* somSelf);
typedef somTP_SOMObject_somInit* somTD_SOMObject_somInit;
typedef void somTP_SOMObject_somUninit(SOMObject* somSelf);
typedef somTP_SOMObject_somUninit* somTD_SOMObject_somUninit;

// ---- Building a class -----------------------------------------------------------------------
//
// The steps every class-creation function of the shell and of a class library takes, said once:
// a class is described by a ClassLayout, and its creation function is
//
//   extern "C" SOMClass* FancyNewClass(integer4 major, integer4 minor) {
//     static const tessaly::som::ClassLayout layout{
//         .name = "Fancy", .unit = "fancy", .classObject = &FancyClassData.classObject,
//         .parentNew = WPFolderNewClass, .parentName = "WPFolder",
//         .metaNew = M_FancyNewClass, .metaName = "M_Fancy",
//         .instanceSize = sizeof(FancyData),
//         .methods = {{"fancyPing", body(Fancy_fancyPing), &FancyClassData.fancyPing}},
//         .overrides = {{"wpSetTitle", body(Fancy_wpSetTitle)}},
//         .parentMtab = &FancyCClassData.parentMtab,
//         .dataToken = &FancyCClassData.instanceDataToken};
//     return tessaly::som::buildClass(layout, major, minor);
//   }
//
// which does what the long form in the opening comment does, and checks what it is asked for.
namespace tessaly::som {

// The version every class here declares and asks of its parent.
inline constexpr integer4 kClassMajorVersion = 1;
inline constexpr integer4 kClassMinorVersion = 2;

// A caller may ask for any version (0), or for major version 1 and a minor version up to 2.
constexpr bool isBadVersionRequest(integer4 major, integer4 minor) {
  return (major != 0 && major != kClassMajorVersion) || (minor != 0 && minor > kClassMinorVersion);
}

struct NewMethod {
  const char* name;
  somMethodPtr body;
  somMToken* token;  // where the method's token is stored; may be null
};

struct Override {
  const char* name;
  somMethodPtr body;
};

struct ClassLayout {
  const char* name = nullptr;
  const char* unit = nullptr;        // the reporting unit named to SOMError
  SOMClass** classObject = nullptr;  // the first word of the class's ClassData record
  SOMClass* (*parentNew)(integer4 major, integer4 minor) = nullptr;  // null: a child of a root
  const char* parentName = nullptr;                                  // class, at any version
  SOMClass* (*metaNew)(integer4 major, integer4 minor) = nullptr;    // null: the parent's metaclass
  const char* metaName = nullptr;
  std::size_t instanceSize = 0;  // the class's own instance data
  std::vector<NewMethod> methods = {};
  std::vector<Override> overrides = {};
  somMethodTabs* parentMtab = nullptr;  // where the parent's method table is stored; may be null
  somDToken* dataToken = nullptr;       // where the data token is stored; may be null
};

// The body of a class-creation function. A bad version request prints
// "<name>NewClass: Error, bad version numbers." and reports SOMERROR_BadVersion; a class already
// made is then answered as it is. Otherwise the parent and the metaclass are made and found
// through the class manager (SOMERROR_NoParentClass, SOMERROR_NoMetaClass when they are not
// there) and the class is constructed once per process. Answers the class object, or null when
// it could not be made.
SOMClass* buildClass(const ClassLayout& layout, integer4 major, integer4 minor);

template <typename F>
somMethodPtr body(F* function) {
  return reinterpret_cast<somMethodPtr>(function);
}

}  // namespace tessaly::som
