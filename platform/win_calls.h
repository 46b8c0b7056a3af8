// Window manager calls of the stand-in: anchor blocks and message queues, window classes and
// windows, dialogs built from dialog templates, pointers, the file dialog and program start.
//
// Every window belongs to the thread that created it and receives its posted messages through
// that thread's message queue; a thread needs WinInitialize and WinCreateMsgQueue before it
// creates windows. Nothing is drawn: what a person would see (dialogs, repaints, help, tones) is
// told to the user hook of platform/pm_user.h, which also answers for the person.
#pragma once

#include "platform/os2def.h"

// Special window handles.
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// Preregistered window classes, named as "#<number>" strings.
#define WC_FRAME ((PCSZ) "#1")
#define WC_BUTTON ((PCSZ) "#3")
#define WC_STATIC ((PCSZ) "#5")
#define WC_ENTRYFIELD ((PCSZ) "#6")

// Window styles (high word) shared by every class.
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL

// Frame styles and frame creation flags of a dialog.
#define FS_NOBYTEALIGN 0x00000002UL
#define FS_DLGBORDER 0x00000004UL
#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_NOBYTEALIGN 0x00001000UL

// Static control styles; the text alignment flags share the low bits.
#define SS_TEXT 0x0001UL
#define SS_GROUPBOX 0x0005UL
#define SS_ICON 0x0003UL
#define DT_LEFT 0x0000UL
#define DT_CENTER 0x0100UL
#define DT_VCENTER 0x0400UL

// Entry field styles, messages and notifications.
#define ES_AUTOSCROLL 0x0004UL
#define EM_SETTEXTLIMIT 0x0143
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004

// Button styles.
#define BS_PUSHBUTTON 0x0000UL
#define BS_DEFAULT 0x0400UL

// Results of a dialog and sources of a WM_COMMAND (the low word of mp2).
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3

// System menu commands (WM_SYSCOMMAND, mp1).
#define SC_CLOSE 0x8004

// WM_CHAR: flags in the low word of mp1, the virtual key in the high word of mp2.
#define KC_VIRTUALKEY 0x0002
#define VK_ENTER 0x0008
#define VK_NEWLINE 0x000A  // Enter on the main keyboard
#define VK_ESC 0x000F

// Window words: indices from 0 address the class's window words; QWL_USER is a pointer-sized
// word that every window has besides them.
#define QWL_USER (-4)

// WinPeekMsg options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

struct QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;  // milliseconds since the process started
  POINTL ptl;
  ULONG reserved;
};
using PQMSG = QMSG*;

// What a window receives as mp2 of WM_CREATE.
struct CREATESTRUCT {
  PVOID pPresParams;
  PVOID pCtlData;
  ULONG id;
  HWND hwndInsertBehind;
  HWND hwndOwner;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  ULONG flStyle;
  PCSZ pszText;
  PCSZ pszClass;
  HWND hwndParent;
};
using PCREATESTRUCT = CREATESTRUCT*;

// Window position (WinStartApp's initial position; unused by the stand-in).
struct SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
};

// The standard file dialog.
#define FDS_CENTER 0x00000001UL
#define FDS_OPEN_DIALOG 0x00000100UL
#define FDS_SAVEAS_DIALOG 0x00000200UL

struct FILEDLG {
  ULONG cbSize;  // sizeof(FILEDLG)
  ULONG fl;      // FDS_* flags
  ULONG ulUser;
  LONG lReturn;  // DID_OK or DID_CANCEL when the dialog has ended
  LONG lSRC;     // 0, or an error of the dialog itself
  PSZ pszTitle;
  PSZ pszOKButton;
  PFNWP pfnDlgProc;
  PSZ pszIType;
  PAPSZ papszITypeList;
  PSZ pszIDrive;
  PAPSZ papszIDriveList;
  HMODULE hMod;
  CHAR szFullFile[CCHMAXPATH];  // in: the proposed name; out: the chosen one
  PAPSZ papszFQFilename;
  ULONG ulFQFCount;
  USHORT usDlgId;
  SHORT x;
  SHORT y;
  SHORT sEAType;
};
using PFILEDLG = FILEDLG*;

// Program start.
#define PROG_DEFAULT 0
#define PROG_PM 3
#define SHE_VISIBLE 0x0000
#define SHE_INVISIBLE 0x0001

struct PROGTYPE {
  ULONG progc;      // PROG_*
  ULONG fbVisible;  // SHE_*
};

