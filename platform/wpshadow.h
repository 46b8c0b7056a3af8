// WPShadow: a link to another object. Its title and icon are the linked object's.
#pragma once

#include "platform/wpobject.h"

struct WPShadow : WPObject {};

WP_DECLARE(WPShadow, WPObject*, wpQueryShadowedObject, (WPShadow * somSelf, BOOL fLockObject))

extern "C" {
struct WPShadowClassDataStructure {
  SOMClass* classObject;
  somMToken wpQueryShadowedObject;
};
extern WPShadowClassDataStructure WPShadowClassData;
struct WPShadowCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
extern WPShadowCClassDataStructure WPShadowCClassData;

SOMClass* WPShadowNewClass(integer4 major, integer4 minor);
}

WP_CALL(WPShadow, wpQueryShadowedObject, WPObject*, (SOMObject * somSelf, BOOL l), (, l))
