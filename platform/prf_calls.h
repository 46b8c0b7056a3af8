// Profile calls of the stand-in. The user profile is a text file whose path the host sets
// (platform/pm_host.h); without one it lives in memory for the run of the process.
#pragma once

#include "platform/os2def.h"

#define HINI_USERPROFILE ((HINI)-1)

extern "C" {

// Copies the value of pszKey in application pszApp into pBuffer (at most cbBuffer bytes,
// terminated), or pszDefault when there is none, and answers the number of bytes copied with the
// terminator; 0 when nothing was copied.
ULONG APIENTRY PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                                     PVOID pBuffer, ULONG cbBuffer);
// Stores the value (a null value removes the key) and writes the profile file at once.
BOOL APIENTRY PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

}  // extern "C"
