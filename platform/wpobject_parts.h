// The bodies of WPObject's methods that live outside wpobject.cpp (its icons, views and
// settings notebook, and menu), for the class's layout there. Not for anyone else: callers use
// the methods through their tokens.
#pragma once

#include "platform/wpobject.h"

namespace tessaly::shell {

// wpobject_icons.cpp
BOOL WPObject_wpSetIconData(WPObject* somSelf, PICONINFO pIconInfo);
ULONG WPObject_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo);
BOOL WPObject_wpSetIconDataN(WPObject* somSelf, PICONINFO pIconInfo, ULONG ulIndex);
ULONG WPObject_wpQueryIconDataN(WPObject* somSelf, PICONINFO pIconInfo, ULONG ulIndex);
BOOL WPObject_wpSetIcon(WPObject* somSelf, HPOINTER hptrNewIcon);
HPOINTER WPObject_wpQueryIcon(WPObject* somSelf);

// wpobject_views.cpp
ULONG WPObject_wpQueryDefaultView(WPObject* somSelf);
HWND WPObject_wpViewObject(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param);
HWND WPObject_wpOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param);
BOOL WPObject_wpAddToObjUseList(WPObject* somSelf, PUSEITEM pUseItem);
BOOL WPObject_wpDeleteFromObjUseList(WPObject* somSelf, PUSEITEM pUseItem);
BOOL WPObject_wpClose(WPObject* somSelf);
BOOL WPObject_wpAddSettingsPages(WPObject* somSelf, HWND hwndNotebook);
ULONG WPObject_wpAddObjectGeneralPage(WPObject* somSelf, HWND hwndNotebook);
ULONG WPObject_wpInsertSettingsPage(WPObject* somSelf, HWND hwndNotebook, PPAGEINFO ppageinfo);

// wpobject_menu.cpp
ULONG WPObject_wpFilterPopupMenu(WPObject* somSelf, ULONG ulFlags, HWND hwndCnr, BOOL fMultiSelect);
BOOL WPObject_wpModifyPopupMenu(WPObject* somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition);
BOOL WPObject_wpInsertPopupMenuItems(WPObject* somSelf, HWND hwndMenu, ULONG iPosition,
                                     HMODULE hmod, ULONG MenuID, ULONG SubMenuID);
BOOL WPObject_wpMenuItemSelected(WPObject* somSelf, HWND hwndFrame, ULONG ulMenuId);
BOOL WPObject_wpDisplayHelp(WPObject* somSelf, ULONG HelpPanelId, PSZ HelpLibrary);

}  // namespace tessaly::shell
