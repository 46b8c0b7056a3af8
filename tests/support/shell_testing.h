// What tests ask of the stand-in's shell beyond what a host does: counts and records inside the
// shell's objects, and drops of drag records made by hand. Only tests link this (library
// tessaly_shell_testing); the shell itself and its hosts never call it.
#pragma once

#include "platform/drg.h"
#include "platform/shell_desktop.h"

#include <string>
#include <vector>

namespace tessaly::shell {

// The number of wpLockObject calls not yet matched by wpUnlockObject.
int lockCountOf(WPObject* obj);
// The object id the object has ("" for none).
std::string objectIdOf(WPObject* obj);
// The path of a file-system object ("" for other objects).
std::string filePathOf(WPObject* obj);
// The icon-file bytes the object keeps as its own icon of that index (0 the icon, 1 the second
// icon); empty when it has none of its own.
std::vector<BYTE> ownIconBytesOf(WPObject* obj, ULONG index);

// Drops a drag record made by the caller (for items that did not come from the shell).
MRESULT dragOverRecord(PDRAGINFO pdinfo, WPObject* target);
bool dropRecord(PDRAGINFO pdinfo, WPObject* target);

}  // namespace tessaly::shell
