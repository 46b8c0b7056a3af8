// Process-wide values of the QRX module, set once by its initialisation entry when the module is
// loaded and only read afterwards, from any shell thread.
#pragma once

#include "platform/os2def.h"

namespace qrx {

// Size of the help library and installation directory strings, terminator included.
inline constexpr ULONG kModuleStringSize = 256;

// The module's initialisation and termination routine: flag 0 initialises, 1 terminates (and
// does nothing). Answers 1 in every case; the module is never refused.
ULONG initTerm(HMODULE module, ULONG flag);

// The handle through which the module's resources (dialogs, menus, pointers) are loaded.
HMODULE moduleHandle();
// The module's file name with its last three characters replaced by "hlp"; empty when the
// name could not be had.
const char* helpLibrary();
// True when the shell offers the per-index icon methods (system version 20.30 and later).
bool multiIconShell();
// The semaphore that guards the extraction dialog; NULLHANDLE when it could not be created.
HMTX extractionSemaphore();
// The product's installation directory from the user profile with one "/" appended, or empty.
const char* installationDirectory();

// Which window manager module and entry point the pointer builder was bound to, by system
// version; both null when it could not be bound.
struct PointerBuilderBinding {
  const char* module;
  const char* entry;
};
PointerBuilderBinding pointerBuilderBinding();

// The alarm tone (220 Hz for 250 ms): how the class library, which shows no messages, tells the
// user that something asked of it did not happen.
void soundAlarm();

// A new pointer built from the icon-file bytes of an icon block (the caller releases it with
// WinDestroyPointer); 0 when there is no pointer builder or the bytes make no pointer.
HPOINTER buildPointer(const ICONINFO* block);

}  // namespace qrx
