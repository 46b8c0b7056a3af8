// The shell's base classes WPObject and M_WPObject, built on the object model (platform/som.h) the
// way any class library builds its classes. Every method named here is reached through its token
// (the inline _wpXxx wrappers), so a call on an object runs a subclass's override.
//
// Method bodies are declared with the introducing class as the type of somSelf; an override in a
// class library keeps exactly that signature (see platform/som.h).
//
// The per-index icon methods wpSetIconDataN and wpQueryIconDataN exist only when the system
// version (DosQuerySysInfo) is 20.30 or later at the moment WPObject's class is created: on older
// versions their tokens stay null and the object model finds no method of those names.
#pragma once

#include "platform/os2def.h"
#include "platform/som.h"

struct DRAGINFO;
struct DRAGITEM;
using PDRAGINFO = DRAGINFO*;
using PDRAGITEM = DRAGITEM*;

struct WPObject : SOMObject {};
struct WPFolder;
struct M_WPObject : SOMClass {};

// Views.
#define OPEN_DEFAULT 0
#define OPEN_CONTENTS 1
#define OPEN_SETTINGS 2
#define OPEN_TREE 101
#define OPEN_DETAILS 102
#define OPEN_USER 0x6500

// Use list: every open view of an object is recorded as a USEITEM of type USAGE_OPENVIEW followed
// directly by its VIEWITEM.
#define USAGE_OPENVIEW 5
struct USEITEM {
  ULONG type;
  USEITEM* pNext;
};
using PUSEITEM = USEITEM*;
struct VIEWITEM {
  ULONG view;   // OPEN_* or a class's own view number
  HWND handle;  // the view's window
  ULONG ulViewState;
  HWND hwndCnr;  // the container the view was opened from, if any
};
using PVIEWITEM = VIEWITEM*;

// Object styles (wpModifyStyle, wpQueryStyle).
#define OBJSTYLE_NOMOVE 0x00000002UL
#define OBJSTYLE_NOLINK 0x00000004UL
#define OBJSTYLE_NOCOPY 0x00000008UL
#define OBJSTYLE_NOTDEFAULTICON 0x00000010UL
#define OBJSTYLE_TEMPLATE 0x00000020UL
#define OBJSTYLE_NODELETE 0x00000040UL
#define OBJSTYLE_NOPRINT 0x00000080UL
#define OBJSTYLE_NODRAG 0x00000100UL
#define OBJSTYLE_NOTVISIBLE 0x00000200UL
#define OBJSTYLE_NORENAME 0x00000800UL

// Class styles (wpclsQueryStyle). A new object takes the NEVERxxx bits as the matching NOxxx
// object styles.
#define CLSSTYLE_NEVERMOVE 0x00000002UL
#define CLSSTYLE_NEVERLINK 0x00000004UL
#define CLSSTYLE_NEVERCOPY 0x00000008UL
#define CLSSTYLE_NEVERPRINT 0x00000080UL

// Deleting: confirmation flags of wpDelete and its answers.
#define CONFIRM_DELETE 0x0001UL
#define CONFIRM_DELETEFOLDER 0x0002UL
#define OK_DELETE 1UL
#define NO_DELETE 2UL
#define CANCEL_DELETE 3UL

// Context menus. wpFilterPopupMenu answers which standard items the menu shows, as CTXT_* bits.
#define CTXT_CRANOTHER 0x00000001UL
#define CTXT_OPEN 0x00000002UL
#define CTXT_HELP 0x00000004UL
#define CTXT_PRINT 0x00000010UL
#define CTXT_DELETE 0x00000020UL
#define CTXT_COPY 0x00000040UL
#define CTXT_MOVE 0x00000080UL
#define CTXT_SHADOW 0x00000400UL
#define CTXT_REFRESH 0x00001000UL
#define CTXT_SORT 0x00002000UL
#define CTXT_ARRANGE 0x00004000UL
#define CTXT_PICKUP 0x00400000UL
// Identifiers of the standard items. The items of the Open cascade carry their view number as
// identifier (OPEN_SETTINGS, OPEN_CONTENTS ...), and so do items a class inserts there.
#define WPMENUID_OPEN 0x7001
#define WPMENUID_HELP 0x7002
#define WPMENUID_EXTENDEDHELP 0x7003
#define WPMENUID_PRINT 0x7010
#define WPMENUID_DELETE 0x7011
#define WPMENUID_COPY 0x7012
#define WPMENUID_MOVE 0x7013
#define WPMENUID_CREATESHADOW 0x7014
#define WPMENUID_CREATEANOTHER 0x7015
#define WPMENUID_PICKUP 0x7016
#define WPMENUID_SORT 0x7017
#define WPMENUID_ARRANGE 0x7018
#define WPMENUID_REFRESH 0x7019
// wpInsertPopupMenuItems: where the items go.
#define SUBMENU_MAIN 0
#define SUBMENU_OPEN 1
#define SUBMENU_HELP 2

