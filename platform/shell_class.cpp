// How the shell builds its classes: exactly the steps a class library takes (version check,
// parent and metaclass through their creation functions and the class manager, somConstructClass
// with an initialisation routine that declares data, adds methods, installs overrides and
// publishes the class).
#include "platform/shell_object.h"
#include "platform/wpfolder.h"
#include "platform/wpprogram.h"
#include "platform/wpshadow.h"
#include "platform/wptransient.h"

#include <string>

namespace tessaly::shell {

namespace {

// The class being initialised; constructions run one at a time under the object model's lock,
// and no initialisation routine constructs another class.
thread_local const ClassSpec* tBuilding = nullptr;

void initializeClass(SOMClass* parent, SOMClass* metaclass) {
  const ClassSpec& spec = *tBuilding;
  auto* cls = static_cast<SOMClass*>(_somNew(metaclass));
  _somInitClass(cls, spec.name, parent, spec.instanceSize, static_cast<int>(spec.methods.size()), 1, 2);
  if (spec.dataToken) *spec.dataToken = _somGetInstanceToken(cls);
  for (const NewMethod& m : spec.methods) {
    somMToken token = _somAddStaticMethod(cls, somIdFromString(m.name), somIdFromString("----"), m.body,
                                          nullptr, nullptr);
    if (m.token) *m.token = token;
  }
  for (const Override& o : spec.overrides) _somOverrideSMethod(cls, somIdFromString(o.name), o.body);
  if (spec.parentMtab) *spec.parentMtab = _somGetPClsMtab(cls);
  _somSetClassData(cls, spec.classObject);
  _somClassReady(cls);
  *spec.classObject = cls;
}

}  // namespace

SOMClass* buildClass(const ClassSpec& spec, integer4 major, integer4 minor) {
  if ((major != 0 && major != 1) || (minor != 0 && minor > 2)) {
    somPrintf("%sNewClass: Error, bad version numbers.\n", spec.name);
    SOMError(20079, "wpshell", __LINE__);
  }
  if (*spec.classObject) return *spec.classObject;
  if (!SOMClassMgrObject) somEnvironmentNew();

  integer4 parentMajor = spec.parentNew ? 1 : 0;
  integer4 parentMinor = spec.parentNew ? 2 : 0;
  if (spec.parentNew) spec.parentNew(1, 2);
  SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString(spec.parentName), parentMajor, parentMinor);
  if (!parent) {
    SOMError(20219, "wpshell", __LINE__);
    return nullptr;
  }
  SOMClass* metaclass = nullptr;
  if (spec.metaNew) {
    spec.metaNew(0, 0);
    metaclass = _somFindClass(SOMClassMgrObject, somIdFromString(spec.metaName), 0, 0);
    if (!metaclass) {
      SOMError(20229, "wpshell", __LINE__);
      return nullptr;
    }
  } else {
    metaclass = _somGetClass(parent);
  }
  const ClassSpec* outer = tBuilding;
  tBuilding = &spec;
  somConstructClass(initializeClass, parent, metaclass, spec.classObject);
  tBuilding = outer;
  return *spec.classObject;
}

void createShellClasses() {
  WPObjectNewClass(1, 2);
  WPFileSystemNewClass(1, 2);
  WPDataFileNewClass(1, 2);
  WPIconNewClass(1, 2);
  WPFolderNewClass(1, 2);
  WPTransientNewClass(1, 2);
  WPShadowNewClass(1, 2);
  WPProgramNewClass(1, 2);
}

}  // namespace tessaly::shell
