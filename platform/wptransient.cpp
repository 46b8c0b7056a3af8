// WPTransient: an object of memory only. The desktop passes over it when it saves.
#include "platform/wptransient.h"

#include "platform/shell_object.h"

extern "C" {
// Builds the WPTransient class and its metaclass M_WPTransient, deriving them from WPObject and
// M_WPObject. Neither layout adds methods, overrides or instance data, so instances behave as
// their parent does and differ only in class. Code that treats transient objects specially
// therefore has to test for the class.
WPTransientClassDataStructure WPTransientClassData;
M_WPTransientClassDataStructure M_WPTransientClassData;
}

namespace {
// Each class has its own parent table variable, as the two have different parents.
somMethodTabs gTransientParent;
somMethodTabs gMetaParent;
}  // namespace

using namespace tessaly::shell;

extern "C" SOMClass* M_WPTransientNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{.name = "M_WPTransient",
                                                .unit = kShellUnit,
                                                .classObject = &M_WPTransientClassData.classObject,
                                                .parentNew = M_WPObjectNewClass,
                                                .parentName = "M_WPObject",
                                                .parentMtab = &gMetaParent};
  return tessaly::som::buildClass(layout, major, minor);
}

// Naming M_WPTransientNewClass as metaNew ties the two together: the metaclass is reached through
// this layout, so a caller asks only for WPTransient.
extern "C" SOMClass* WPTransientNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{.name = "WPTransient",
                                                .unit = kShellUnit,
                                                .classObject = &WPTransientClassData.classObject,
                                                .parentNew = WPObjectNewClass,
                                                .parentName = "WPObject",
                                                .metaNew = M_WPTransientNewClass,
                                                .metaName = "M_WPTransient",
                                                .parentMtab = &gTransientParent};
  return tessaly::som::buildClass(layout, major, minor);
}