// Settings notebooks: one PAGEINFO per page a class inserts.
#define BKA_MAJOR 0x0040
#define BKA_MINOR 0x0080
#define BKA_FIRST 0x0004
#define BKA_LAST 0x0002
#define SETTINGS_PAGE_REMOVED ((ULONG)-1)
struct PAGEINFO {
  ULONG cb;                  // sizeof(PAGEINFO)
  HWND hwndPage;             // a page window made by the caller, or NULLHANDLE
  PFNWP pfnwp;               // the page's dialog procedure
  HMODULE resid;             // module holding the page's dialog template
  PVOID pCreateParams;       // handed to the page with WM_INITDLG
  USHORT dlgid;              // the dialog template
  USHORT usPageStyleFlags;   // BKA_MAJOR, BKA_MINOR
  USHORT usPageInsertFlags;  // BKA_FIRST, BKA_LAST
  USHORT usSettingsFlags;
  PSZ pszName;  // the tab's text
  USHORT idDefaultHelpPanel;
  USHORT usReserved2;
  PSZ pszHelpLibraryName;
  PUSHORT pHelpSubtable;
  HMODULE hmodHelpSubtable;
  ULONG ulPageInsertId;
};
using PPAGEINFO = PAGEINFO*;

// Method types of WPObject (instance methods).
#define WP_DECLARE(cls, ret, name, params) \
  typedef ret somTP_##cls##_##name params; \
  typedef somTP_##cls##_##name* somTD_##cls##_##name;

WP_DECLARE(WPObject, void, wpInitData, (WPObject * somSelf))
WP_DECLARE(WPObject, void, wpUnInitData, (WPObject * somSelf))
WP_DECLARE(WPObject, BOOL, wpSetTitle, (WPObject * somSelf, PSZ pszNewTitle))
WP_DECLARE(WPObject, PSZ, wpQueryTitle, (WPObject * somSelf))
WP_DECLARE(WPObject, BOOL, wpSetIconData, (WPObject * somSelf, PICONINFO pIconInfo))
WP_DECLARE(WPObject, ULONG, wpQueryIconData, (WPObject * somSelf, PICONINFO pIconInfo))
WP_DECLARE(WPObject, BOOL, wpSetIconDataN, (WPObject * somSelf, PICONINFO pIconInfo, ULONG ulIndex))
WP_DECLARE(WPObject, ULONG, wpQueryIconDataN,
           (WPObject * somSelf, PICONINFO pIconInfo, ULONG ulIndex))
WP_DECLARE(WPObject, BOOL, wpSetIcon, (WPObject * somSelf, HPOINTER hptrNewIcon))
WP_DECLARE(WPObject, HPOINTER, wpQueryIcon, (WPObject * somSelf))
WP_DECLARE(WPObject, BOOL, wpSetup, (WPObject * somSelf, PSZ pszSetupString))
WP_DECLARE(WPObject, BOOL, wpScanSetupString,
           (WPObject * somSelf, PSZ pszSetupString, PSZ pszKey, PSZ pszValue, ULONG cbValue))
WP_DECLARE(WPObject, BOOL, wpSaveState, (WPObject * somSelf))
WP_DECLARE(WPObject, BOOL, wpRestoreState, (WPObject * somSelf, ULONG ulReserved))
WP_DECLARE(WPObject, BOOL, wpSaveString,
           (WPObject * somSelf, PSZ pszClass, ULONG ulKey, PSZ pszValue))
WP_DECLARE(WPObject, BOOL, wpRestoreString,
           (WPObject * somSelf, PSZ pszClass, ULONG ulKey, PSZ pszValue, ULONG cbValue))
WP_DECLARE(WPObject, BOOL, wpSaveImmediate, (WPObject * somSelf))
WP_DECLARE(WPObject, BOOL, wpCopiedFromTemplate, (WPObject * somSelf))
WP_DECLARE(WPObject, HWND, wpOpen, (WPObject * somSelf, HWND hwndCnr, ULONG ulView, ULONG param))
WP_DECLARE(WPObject, HWND, wpViewObject,
           (WPObject * somSelf, HWND hwndCnr, ULONG ulView, ULONG param))
