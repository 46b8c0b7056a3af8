// WPProgram: here a plain object that takes any icon it is given and keeps it with its state.
#include "platform/wpprogram.h"

#include "platform/shell_object.h"

extern "C" {
WPProgramClassDataStructure WPProgramClassData;
}

namespace {
somMethodTabs gProgramParent;
}  // namespace

using namespace tessaly::shell;

extern "C" SOMClass* WPProgramNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{.name = "WPProgram",
                                                .unit = kShellUnit,
                                                .classObject = &WPProgramClassData.classObject,
                                                .parentNew = WPObjectNewClass,
                                                .parentName = "WPObject",
                                                .parentMtab = &gProgramParent};
  return tessaly::som::buildClass(layout, major, minor);
}