struct PROGDETAILS {
  ULONG Length;  // sizeof(PROGDETAILS)
  PROGTYPE progt;
  PSZ pszTitle;
  PSZ pszExecutable;
  PSZ pszParameters;
  PSZ pszStartupDir;
  PSZ pszIcon;
  PSZ pszEnvironment;
  SWP swpInitial;
};
using PPROGDETAILS = PROGDETAILS*;

extern "C" {

// ---- Anchor blocks and message queues -------------------------------------------------------

HAB APIENTRY WinInitialize(ULONG flOptions);
BOOL APIENTRY WinTerminate(HAB hab);
HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq);

// Waits for the next message of the calling thread's queue (first..last 0 takes any message);
// FALSE once it is WM_QUIT. Messages sent from other threads are handled while waiting.
BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                        ULONG msgFilterLast);
BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                         ULONG msgFilterLast, ULONG fl);
// A message for a window that has been destroyed meanwhile is dropped (answer 0).
MRESULT APIENTRY WinDispatchMsg(HAB hab, PQMSG pqmsg);
// Posts to the queue of the window's thread; NULLHANDLE posts to the calling thread's queue.
// FALSE when the window does not exist (any longer).
BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Calls the window procedure at once on the window's own thread; from another thread the caller
// waits until that thread takes the message from its queue.
MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Window classes and windows -------------------------------------------------------------

// Class names are process-wide. Registering a name again replaces its procedure and style.
BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                               ULONG cbWindowData);
// Sends WM_CREATE (mp1 pCtlData, mp2 the CREATESTRUCT) before it returns; a window whose
// WM_CREATE answers TRUE is destroyed again and NULLHANDLE is answered.
HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x,
                              LONG y, LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind,
                              ULONG id, PVOID pCtlData, PVOID pPresParams);
// Sends WM_DESTROY to the window and then to its children, and forgets them; only the thread
// that created the window may destroy it.
BOOL APIENTRY WinDestroyWindow(HWND hwnd);
MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HAB APIENTRY WinQueryAnchorBlock(HWND hwnd);
HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id);

BOOL APIENTRY WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID APIENTRY WinQueryWindowPtr(HWND hwnd, LONG index);

// Nothing is painted: the request is told to the user hook as a repaint of the window.
BOOL APIENTRY WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);

// ---- Dialogs --------------------------------------------------------------------------------

// Builds the dialog from dialog template idDlg of module hmod (platform/pm_resource.h), sends
// WM_INITDLG (mp1 the control that has the focus, mp2 pCreateParams) and tells the user hook the
// dialog is shown. The dialog belongs to the calling thread.
HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams);
// The modal loop: the user hook acts on the dialog until it is dismissed; answers the result
// given to WinDismissDlg.
ULONG APIENTRY WinProcessDlg(HWND hwndDlg);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow; DID_ERROR when the dialog cannot be built.
ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams);
BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult);
// Escape, Enter and the system menu's close become WM_COMMAND (DID_CANCEL, DID_OK); WM_COMMAND
// dismisses the dialog with the command's identifier.
MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
// Answers the number of characters copied (at most cchBufferMax - 1, always terminated).
LONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Pointers -------------------------------------------------------------------------------

// Pointers are made by the pointer builder (PFNBUILDPTR in platform/dos_calls.h).
BOOL APIENTRY WinDestroyPointer(HPOINTER hptr);

// ---- File dialog ----------------------------------------------------------------------------

// Modal; the user hook chooses the file or cancels. Answers a non-zero handle when the dialog
// ran (lReturn then tells DID_OK or DID_CANCEL) and NULLHANDLE when pfild is unusable (null, or
// cbSize not sizeof(FILEDLG)).
HWND APIENTRY WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);

// ---- Program start --------------------------------------------------------------------------

// Starts the program that the program table (platform/pm_host.h) maps the executable's file
// name to, with pszParams as its one further argument (passed as it stands, never through a
// shell). When it ends, WM_APPTERMINATENOTIFY (mp1 the HAPP, mp2 the exit code) is posted to
// hwndNotifyWindow if that window still exists. Answers NULLHANDLE when the executable is not
// in the table or cannot be started.
HAPP APIENTRY WinStartApp(HWND hwndNotifyWindow, PPROGDETAILS pDetails, PCSZ pszParams,
                          PVOID Reserved, ULONG fsOptions);

}  // extern "C"
