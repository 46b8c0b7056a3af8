// The shell's folder class WPFolder and its metaclass. A folder holds objects; opening its
// contents view populates it first (wpPopulate, through the token, so a subclass fills itself).
// Its objects are in the order they were put there; wpQueryContent walks them.
#pragma once

#include "platform/wpfilesys.h"

struct WPFolder : WPFileSystem {};
struct M_WPFolder : M_WPFileSystem {};

// wpQueryContent: which object of the folder to answer. QC_NEXT answers the one after Object, or
// null at the end and for an object the folder does not hold.
#define QC_FIRST 0
#define QC_NEXT 1
#define QC_LAST 2

WP_DECLARE(WPFolder, BOOL, wpPopulate,
           (WPFolder * somSelf, ULONG ulReserved, PSZ pszPath, BOOL fFoldersOnly))
WP_DECLARE(WPFolder, WPObject*, wpQueryContent,
           (WPFolder * somSelf, WPObject* Object, ULONG ulOption))
WP_DECLARE(WPFolder, BOOL, wpRefresh, (WPFolder * somSelf, ULONG ulView, PVOID pReserved))
WP_DECLARE(WPFolder, ULONG, wpAddFolderView1Page, (WPFolder * somSelf, HWND hwndNotebook))
WP_DECLARE(WPFolder, ULONG, wpAddFolderView2Page, (WPFolder * somSelf, HWND hwndNotebook))
WP_DECLARE(WPFolder, ULONG, wpAddFolderView3Page, (WPFolder * somSelf, HWND hwndNotebook))
WP_DECLARE(WPFolder, ULONG, wpAddFolderIncludePage, (WPFolder * somSelf, HWND hwndNotebook))
WP_DECLARE(WPFolder, ULONG, wpAddFolderSortPage, (WPFolder * somSelf, HWND hwndNotebook))

extern "C" {
struct WPFolderClassDataStructure {
  SOMClass* classObject;
  somMToken wpPopulate, wpQueryContent, wpRefresh, wpAddFolderView1Page, wpAddFolderView2Page,
      wpAddFolderView3Page, wpAddFolderIncludePage, wpAddFolderSortPage;
};
extern WPFolderClassDataStructure WPFolderClassData;
struct WPFolderCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
extern WPFolderCClassDataStructure WPFolderCClassData;
struct M_WPFolderClassDataStructure {
  SOMClass* classObject;
};
extern M_WPFolderClassDataStructure M_WPFolderClassData;

SOMClass* WPFolderNewClass(integer4 major, integer4 minor);
SOMClass* M_WPFolderNewClass(integer4 major, integer4 minor);
}

WP_CALL(WPFolder, wpPopulate, BOOL, (SOMObject * somSelf, ULONG r, PSZ p, BOOL f), (, r, p, f))
WP_CALL(WPFolder, wpQueryContent, WPObject*, (SOMObject * somSelf, WPObject* o, ULONG q), (, o, q))
WP_CALL(WPFolder, wpRefresh, BOOL, (SOMObject * somSelf, ULONG v, PVOID r), (, v, r))
WP_CALL(WPFolder, wpAddFolderView1Page, ULONG, (SOMObject * somSelf, HWND n), (, n))
WP_CALL(WPFolder, wpAddFolderView2Page, ULONG, (SOMObject * somSelf, HWND n), (, n))
WP_CALL(WPFolder, wpAddFolderView3Page, ULONG, (SOMObject * somSelf, HWND n), (, n))
WP_CALL(WPFolder, wpAddFolderIncludePage, ULONG, (SOMObject * somSelf, HWND n), (, n))
WP_CALL(WPFolder, wpAddFolderSortPage, ULONG, (SOMObject * somSelf, HWND n), (, n))
