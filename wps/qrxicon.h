// QRXTransIcon, the shell object that stands for one icon of a library, and its metaclass
// M_QRXTransIcon. An Icon Folder makes one for every live record of its library while it is
// populated; the object holds its own copy of the icon as an icon block and stands for its record
// by the record's identity (library path, offset and contents; see library_access.h), so that it
// changes that record and no other, whatever rewrote the library meanwhile.
//
// An icon object never leaves its folder: it is never moved or copied anywhere else (the class
// style says so, and the object keeps those styles whatever a setup string asks), so a drag of it
// over any other folder is answered "no drop". Dropped on an Icon Folder, it is not moved: that
// folder adds its icon to its own library (and, for a move, deletes the object). Its record and
// its folder therefore always belong together, and an object never outlives the folder that made
// it.
//
// The class is written in three files:
//   qrxicon.cpp         class creation, the icon block and pointer, the icon query, the menus,
//                       the title (the entry's name, renamed in the library) and deletion;
//   qrxicon_drop.cpp    giving the icon to objects dropped on it (QRXTransIcon_wpDragOver,
//                       QRXTransIcon_wpDrop);
//   qrxicon_edit.cpp    extraction to an icon file (qrxExtractIcon, run by the "E~xtract..."
//                       item) and the icon-editor round trip (QRXTransIcon_wpOpen).
// The class table in qrxicon.cpp installs the functions declared below under "defined in".
#pragma once

#include "platform/drg.h"
#include "platform/os2def.h"
#include "platform/som.h"
#include "platform/wptransient.h"
#include "wps/library_access.h"
#include "wps/qrx_export.h"

#include <optional>

struct QRXFolder;
struct QRXTransIcon : WPTransient {};
struct M_QRXTransIcon : M_WPTransient {};

// The class's own part of every icon object.
struct QRXTransIconData {
  PICONINFO pIconInfo;  // the object's own icon block (header, then the icon-file bytes)
  HPOINTER hptrIcon;    // pointer built from the block; the object's displayed icon
  ULONG ulEntryOffset;  // offset of the icon's record in the library file, when last seen
  QRXFolder* pFolder;   // the Icon Folder that made the object; the record is known apart
  ULONG ulReserved;     // no operation uses it
};

typedef void somTP_QRXTransIcon_qrxSetFolder(QRXTransIcon* somSelf, QRXFolder* pFolder,
                                             ULONG ulEntryOffset);
typedef somTP_QRXTransIcon_qrxSetFolder* somTD_QRXTransIcon_qrxSetFolder;
typedef void somTP_QRXTransIcon_qrxCreateIcon(QRXTransIcon* somSelf);
typedef somTP_QRXTransIcon_qrxCreateIcon* somTD_QRXTransIcon_qrxCreateIcon;

extern "C" {
struct QRXTransIconClassDataStructure {
  SOMClass* classObject;
  somMToken qrxSetFolder;
  somMToken qrxCreateIcon;
};
struct QRXTransIconCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};
struct M_QRXTransIconClassDataStructure {
  SOMClass* classObject;
};
struct M_QRXTransIconCClassDataStructure {
  somMethodTabs parentMtab;
  somDToken instanceDataToken;
};

QRX_EXPORT extern QRXTransIconClassDataStructure QRXTransIconClassData;
QRX_EXPORT extern QRXTransIconCClassDataStructure QRXTransIconCClassData;
QRX_EXPORT extern M_QRXTransIconClassDataStructure M_QRXTransIconClassData;
QRX_EXPORT extern M_QRXTransIconCClassDataStructure M_QRXTransIconCClassData;

QRX_EXPORT SOMClass* QRXTransIconNewClass(integer4 major, integer4 minor);
QRX_EXPORT SOMClass* M_QRXTransIconNewClass(integer4 major, integer4 minor);
}

// Calls of the new methods through their tokens.
inline void _qrxSetFolder(SOMObject* somSelf, QRXFolder* pFolder, ULONG ulEntryOffset) {
  SOM_Resolve(somSelf, QRXTransIcon, qrxSetFolder)(static_cast<QRXTransIcon*>(somSelf), pFolder,
                                                   ulEntryOffset);
}
inline void _qrxCreateIcon(SOMObject* somSelf) {
  SOM_Resolve(somSelf, QRXTransIcon, qrxCreateIcon)(static_cast<QRXTransIcon*>(somSelf));
}

namespace qrx {

// The icon object's own data.
inline QRXTransIconData* iconData(SOMObject* somSelf) {
  return static_cast<QRXTransIconData*>(
      somDataResolve(somSelf, QRXTransIconCClassData.instanceDataToken));
}

// True when the object is an icon object (the class must exist).
bool isIconObject(SOMObject* object);

// The record the icon object stands for. The folder binds an object as it makes it; qrxSetFolder
// binds it to the record that lies at the offset it is given. An object without a record (the
// "Dummy", one made by hand) changes no library.
void bindIconObject(SOMObject* object, RecordIdentity record);
std::optional<RecordIdentity> boundRecord(SOMObject* object);

// Defined in qrxicon_drop.cpp.
MRESULT QRXTransIcon_wpDragOver(WPObject* somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo);
MRESULT QRXTransIcon_wpDrop(WPObject* somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo,
                            PDRAGITEM pdrgItem);

// Defined in qrxicon_edit.cpp. wpMenuItemSelected runs qrxExtractIcon for "E~xtract..." and
// answers FALSE after it.
HWND QRXTransIcon_wpOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param);
void qrxExtractIcon(QRXTransIcon* somSelf, HWND hwndFrame);
// Detaches every running editor round trip from an object that is going away, so that the
// editor's end notice never touches it; wpUnInitData calls it, before the object is freed.
void forgetEditorWatches(SOMObject* object);

}  // namespace qrx
