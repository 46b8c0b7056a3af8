// WPShadow: a link to another object, kept by the object's handle so that it survives a restart.
// It shows the linked object's title and icon.
#include "platform/wpshadow.h"

#include "platform/shell_object.h"

#include <string>

extern "C" {
WPShadowClassDataStructure WPShadowClassData;
}

namespace tessaly::shell {

namespace {

constexpr ULONG kKeyLinked = 1;
somMethodTabs gShadowParent;

WPObject* WPShadow_wpQueryShadowedObject(WPShadow* somSelf, BOOL fLockObject) {
  WPObject* obj = objectFromHandle(stateOf(somSelf)->linked);
  if (obj && fLockObject) _wpLockObject(obj);
  return obj;
}

PSZ WPShadow_wpQueryTitle(WPObject* somSelf) {
  if (WPObject* obj = objectFromHandle(stateOf(somSelf)->linked)) return _wpQueryTitle(obj);
  return SOM_ParentNumResolve(WPObject, 1, gShadowParent, wpQueryTitle)(somSelf);
}

ULONG WPShadow_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  if (WPObject* obj = objectFromHandle(stateOf(somSelf)->linked))
    return _wpQueryIconData(obj, pIconInfo);
  return SOM_ParentNumResolve(WPObject, 1, gShadowParent, wpQueryIconData)(somSelf, pIconInfo);
}

BOOL WPShadow_wpSaveState(WPObject* somSelf) {
  BOOL ok = SOM_ParentNumResolve(WPObject, 1, gShadowParent, wpSaveState)(somSelf);
  stateOf(somSelf)->saved["WPShadow"][kKeyLinked] = std::to_string(stateOf(somSelf)->linked);
  return ok;
}

BOOL WPShadow_wpRestoreState(WPObject* somSelf, ULONG ulReserved) {
  ObjectState* st = stateOf(somSelf);
  auto it = st->saved.find("WPShadow");
  if (it != st->saved.end() && it->second.count(kKeyLinked))
    st->linked = static_cast<HOBJECT>(std::strtoul(it->second[kKeyLinked].c_str(), nullptr, 10));
  return SOM_ParentNumResolve(WPObject, 1, gShadowParent, wpRestoreState)(somSelf, ulReserved);
}

}  // namespace

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" SOMClass* WPShadowNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{
      "WPShadow",
      WPObjectNewClass,
      "WPObject",
      nullptr,
      nullptr,
      0,
      {{"wpQueryShadowedObject", body(WPShadow_wpQueryShadowedObject),
        &WPShadowClassData.wpQueryShadowedObject}},
      {{"wpQueryTitle", body(WPShadow_wpQueryTitle)},
       {"wpQueryIconData", body(WPShadow_wpQueryIconData)},
       {"wpSaveState", body(WPShadow_wpSaveState)},
       {"wpRestoreState", body(WPShadow_wpRestoreState)}},
      &WPShadowClassData.classObject,
      &gShadowParent,
      nullptr,
  };
  return buildClass(layout, major, minor);
}
