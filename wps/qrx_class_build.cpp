#include "wps/qrx_class_build.h"

namespace qrx {

SOMClass* createClass(const ClassRequest& request, integer4 major, integer4 minor) {
  if (isBadVersion(major, minor)) {
    somPrintf("%sNewClass: Error, bad version numbers.\n", request.className);
    SOMError(kErrorBadVersion, request.unit, __LINE__);
  }
  if (*request.classObject != nullptr) return *request.classObject;
  if (SOMClassMgrObject == nullptr) somEnvironmentNew();
  // Without a class manager, a parent or a metaclass nothing can be built; the error routine
  // has been told and the class stays absent.
  if (SOMClassMgrObject == nullptr) {
    SOMError(kErrorNoClassManager, request.unit, __LINE__);
    return *request.classObject;
  }
  request.parentNewClass(kMajorVersion, kMinorVersion);
  SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString(request.parentName),
                                   kMajorVersion, kMinorVersion);
  if (parent == nullptr) {
    SOMError(kErrorNoParentClass, request.unit, __LINE__);
    return *request.classObject;
  }
  SOMClass* metaclass = _somGetClass(parent);
  if (request.metaclassNewClass != nullptr) {
    request.metaclassNewClass(0, 0);
    metaclass = _somFindClass(SOMClassMgrObject, somIdFromString(request.metaclassName), 0, 0);
    if (metaclass == nullptr) {
      SOMError(kErrorNoMetaclass, request.unit, __LINE__);
      return *request.classObject;
    }
  }
  somConstructClass(request.initialise, parent, metaclass, request.classObject);
  return *request.classObject;
}

somMToken addMethod(SOMClass* cls, const char* name, somMethodPtr body) {
  // The object model dispatches every method through its own tables; it takes no redispatch or
  // apply stubs.
  return _somAddStaticMethod(cls, somIdFromString(name), somIdFromString("----"), body, nullptr,
                             nullptr);
}

void overrideMethod(SOMClass* cls, const char* name, somMethodPtr body) {
  _somOverrideSMethod(cls, somIdFromString(name), body);
}

}  // namespace qrx
