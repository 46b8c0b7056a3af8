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
thread_local const ClassLayout* tBuilding = nullptr;

void initializeClass(SOMClass* parent, SOMClass* metaclass) {
  const ClassLayout& layout = *tBuilding;
  auto* cls = static_cast<SOMClass*>(_somNew(metaclass));
  _somInitClass(cls, layout.name, parent, layout.instanceSize,
                static_cast<int>(layout.methods.size()), 1, 2);
  if (layout.dataToken) *layout.dataToken = _somGetInstanceToken(cls);
  for (const NewMethod& m : layout.methods) {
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
  if ((major != 0 && major != 1) || (minor != 0 && minor > 2)) {
    somPrintf("%sNewClass: Error, bad version numbers.\n", layout.name);
    SOMError(20079, "wpshell", __LINE__);
  }
  if (*layout.classObject) return *layout.classObject;
  if (!SOMClassMgrObject) somEnvironmentNew();

  integer4 parentMajor = layout.parentNew ? 1 : 0;
  integer4 parentMinor = layout.parentNew ? 2 : 0;
  if (layout.parentNew) layout.parentNew(1, 2);
  SOMClass* parent = _somFindClass(SOMClassMgrObject, somIdFromString(layout.parentName),
                                   parentMajor, parentMinor);
  if (!parent) {
    SOMError(20219, "wpshell", __LINE__);
    return nullptr;
  }
  SOMClass* metaclass = nullptr;
  if (layout.metaNew) {
    layout.metaNew(0, 0);
    metaclass = _somFindClass(SOMClassMgrObject, somIdFromString(layout.metaName), 0, 0);
    if (!metaclass) {
      SOMError(20229, "wpshell", __LINE__);
      return nullptr;
    }
  } else {
    metaclass = _somGetClass(parent);
  }
  const ClassLayout* outer = tBuilding;
  tBuilding = &layout;
  somConstructClass(initializeClass, parent, metaclass, layout.classObject);
  tBuilding = outer;
  return *layout.classObject;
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
