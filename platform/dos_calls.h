// Control Program calls of the stand-in: files, memory, environment, modules and their
// resources, mutex semaphores, the alarm tone and the system version.
//
// Paths are Linux paths ("/" separates directories) and pass to the file system unchanged.
#pragma once

#include "platform/os2def.h"

// ---- Files ----------------------------------------------------------------------------------

// DosOpen, open flags (what to do when the file exists / does not exist).
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

// DosOpen, open mode: access, sharing and hints.
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
// The stand-in's own: a file this open creates can be read and written by its owner only (for a
// temporary copy of the user's data in a shared directory).
#define OPEN_FLAGS_PRIVATE 0x00010000

// DosOpen, action taken (answered through pulAction).
#define FILE_EXISTED 0x0001
#define FILE_CREATED 0x0002
#define FILE_TRUNCATED 0x0003

// File attributes.
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_DIRECTORY 0x0010

// DosSetFilePtr origins.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// DosQueryPathInfo information levels.
#define FIL_STANDARD 1

// Extended attributes are not kept by the stand-in; DosOpen accepts only a null EAOP2.
struct EAOP2;
using PEAOP2 = EAOP2*;

struct FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
};

struct FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
};

struct FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;       // file size (saturated at 0xFFFFFFFF)
  ULONG cbFileAlloc;  // bytes allocated on the disk (saturated likewise)
  ULONG attrFile;     // FILE_* attributes
};
using PFILESTATUS3 = FILESTATUS3*;

extern "C" {

// Opens or creates a file. Share modes are enforced between the opens of this process (an open
// that conflicts with the access or sharing of an existing open fails with
// ERROR_SHARING_VIOLATION); a directory cannot be opened (ERROR_ACCESS_DENIED).
APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile,
                        ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET APIENTRY DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET APIENTRY DosClose(HFILE hFile);
// Cuts the file to cbSize bytes, or lengthens it with zero bytes; the file position is unchanged.
// The file must be open for writing (ERROR_ACCESS_DENIED otherwise).
APIRET APIENTRY DosSetFileSize(HFILE hFile, ULONG cbSize);

// ERROR_FILE_NOT_FOUND when the last part of the path is missing, ERROR_PATH_NOT_FOUND when a
// directory on the way is missing (or is no directory), ERROR_INVALID_NAME for an empty name.
APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                 ULONG cbInfoBuf);
APIRET APIENTRY DosDelete(PCSZ pszFile);

// ---- Memory ---------------------------------------------------------------------------------

#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_COMMIT 0x0010

// Committed memory is zero-filled. DosFreeMem takes only an address DosAllocMem answered.
APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET APIENTRY DosFreeMem(PVOID pb);

// ---- Environment and system -----------------------------------------------------------------

// The value stays valid until the variable is changed.
APIRET APIENTRY DosScanEnv(PCSZ pszName, PCSZ* ppszValue);

#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12

// Answers the ULONG values of the indices iStart to iLast; only the version indices are known.
APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);

// The alarm tone: recorded and told to the user (platform/pm_user.h); it never blocks.
APIRET APIENTRY DosBeep(ULONG frequency, ULONG duration);

// ---- Mutex semaphores -----------------------------------------------------------------------

#define SEM_IMMEDIATE_RETURN 0UL
#define SEM_INDEFINITE_WAIT 0xFFFFFFFFUL

// Process-private, recursive for the owning thread. Names and attributes other than 0 are
// refused (ERROR_INVALID_PARAMETER): nothing here shares a semaphore between processes.
APIRET APIENTRY DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState);
// ERROR_TIMEOUT when the semaphore is not free within ulTimeout milliseconds.
APIRET APIENTRY DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
// ERROR_NOT_OWNER when the calling thread does not own it.
APIRET APIENTRY DosReleaseMutexSem(HMTX hmtx);

// ---- Modules --------------------------------------------------------------------------------

// A module is a shared object "<name>.dll" found on the module path (platform/pm_host.h), or one
// of the built-in window manager modules "PMWIN" and "PMMERGE". Module names are matched without
// regard to case; a name holding "/" is taken as the file's path. On the first load in the
// process the module's entry kInitTermEntry (if it has one) is called with flag 0; a result of 0
// refuses the load (ERROR_INIT_ROUTINE_FAILED). On failure the module's name is copied into
// pszFailName (cbFailName bytes, terminated).
APIRET APIENTRY DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
// The last free of a module calls its entry with flag 1 and unloads it.
APIRET APIENTRY DosFreeModule(HMODULE hmod);
// By name only: ordinal must be 0 (ERROR_INVALID_PARAMETER otherwise).
APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn);
// The module file's full path; ERROR_BUFFER_OVERFLOW when it does not fit with its terminator.
APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);

// Resource types (see platform/pm_resource.h for how a module declares its resources).
#define RT_POINTER 1  // the bytes of an OS/2 icon file
#define RT_MENU 3     // a menu template
#define RT_DIALOG 4   // a dialog template

APIRET APIENTRY DosQueryResourceSize(HMODULE hmod, ULONG idt, ULONG idn, PULONG pulsize);
// Answers a private copy of the resource, to be released with DosFreeResource.
APIRET APIENTRY DosGetResource(HMODULE hmod, ULONG idt, ULONG idn, PPVOID ppb);
APIRET APIENTRY DosFreeResource(PVOID pb);

}  // extern "C"

// The initialisation and termination entry a module may export (with C linkage):
//   ULONG _DLL_InitTerm(HMODULE hmod, ULONG flag)   flag 0: loaded, 1: about to be unloaded.
// It answers 1 to accept; 0 refuses the load.
using PFN_INITTERM = ULONG (*)(HMODULE hmod, ULONG flag);
inline constexpr const char* kInitTermEntry = "_DLL_InitTerm";

// The window manager's pointer builder, found in the built-in modules under
// "WINBUILDPTRHANDLE" ("PMWIN") and "WIN16BUILDPTRHANDLE" ("PMMERGE"). It takes the address and
// the length of the bytes of an OS/2 icon file and answers a new pointer, or 0 when the bytes are
// not a decodable icon; it never reads outside the cbIconData bytes. The caller owns the pointer
// and releases it with WinDestroyPointer.
using PFNBUILDPTR = HPOINTER (*)(const void* pIconData, ULONG cbIconData);
