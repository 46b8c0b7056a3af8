// WPProgram: a program reference. Here it is a plain object that takes whatever icon it is given.
#pragma once

#include "platform/wpobject.h"

struct WPProgram : WPObject {};

extern "C" {
struct WPProgramClassDataStructure {
  SOMClass* classObject;
};
extern WPProgramClassDataStructure WPProgramClassData;

SOMClass* WPProgramNewClass(integer4 major, integer4 minor);
}
