// WPTransient: objects that live only in memory; the desktop never saves them.
#pragma once

#include "platform/wpobject.h"

struct WPTransient : WPObject {};
struct M_WPTransient : M_WPObject {};

extern "C" {
struct WPTransientClassDataStructure {
  SOMClass* classObject;
};
extern WPTransientClassDataStructure WPTransientClassData;
struct M_WPTransientClassDataStructure {
  SOMClass* classObject;
};
extern M_WPTransientClassDataStructure M_WPTransientClassData;

SOMClass* WPTransientNewClass(integer4 major, integer4 minor);
SOMClass* M_WPTransientNewClass(integer4 major, integer4 minor);
}
