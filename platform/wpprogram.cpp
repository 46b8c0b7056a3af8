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
  static const ClassLayout layout{"WPProgram",
                                  WPObjectNewClass,
                                  "WPObject",
                                  nullptr,
                                  nullptr,
                                  0,
                                  {},
                                  {},
                                  &WPProgramClassData.classObject,
                                  &gProgramParent,
                                  nullptr};
  return buildClass(layout, major, minor);
}
