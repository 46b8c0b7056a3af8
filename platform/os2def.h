// Base types of the platform stand-in: the integer, handle, message and structure types that the
// Control Program (Dos*), window manager (Win*) and profile (Prf*) calls of platform/ speak.
//
// Widths: the integer types keep their platform widths (ULONG and BOOL are 32 bits), while
// pointers and handles are native (64-bit) width. Structures keep the platform's field order, so
// their sizes differ from the 32-bit originals: code uses sizeof(ICONINFO) and the like, never the
// numbers of the 32-bit layout.
#pragma once

#include <cstdint>

// Calling-convention markers of the platform's declarations; on Linux there is only one.
#define APIENTRY
#define EXPENTRY

using BYTE = std::uint8_t;
using UCHAR = unsigned char;
using CHAR = char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::uint32_t;  // 32-bit truth value: 0 is FALSE, anything else TRUE
using APIRET = ULONG;        // result of a Dos* call: NO_ERROR or an ERROR_* code

using PBYTE = BYTE*;
using PCHAR = CHAR*;
using PSHORT = SHORT*;
using PUSHORT = USHORT*;
using PLONG = LONG*;
using PULONG = ULONG*;
using PBOOL = BOOL*;
using PVOID = void*;
using PPVOID = void**;
using PSZ = char*;
using PCSZ = const char*;
using PAPSZ = PSZ*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Every handle is an opaque native-width number; 0 (NULLHANDLE) is never a valid handle.
using LHANDLE = std::uintptr_t;
#define NULLHANDLE ((LHANDLE)0)

using HMODULE = LHANDLE;   // a loaded module (a shared object, or a built-in module)
using HWND = LHANDLE;      // a window
using HAB = LHANDLE;       // anchor block: one per thread that called WinInitialize
using HMQ = LHANDLE;       // message queue: one per thread
using HPOINTER = LHANDLE;  // a pointer (icon) built from icon-file bytes
using HMTX = LHANDLE;      // mutex semaphore
using HFILE = LHANDLE;     // open file
using HINI = LHANDLE;      // profile
using HAPP = LHANDLE;      // program started by WinStartApp

using PHMODULE = HMODULE*;
using PHWND = HWND*;
using PHMTX = HMTX*;
using PHFILE = HFILE*;

// Any exported entry point, as DosQueryProcAddr hands it out; the caller casts it to its real type
// (a function type without parameters or result, so that the cast draws no warning).
using PFN = void (*)();

// Message parameters and results carry either a native pointer or a number.
using MPARAM = void*;
using MRESULT = void*;
using PMPARAM = MPARAM*;

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(void*)(p))
#define MPFROMHWND(hwnd) ((MPARAM)(std::uintptr_t)(hwnd))
#define MPFROMLONG(l) ((MPARAM)(std::uintptr_t)(ULONG)(l))
#define MPFROMSHORT(s) ((MPARAM)(std::uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) \
  ((MPARAM)(std::uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define PVOIDFROMMP(mp) ((void*)(mp))
#define HWNDFROMMP(mp) ((HWND)(std::uintptr_t)(mp))
#define LONGFROMMP(mp) ((ULONG)(std::uintptr_t)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(std::uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)(((std::uintptr_t)(mp)) >> 16))

#define MRFROMP(p) ((MRESULT)(void*)(p))
#define MRFROMLONG(l) ((MRESULT)(std::uintptr_t)(ULONG)(l))
#define MRFROMSHORT(s) ((MRESULT)(std::uintptr_t)(USHORT)(s))
#define LONGFROMMR(mr) ((ULONG)(std::uintptr_t)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(std::uintptr_t)(mr))
#define PVOIDFROMMR(mr) ((void*)(mr))

struct POINTL {
  LONG x;
  LONG y;
};
using PPOINTL = POINTL*;

struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};
using PRECTL = RECTL*;

// Icon block header: how an icon travels between objects. With fFormat ICON_DATA the icon-file
// bytes follow the header in the same piece of memory and pIconData points at them.
struct ICONINFO {
  ULONG cb;          // size of the header plus whatever follows it
  ULONG fFormat;     // ICON_FILE, ICON_RESOURCE or ICON_DATA
  PSZ pszFileName;   // ICON_FILE: the icon file's name
  HMODULE hmod;      // ICON_RESOURCE: module holding the pointer resource
  ULONG resid;       // ICON_RESOURCE: its identifier
  ULONG cbIconData;  // ICON_DATA: number of icon-file bytes
  PVOID pIconData;   // ICON_DATA: the icon-file bytes
};
using PICONINFO = ICONINFO*;

#define ICON_FILE 1
#define ICON_RESOURCE 2
#define ICON_DATA 3

// Longest path name, terminator included.
#define CCHMAXPATH 260

// Results of Dos* calls.
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_ACCESS 12
#define ERROR_SHARING_VIOLATION 32
#define ERROR_INVALID_PARAMETER 87
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_BAD_EXE_FORMAT 193  // the module file is no loadable shared object
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NOT_OWNER 288
#define ERROR_TOO_MANY_SEM_REQUESTS 298
#define ERROR_INVALID_FREQUENCY 395
#define ERROR_INVALID_ADDRESS 487
#define ERROR_TIMEOUT 640
#define ERROR_INIT_ROUTINE_FAILED 1300  // the module's initialisation entry refused the load
#define ERROR_RESOURCE_NOT_FOUND 1301   // the module has no resource of that type and identifier

// Window messages the stand-in's windows send and understand.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_INITDLG 0x003B
#define WM_CHAR 0x007A
#define WM_APPTERMINATENOTIFY 0x002E
#define WM_USER 0x1000
