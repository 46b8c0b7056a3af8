// What the four class-creation functions of the module share: the version test and the steps
// that find a parent class and a metaclass through the class manager.
#pragma once

#include "platform/som.h"

namespace qrx {

// A request is bad when its major version is neither 0 nor 1, or its minor version is above 2.
constexpr bool isBadVersion(integer4 major, integer4 minor) {
  return (major != 0 && major != 1) || (minor != 0 && minor > 2);
}

// Error codes the creation functions report to the object model's error routine.
inline constexpr int kErrorBadVersion = 20079;
inline constexpr int kErrorNoClassManager = 20149;
inline constexpr int kErrorNoParentClass = 20219;
inline constexpr int kErrorNoMetaclass = 20229;

// Version every class of the module declares and asks of its parent.
inline constexpr integer4 kMajorVersion = 1;
inline constexpr integer4 kMinorVersion = 2;

// What one class-creation function builds: the class's name, where its class data keeps the
// class object, its parent, its metaclass (none: the metaclass of the parent) and its
// initialisation routine. `unit` names the source file in error reports.
struct ClassRequest {
  const char* className;
  const char* unit;
  SOMClass** classObject;
  SOMClass* (*parentNewClass)(integer4 major, integer4 minor);
  const char* parentName;
  SOMClass* (*metaclassNewClass)(integer4 major, integer4 minor);
  const char* metaclassName;
  somTP_somClassInitRoutine* initialise;
};

// The body every class-creation function shares: the version test and its message, then the
// class built once per process. Answers the class object, or null when it could not be built
// (the error routine has been told).
SOMClass* createClass(const ClassRequest& request, integer4 major, integer4 minor);

// A new method with the object model's "----" descriptor; answers its token.
somMToken addMethod(SOMClass* cls, const char* name, somMethodPtr body);
// Installs an override of the method of that name.
void overrideMethod(SOMClass* cls, const char* name, somMethodPtr body);

template <typename F>
somMethodPtr body(F* function) {
  return reinterpret_cast<somMethodPtr>(function);
}

}  // namespace qrx