WP_DECLARE(WPObject, BOOL, wpClose, (WPObject * somSelf))
WP_DECLARE(WPObject, ULONG, wpQueryDefaultView, (WPObject * somSelf))
WP_DECLARE(WPObject, BOOL, wpAddToObjUseList, (WPObject * somSelf, PUSEITEM pUseItem))
WP_DECLARE(WPObject, BOOL, wpDeleteFromObjUseList, (WPObject * somSelf, PUSEITEM pUseItem))
WP_DECLARE(WPObject, ULONG, wpDelete, (WPObject * somSelf, ULONG fConfirmations))
WP_DECLARE(WPObject, BOOL, wpFree, (WPObject * somSelf))
WP_DECLARE(WPObject, PBYTE, wpAllocMem, (WPObject * somSelf, ULONG cbBytes, PULONG prc))
WP_DECLARE(WPObject, BOOL, wpFreeMem, (WPObject * somSelf, PBYTE pByte))
WP_DECLARE(WPObject, BOOL, wpModifyStyle,
           (WPObject * somSelf, ULONG ulStyleFlags, ULONG ulStyleMask))
WP_DECLARE(WPObject, ULONG, wpQueryStyle, (WPObject * somSelf))
WP_DECLARE(WPObject, ULONG, wpFilterPopupMenu,
           (WPObject * somSelf, ULONG ulFlags, HWND hwndCnr, BOOL fMultiSelect))
WP_DECLARE(WPObject, BOOL, wpModifyPopupMenu,
           (WPObject * somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition))
WP_DECLARE(WPObject, BOOL, wpInsertPopupMenuItems,
           (WPObject * somSelf, HWND hwndMenu, ULONG iPosition, HMODULE hmod, ULONG MenuID,
            ULONG SubMenuID))
WP_DECLARE(WPObject, BOOL, wpMenuItemSelected, (WPObject * somSelf, HWND hwndFrame, ULONG ulMenuId))
WP_DECLARE(WPObject, BOOL, wpAddSettingsPages, (WPObject * somSelf, HWND hwndNotebook))
WP_DECLARE(WPObject, ULONG, wpAddObjectGeneralPage, (WPObject * somSelf, HWND hwndNotebook))
WP_DECLARE(WPObject, ULONG, wpInsertSettingsPage,
           (WPObject * somSelf, HWND hwndNotebook, PPAGEINFO ppageinfo))
WP_DECLARE(WPObject, BOOL, wpDisplayHelp, (WPObject * somSelf, ULONG HelpPanelId, PSZ HelpLibrary))
WP_DECLARE(WPObject, MRESULT, wpDragOver, (WPObject * somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo))
WP_DECLARE(WPObject, MRESULT, wpDrop,
           (WPObject * somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo, PDRAGITEM pdrgItem))
WP_DECLARE(WPObject, BOOL, wpLockObject, (WPObject * somSelf))
WP_DECLARE(WPObject, BOOL, wpUnlockObject, (WPObject * somSelf))
WP_DECLARE(WPObject, WPFolder*, wpQueryFolder, (WPObject * somSelf))
WP_DECLARE(WPObject, BOOL, wpMoveObject, (WPObject * somSelf, WPObject* Folder))
WP_DECLARE(WPObject, WPObject*, wpCopyObject, (WPObject * somSelf, WPObject* Folder, BOOL fLock))
WP_DECLARE(WPObject, WPObject*, wpCreateShadowObject,
           (WPObject * somSelf, WPObject* Folder, BOOL fLock))

// Class methods (of M_WPObject, called on a class object).
WP_DECLARE(M_WPObject, void, wpclsInitData, (M_WPObject * somSelf))
WP_DECLARE(M_WPObject, WPObject*, wpclsNew,
           (M_WPObject * somSelf, PSZ pszTitle, PSZ pszSetupEnv, WPObject* Folder, BOOL fLock))
WP_DECLARE(M_WPObject, WPObject*, wpclsQueryFolder,
           (M_WPObject * somSelf, PSZ pszLocation, BOOL fLock))
WP_DECLARE(M_WPObject, ULONG, wpclsQueryStyle, (M_WPObject * somSelf))
WP_DECLARE(M_WPObject, PSZ, wpclsQueryTitle, (M_WPObject * somSelf))
WP_DECLARE(M_WPObject, ULONG, wpclsQueryIconData, (M_WPObject * somSelf, PICONINFO pIconInfo))
WP_DECLARE(M_WPObject, BOOL, wpclsQueryDefaultHelp,
           (M_WPObject * somSelf, PULONG pHelpPanelId, PSZ pszHelpLibrary))
