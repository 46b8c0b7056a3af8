// QRXFolder, the Icon Folder: a folder bound to one library file that shows the library's icons
// as icon objects (QRXTransIcon), and its metaclass M_QRXFolder.
//
//   qrxfold.cpp            class creation, saved state, setup string, views, menus, settings
//                          pages, renaming, emptying and deleting the folder, templates;
//   qrxfold_contents.cpp   filling the folder from its library, making icon objects, and
//                          adding the icons of objects dropped on the folder;
//   qrx_library_page.cpp   the "~Library" settings page (qrxLibraryPageProc);
//   qrx_product_info.cpp   the product information dialog (qrxProductInfoProc).
#pragma once

#include "platform/drg.h"
#include "platform/os2def.h"
#include "platform/som.h"
#include "platform/wpfolder.h"
#include "wps/library_access.h"
#include "wps/qrx_export.h"

#include <string>

struct QRXTransIcon;
struct QRXFolder : WPFolder {};
struct M_QRXFolder : M_WPFolder {};

// Longest library path, terminator included.
inline constexpr ULONG kLibraryPathSize = 256;

// The class's own part of every Icon Folder.
struct QRXFolderData {
  ULONG ulObjectCount;  // icon objects made since the folder was last emptied
  BOOL fPopulated;      // filled from its library (or the library was created)
  BOOL fKeepEntries;    // while set, deleting icon objects leaves the library unchanged
  CHAR szLibraryPath[kLibraryPathSize];  // the library file; empty when none is set
};

typedef ULONG somTP_QRXFolder_DeskMan2QuerySetup(QRXFolder* somSelf, SOMObject* pSetupCollector);
typedef somTP_QRXFolder_DeskMan2QuerySetup* somTD_QRXFolder_DeskMan2QuerySetup;
typedef ULONG somTP_QRXFolder_qrxDeleteIcon(QRXFolder* somSelf, ULONG ulEntryOffset, PSZ pszTitle);
typedef somTP_QRXFolder_qrxDeleteIcon* somTD_QRXFolder_qrxDeleteIcon;

extern "C" {
struct QRXFolderClassDataStructure {
  SOMClass* classObject;
  somMToken DeskMan2QuerySetup;
  somMToken qrxDeleteIcon;
};
struct QRXFolderCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
struct M_QRXFolderClassDataStructure {
  SOMClass* classObject;
};
struct M_QRXFolderCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};

QRX_EXPORT extern QRXFolderClassDataStructure QRXFolderClassData;
QRX_EXPORT extern QRXFolderCClassDataStructure QRXFolderCClassData;
QRX_EXPORT extern M_QRXFolderClassDataStructure M_QRXFolderClassData;
QRX_EXPORT extern M_QRXFolderCClassDataStructure M_QRXFolderCClassData;

QRX_EXPORT SOMClass* QRXFolderNewClass(integer4 major, integer4 minor);
QRX_EXPORT SOMClass* M_QRXFolderNewClass(integer4 major, integer4 minor);
}

inline ULONG _DeskMan2QuerySetup(SOMObject* somSelf, SOMObject* pSetupCollector) {
  return SOM_Resolve(somSelf, QRXFolder, DeskMan2QuerySetup)(static_cast<QRXFolder*>(somSelf),
                                                             pSetupCollector);
}
inline ULONG _qrxDeleteIcon(SOMObject* somSelf, ULONG ulEntryOffset, PSZ pszTitle) {
  return SOM_Resolve(somSelf, QRXFolder, qrxDeleteIcon)(static_cast<QRXFolder*>(somSelf),
                                                        ulEntryOffset, pszTitle);
}

namespace qrx {

inline QRXFolderData* folderData(SOMObject* somSelf) {
  return static_cast<QRXFolderData*>(
      somDataResolve(somSelf, QRXFolderCClassData.instanceDataToken));
}

// True when the object is an Icon Folder (the class must exist).
bool isIconFolder(SOMObject* object);

// Deletes every icon object in the folder without confirmation and with fKeepEntries set, so
// that the library keeps every record; objects of other classes stay. Leaves the folder bound
// but empty: fPopulated clear, ulObjectCount 0, fKeepEntries as it was.
void emptyFolder(QRXFolder* folder);

// The folder's part when one of its icon objects has been deleted: nothing while the folder
// keeps its entries (it is emptying or deleting itself), else the object's record is marked
// deleted in the object's own library, found again wherever glyphbox has put it. A record that
// cannot be found changes nothing and sounds the alarm tone.
void deleteIconRecord(WPObject* folder, RecordIdentity record);

// Makes one icon object in the folder for the record, titled with its name and holding a copy of
// the icon of `block`; answers it, or null.
QRXTransIcon* createIconObject(QRXFolder* folder, const RecordIdentity& record, PICONINFO block);

// Defined in qrx_library_page.cpp and qrx_product_info.cpp.
MRESULT EXPENTRY qrxLibraryPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY qrxProductInfoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace qrx
