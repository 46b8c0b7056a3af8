// WPShadow: a link to another object, kept by the object's handle so that it survives a restart.
// It shows the linked object's title and icon.
#include "platform/wpshadow.h"

#include "platform/shell_object.h"

#include <string>

extern "C" {
// Lets one object stand in for another by storing only the other's handle and resolving it afresh
// on each query. Title and icon queries go to the linked object when the handle resolves, and
// otherwise to the parent class's method. Saving and restoring carry the handle through the
// object's `saved` map. The overrides depend on the class structures below, whose addresses the
// layout hands to buildClass, so the class must be built before they run.
WPShadowClassDataStructure WPShadowClassData;
WPShadowCClassDataStructure WPShadowCClassData;
}

namespace tessaly::shell {

namespace {

// Save and restore share this key within the "WPShadow" entry; changing it would leave links in
// existing saved state unread.
constexpr ULONG kKeyLinked = 1;

// A shadow's own instance data: the handle of the object it stands for.
struct alignas(kClassDataAlign) WPShadowData {
  HOBJECT linked;
};

// Valid only for a shadow, since the token locates this class's own part of the instance;
// shadowLinkOf checks the class first.
WPShadowData* shadowData(SOMObject* obj) {
  return static_cast<WPShadowData*>(somDataResolve(obj, WPShadowCClassData.instanceDataToken));
}

// Returns null when the handle no longer resolves, and locks only an object that was found.
WPObject* WPShadow_wpQueryShadowedObject(WPShadow* somSelf, BOOL fLockObject) {
  WPObject* obj = objectFromHandle(shadowData(somSelf)->linked);
  if (obj && fLockObject) _wpLockObject(obj);
  return obj;
}

PSZ WPShadow_wpQueryTitle(WPObject* somSelf) {
  // The call is dispatched on the linked object, so if that is itself a shadow, the query passes
  // on to its target.
  if (WPObject* obj = objectFromHandle(shadowData(somSelf)->linked)) return _wpQueryTitle(obj);
  return SOM_ParentNumResolve(WPObject, 1, WPShadowCClassData.parentMtab, wpQueryTitle)(somSelf);
}

ULONG WPShadow_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  if (WPObject* obj = objectFromHandle(shadowData(somSelf)->linked))
    return _wpQueryIconData(obj, pIconInfo);
  return SOM_ParentNumResolve(WPObject, 1, WPShadowCClassData.parentMtab, wpQueryIconData)(
      somSelf, pIconInfo);
}

BOOL WPShadow_wpSaveState(WPObject* somSelf) {
  BOOL ok = SOM_ParentNumResolve(WPObject, 1, WPShadowCClassData.parentMtab, wpSaveState)(somSelf);
  // The handle is written as decimal text, so 65538 is stored as "65538" and read back in base 10.
  objectData(somSelf)->saved["WPShadow"][kKeyLinked] = std::to_string(shadowData(somSelf)->linked);
  return ok;
}

BOOL WPShadow_wpRestoreState(WPObject* somSelf, ULONG ulReserved) {
  auto& saved = objectData(somSelf)->saved;
  auto it = saved.find("WPShadow");
  // Without a saved handle the current link is left as it is. Testing with count first keeps
  // operator[] from adding an empty entry.
  if (it != saved.end() && it->second.count(kKeyLinked))
    shadowData(somSelf)->linked =
        static_cast<HOBJECT>(std::strtoul(it->second[kKeyLinked].c_str(), nullptr, 10));
  return SOM_ParentNumResolve(WPObject, 1, WPShadowCClassData.parentMtab, wpRestoreState)(
      somSelf, ulReserved);
}

}  // namespace

// Gives direct access to the stored handle, so writing through the pointer relinks the shadow. The
// tests run in order: a null object or a class not yet built returns null before _somIsA is
// called. The pointer is into the instance and lasts no longer than the object.
HOBJECT* shadowLinkOf(SOMObject* obj) {
  if (!obj || !WPShadowClassData.classObject || !_somIsA(obj, WPShadowClassData.classObject))
    return nullptr;
  return &shadowData(obj)->linked;
}

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" SOMClass* WPShadowNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{
      .name = "WPShadow",
      .unit = kShellUnit,
      .classObject = &WPShadowClassData.classObject,
      .parentNew = WPObjectNewClass,
      .parentName = "WPObject",
      .instanceSize = sizeof(WPShadowData),
      .methods = {{"wpQueryShadowedObject", body(WPShadow_wpQueryShadowedObject),
                   &WPShadowClassData.wpQueryShadowedObject}},
      .overrides = {{"wpQueryTitle", body(WPShadow_wpQueryTitle)},
                    {"wpQueryIconData", body(WPShadow_wpQueryIconData)},
                    {"wpSaveState", body(WPShadow_wpSaveState)},
                    {"wpRestoreState", body(WPShadow_wpRestoreState)}},
      .parentMtab = &WPShadowCClassData.parentMtab,
      .dataToken = &WPShadowCClassData.instanceDataToken};
  return tessaly::som::buildClass(layout, major, minor);
}