WP_DECLARE(M_WPObject, BOOL, wpclsCreateDefaultTemplates, (M_WPObject * somSelf, WPObject* Folder))

extern "C" {
struct WPObjectClassDataStructure {
  SOMClass* classObject;
  somMToken wpInitData, wpUnInitData, wpSetTitle, wpQueryTitle, wpSetIconData, wpQueryIconData,
      wpSetIconDataN, wpQueryIconDataN, wpSetIcon, wpQueryIcon, wpSetup, wpScanSetupString,
      wpSaveState, wpRestoreState, wpSaveString, wpRestoreString, wpSaveImmediate,
      wpCopiedFromTemplate, wpOpen, wpViewObject, wpClose, wpQueryDefaultView, wpAddToObjUseList,
      wpDeleteFromObjUseList, wpDelete, wpFree, wpAllocMem, wpFreeMem, wpModifyStyle, wpQueryStyle,
      wpFilterPopupMenu, wpModifyPopupMenu, wpInsertPopupMenuItems, wpMenuItemSelected,
      wpAddSettingsPages, wpAddObjectGeneralPage, wpInsertSettingsPage, wpDisplayHelp, wpDragOver,
      wpDrop, wpLockObject, wpUnlockObject, wpQueryFolder, wpMoveObject, wpCopyObject,
      wpCreateShadowObject;
};
extern WPObjectClassDataStructure WPObjectClassData;
struct WPObjectCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
extern WPObjectCClassDataStructure WPObjectCClassData;

struct M_WPObjectClassDataStructure {
  SOMClass* classObject;
  somMToken wpclsInitData, wpclsNew, wpclsQueryFolder, wpclsQueryStyle, wpclsQueryTitle,
      wpclsQueryIconData, wpclsQueryDefaultHelp, wpclsCreateDefaultTemplates;
};
extern M_WPObjectClassDataStructure M_WPObjectClassData;
struct M_WPObjectCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
extern M_WPObjectCClassDataStructure M_WPObjectCClassData;

// Class-creation functions: each answers the class object, made once per process.
SOMClass* WPObjectNewClass(integer4 major, integer4 minor);
SOMClass* M_WPObjectNewClass(integer4 major, integer4 minor);
}

// Call wrappers: the object's own (possibly overridden) method, found through the token. Any
// object pointer may be passed; it is taken as an object of the method's class.
#define WP_CALL(cls, name, ret, params, args)                                           \
  inline ret _##name params {                                                           \
    return SOM_Resolve(somSelf, cls, name)(static_cast<cls*>(somSelf) WP_UNPAREN args); \
  }
#define WP_UNPAREN(...) __VA_ARGS__

WP_CALL(WPObject, wpInitData, void, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpUnInitData, void, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpSetTitle, BOOL, (SOMObject * somSelf, PSZ t), (, t))
WP_CALL(WPObject, wpQueryTitle, PSZ, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpSetIconData, BOOL, (SOMObject * somSelf, PICONINFO p), (, p))
WP_CALL(WPObject, wpQueryIconData, ULONG, (SOMObject * somSelf, PICONINFO p), (, p))
WP_CALL(WPObject, wpSetIconDataN, BOOL, (SOMObject * somSelf, PICONINFO p, ULONG i), (, p, i))
WP_CALL(WPObject, wpQueryIconDataN, ULONG, (SOMObject * somSelf, PICONINFO p, ULONG i), (, p, i))
WP_CALL(WPObject, wpSetIcon, BOOL, (SOMObject * somSelf, HPOINTER h), (, h))
WP_CALL(WPObject, wpQueryIcon, HPOINTER, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpSetup, BOOL, (SOMObject * somSelf, PSZ s), (, s))
WP_CALL(WPObject, wpScanSetupString, BOOL, (SOMObject * somSelf, PSZ s, PSZ k, PSZ v, ULONG cb),
        (, s, k, v, cb))
WP_CALL(WPObject, wpSaveState, BOOL, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpRestoreState, BOOL, (SOMObject * somSelf, ULONG r), (, r))
WP_CALL(WPObject, wpSaveString, BOOL, (SOMObject * somSelf, PSZ c, ULONG k, PSZ v), (, c, k, v))
WP_CALL(WPObject, wpRestoreString, BOOL, (SOMObject * somSelf, PSZ c, ULONG k, PSZ v, ULONG cb),
        (, c, k, v, cb))
