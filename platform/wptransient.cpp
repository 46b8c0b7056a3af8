// WPTransient: an object of memory only. The desktop passes over it when it saves.
#include "platform/wptransient.h"

#include "platform/shell_object.h"

extern "C" {
WPTransientClassDataStructure WPTransientClassData;
M_WPTransientClassDataStructure M_WPTransientClassData;
}

namespace {
somMethodTabs gTransientParent;
somMethodTabs gMetaParent;
}  // namespace

using namespace tessaly::shell;

extern "C" SOMClass* M_WPTransientNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{"M_WPTransient",
                                  M_WPObjectNewClass,
                                  "M_WPObject",
                                  nullptr,
                                  nullptr,
                                  0,
                                  {},
                                  {},
                                  &M_WPTransientClassData.classObject,
                                  &gMetaParent,
                                  nullptr};
  return buildClass(layout, major, minor);
}

extern "C" SOMClass* WPTransientNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{"WPTransient",
                                  WPObjectNewClass,
                                  "WPObject",
                                  M_WPTransientNewClass,
                                  "M_WPTransient",
                                  0,
                                  {},
                                  {},
                                  &WPTransientClassData.classObject,
                                  &gTransientParent,
                                  nullptr};
  return buildClass(layout, major, minor);
}