WP_CALL(WPObject, wpSaveImmediate, BOOL, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpCopiedFromTemplate, BOOL, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpOpen, HWND, (SOMObject * somSelf, HWND c, ULONG v, ULONG p), (, c, v, p))
WP_CALL(WPObject, wpViewObject, HWND, (SOMObject * somSelf, HWND c, ULONG v, ULONG p), (, c, v, p))
WP_CALL(WPObject, wpClose, BOOL, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpQueryDefaultView, ULONG, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpAddToObjUseList, BOOL, (SOMObject * somSelf, PUSEITEM u), (, u))
WP_CALL(WPObject, wpDeleteFromObjUseList, BOOL, (SOMObject * somSelf, PUSEITEM u), (, u))
WP_CALL(WPObject, wpDelete, ULONG, (SOMObject * somSelf, ULONG f), (, f))
WP_CALL(WPObject, wpFree, BOOL, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpAllocMem, PBYTE, (SOMObject * somSelf, ULONG cb, PULONG rc), (, cb, rc))
WP_CALL(WPObject, wpFreeMem, BOOL, (SOMObject * somSelf, PBYTE p), (, p))
WP_CALL(WPObject, wpModifyStyle, BOOL, (SOMObject * somSelf, ULONG f, ULONG m), (, f, m))
WP_CALL(WPObject, wpQueryStyle, ULONG, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpFilterPopupMenu, ULONG, (SOMObject * somSelf, ULONG f, HWND c, BOOL m),
        (, f, c, m))
WP_CALL(WPObject, wpModifyPopupMenu, BOOL, (SOMObject * somSelf, HWND m, HWND c, ULONG i),
        (, m, c, i))
WP_CALL(WPObject, wpInsertPopupMenuItems, BOOL,
        (SOMObject * somSelf, HWND m, ULONG i, HMODULE h, ULONG id, ULONG s), (, m, i, h, id, s))
WP_CALL(WPObject, wpMenuItemSelected, BOOL, (SOMObject * somSelf, HWND f, ULONG id), (, f, id))
WP_CALL(WPObject, wpAddSettingsPages, BOOL, (SOMObject * somSelf, HWND n), (, n))
WP_CALL(WPObject, wpAddObjectGeneralPage, ULONG, (SOMObject * somSelf, HWND n), (, n))
WP_CALL(WPObject, wpInsertSettingsPage, ULONG, (SOMObject * somSelf, HWND n, PPAGEINFO p), (, n, p))
WP_CALL(WPObject, wpDisplayHelp, BOOL, (SOMObject * somSelf, ULONG id, PSZ lib), (, id, lib))
WP_CALL(WPObject, wpDragOver, MRESULT, (SOMObject * somSelf, HWND c, PDRAGINFO d), (, c, d))
WP_CALL(WPObject, wpDrop, MRESULT, (SOMObject * somSelf, HWND c, PDRAGINFO d, PDRAGITEM i),
        (, c, d, i))
WP_CALL(WPObject, wpLockObject, BOOL, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpUnlockObject, BOOL, (SOMObject * somSelf), ())
// The folder that holds the object; null for the desktop itself and for objects in no folder.
WP_CALL(WPObject, wpQueryFolder, WPFolder*, (SOMObject * somSelf), ())
WP_CALL(WPObject, wpMoveObject, BOOL, (SOMObject * somSelf, WPObject* f), (, f))
WP_CALL(WPObject, wpCopyObject, WPObject*, (SOMObject * somSelf, WPObject* f, BOOL l), (, f, l))
WP_CALL(WPObject, wpCreateShadowObject, WPObject*, (SOMObject * somSelf, WPObject* f, BOOL l),
        (, f, l))

WP_CALL(M_WPObject, wpclsInitData, void, (SOMObject * somSelf), ())
WP_CALL(M_WPObject, wpclsNew, WPObject*, (SOMObject * somSelf, PSZ t, PSZ s, WPObject* f, BOOL l),
        (, t, s, f, l))
WP_CALL(M_WPObject, wpclsQueryFolder, WPObject*, (SOMObject * somSelf, PSZ loc, BOOL l), (, loc, l))
WP_CALL(M_WPObject, wpclsQueryStyle, ULONG, (SOMObject * somSelf), ())
WP_CALL(M_WPObject, wpclsQueryTitle, PSZ, (SOMObject * somSelf), ())
WP_CALL(M_WPObject, wpclsQueryIconData, ULONG, (SOMObject * somSelf, PICONINFO p), (, p))
WP_CALL(M_WPObject, wpclsQueryDefaultHelp, BOOL, (SOMObject * somSelf, PULONG id, PSZ lib),
        (, id, lib))
WP_CALL(M_WPObject, wpclsCreateDefaultTemplates, BOOL, (SOMObject * somSelf, WPObject* f), (, f))
