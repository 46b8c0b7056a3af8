// QRXTransIcon and M_QRXTransIcon: class creation, the object's icon block and pointer, the icon
// query, its menu items, its title (its entry's name) and its deletion.
#include "wps/qrxicon.h"

#include "platform/win_calls.h"
#include "platform/wpobject.h"
#include "wps/qrx_module.h"
#include "wps/qrxfold.h"
#include "wps/resources/qrx_resource_ids.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

extern "C" {
QRXTransIconClassDataStructure QRXTransIconClassData;
QRXTransIconCClassDataStructure QRXTransIconCClassData;
M_QRXTransIconClassDataStructure M_QRXTransIconClassData;
M_QRXTransIconCClassDataStructure M_QRXTransIconCClassData;
}

namespace qrx {

namespace {

constexpr const char* kUnit = "qrxicon";
constexpr ULONG kHeaderSize = sizeof(ICONINFO);

// Standard context-menu items an icon object does without: print, create shadow, pick up.
constexpr ULONG kRemovedMenuItems = CTXT_PRINT | CTXT_SHADOW | CTXT_PICKUP;
// An icon object is never printed and never linked (no shadows of it), and it never leaves its
// folder, neither moved nor copied.
constexpr ULONG kIconClassStyle =
    CLSSTYLE_NEVERPRINT | CLSSTYLE_NEVERLINK | CLSSTYLE_NEVERMOVE | CLSSTYLE_NEVERCOPY;
// The object styles that keep it in its folder; the shell's folders refuse a drag of it by them.
constexpr ULONG kStaysInFolder = OBJSTYLE_NOMOVE | OBJSTYLE_NOCOPY;

// The record each bound icon object stands for. The shell may call objects on several threads.
std::mutex bindingLock;
std::unordered_map<const SOMObject*, RecordIdentity>& bindings() {
  static std::unordered_map<const SOMObject*, RecordIdentity> byObject;
  return byObject;
}

void unbindIconObject(const SOMObject* object) {
  std::lock_guard<std::mutex> held(bindingLock);
  bindings().erase(object);
}

bool isBoundTo(const SOMObject* object, const char* library, ULONG offset) {
  std::lock_guard<std::mutex> held(bindingLock);
  const auto found = bindings().find(object);
  return found != bindings().end() && found->second.library == library &&
         found->second.offset == offset;
}

#define PARENT_ICON(method) \
  SOM_ParentNumResolve(WPObject, 1, QRXTransIconCClassData.parentMtab, method)
#define PARENT_ICON_CLASS(method) \
  SOM_ParentNumResolve(M_WPObject, 1, M_QRXTransIconCClassData.parentMtab, method)

// ---- New methods -------------------------------------------------------------------------

void QRXTransIcon_qrxSetFolder(QRXTransIcon* somSelf, QRXFolder* pFolder, ULONG ulEntryOffset) {
  QRXTransIconData* data = iconData(somSelf);
  data->pFolder = pFolder;
  data->ulEntryOffset = ulEntryOffset;
  if (!isIconFolder(pFolder)) {
    unbindIconObject(somSelf);
    return;
  }
  // The folder that made the object has bound it already; anyone else names a record by its
  // offset, and the object stands for what lies there now.
  const char* library = folderData(pFolder)->szLibraryPath;
  if (isBoundTo(somSelf, library, ulEntryOffset)) return;
  if (std::optional<RecordIdentity> record = readRecordAt(library, ulEntryOffset)) {
    bindIconObject(somSelf, std::move(*record));
  } else {
    unbindIconObject(somSelf);
  }
}

void QRXTransIcon_qrxCreateIcon(QRXTransIcon* somSelf) {
  QRXTransIconData* data = iconData(somSelf);
  if (data->pIconInfo == nullptr) return;
  data->hptrIcon = buildPointer(data->pIconInfo);
}

// ---- Overrides ---------------------------------------------------------------------------

BOOL QRXTransIcon_wpSetIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  // The object keeps only icon data, as one piece: header, then exactly cbIconData bytes.
  // Taking the bytes through pIconData, with the copy's header rebuilt, keeps the block sound
  // whatever the caller's cb says.
  if (pIconInfo == nullptr || pIconInfo->fFormat != ICON_DATA ||
      (pIconInfo->pIconData == nullptr && pIconInfo->cbIconData != 0)) {
    return FALSE;
  }
  QRXTransIconData* data = iconData(somSelf);
  const ULONG size = kHeaderSize + pIconInfo->cbIconData;
  ULONG rc = NO_ERROR;
  auto* copy = reinterpret_cast<PICONINFO>(_wpAllocMem(somSelf, size, &rc));
  if (copy == nullptr) return FALSE;
  *copy = ICONINFO{};
  copy->cb = size;
  copy->fFormat = ICON_DATA;
  copy->cbIconData = pIconInfo->cbIconData;
  copy->pIconData = reinterpret_cast<PBYTE>(copy) + kHeaderSize;
  if (pIconInfo->cbIconData != 0) {
    std::memcpy(copy->pIconData, pIconInfo->pIconData, pIconInfo->cbIconData);
  }

  if (data->pIconInfo != nullptr) _wpFreeMem(somSelf, reinterpret_cast<PBYTE>(data->pIconInfo));
  if (data->hptrIcon != NULLHANDLE) WinDestroyPointer(data->hptrIcon);
  data->hptrIcon = NULLHANDLE;
  data->pIconInfo = copy;

  _qrxCreateIcon(somSelf);
  _wpModifyStyle(somSelf, OBJSTYLE_NOTDEFAULTICON, OBJSTYLE_NOTDEFAULTICON);
  _wpSetIcon(somSelf, data->hptrIcon);
  return TRUE;
}

ULONG QRXTransIcon_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  const QRXTransIconData* data = iconData(somSelf);
  // An object that was never given an icon shows its class icon.
  if (data->pIconInfo == nullptr) return PARENT_ICON(wpQueryIconData)(somSelf, pIconInfo);
  const ULONG size = kHeaderSize + data->pIconInfo->cbIconData;
  // Without a buffer the call asks how large one must be.
  if (pIconInfo == nullptr) return size;
  pIconInfo->fFormat = ICON_DATA;
  pIconInfo->pszFileName = nullptr;
  pIconInfo->hmod = NULLHANDLE;
  pIconInfo->resid = 0;
  pIconInfo->cbIconData = data->pIconInfo->cbIconData;
  if (size > pIconInfo->cb) return 0;
  pIconInfo->pIconData = reinterpret_cast<PBYTE>(pIconInfo) + kHeaderSize;
  std::memcpy(pIconInfo->pIconData, data->pIconInfo->pIconData, data->pIconInfo->cbIconData);
  return size;
}

ULONG QRXTransIcon_wpFilterPopupMenu(WPObject* somSelf, ULONG ulFlags, HWND hwndCnr,
                                     BOOL fMultiSelect) {
  return PARENT_ICON(wpFilterPopupMenu)(somSelf, ulFlags, hwndCnr, fMultiSelect) &
         ~kRemovedMenuItems;
}

BOOL QRXTransIcon_wpModifyPopupMenu(WPObject* somSelf, HWND hwndMenu, HWND hwndCnr,
                                    ULONG iPosition) {
  _wpInsertPopupMenuItems(somSelf, hwndMenu, 4, moduleHandle(), QRX_MENU_EXTRACT, SUBMENU_MAIN);
  _wpInsertPopupMenuItems(somSelf, hwndMenu, 0, moduleHandle(), QRX_MENU_ICONEDITOR, SUBMENU_OPEN);
  return PARENT_ICON(wpModifyPopupMenu)(somSelf, hwndMenu, hwndCnr, iPosition);
}

BOOL QRXTransIcon_wpMenuItemSelected(WPObject* somSelf, HWND hwndFrame, ULONG ulMenuId) {
  if (ulMenuId == QRX_MENUID_EXTRACT) {
    qrxExtractIcon(static_cast<QRXTransIcon*>(somSelf), hwndFrame);
    return FALSE;
  }
  return PARENT_ICON(wpMenuItemSelected)(somSelf, hwndFrame, ulMenuId);
}

ULONG QRXTransIcon_wpDelete(WPObject* somSelf, ULONG fConfirmations) {
  // What the record needs is taken now: once the shell has deleted the object, its data is gone.
  const std::optional<RecordIdentity> record = boundRecord(somSelf);
  WPObject* folder = _wpQueryFolder(somSelf);
  const HPOINTER pointer = iconData(somSelf)->hptrIcon;

  // The record is marked only when the object is really deleted: a deletion the user cancels at
  // the confirmation keeps both the object and its icon in the library.
  const ULONG result = PARENT_ICON(wpDelete)(somSelf, fConfirmations);
  if (result != OK_DELETE) return result;
  if (record) deleteIconRecord(folder, *record);
  // The shell releases the object's own memory, the icon block among it, with the object.
  if (pointer != NULLHANDLE) WinDestroyPointer(pointer);
  return result;
}

BOOL QRXTransIcon_wpSetTitle(WPObject* somSelf, PSZ pszNewTitle) {
  // The title is the entry's name: the object takes a new one only once its record has it, so
  // that it never shows a name its library does not keep. An object without a record (while it
  // is being made, or one made by hand) has nothing to keep it in.
  std::optional<RecordIdentity> record = boundRecord(somSelf);
  if (record && pszNewTitle != nullptr) {
    const char* now = _wpQueryTitle(somSelf);
    if (now == nullptr || std::strcmp(now, pszNewTitle) != 0) {
      if (!renameRecord(*record, pszNewTitle)) return FALSE;
      bindIconObject(somSelf, std::move(*record));
    }
  }
  return PARENT_ICON(wpSetTitle)(somSelf, pszNewTitle);
}

void QRXTransIcon_wpUnInitData(WPObject* somSelf) {
  // Every way an object goes (deleted, freed with its folder, dropped by a shell that closes)
  // passes here before its memory is given back.
  forgetEditorWatches(somSelf);
  unbindIconObject(somSelf);
  PARENT_ICON(wpUnInitData)(somSelf);
}

BOOL QRXTransIcon_wpModifyStyle(WPObject* somSelf, ULONG ulStyleFlags, ULONG ulStyleMask) {
  return PARENT_ICON(wpModifyStyle)(somSelf, ulStyleFlags | (ulStyleMask & kStaysInFolder),
                                    ulStyleMask);
}

BOOL QRXTransIcon_wpSetup(WPObject* somSelf, PSZ pszSetupString) {
  // "NOMOVE=NO" and "NOCOPY=NO" are not taken.
  const BOOL result = PARENT_ICON(wpSetup)(somSelf, pszSetupString);
  _wpModifyStyle(somSelf, kStaysInFolder, kStaysInFolder);
  return result;
}

ULONG M_QRXTransIcon_wpclsQueryStyle(M_WPObject* somSelf) {
  return PARENT_ICON_CLASS(wpclsQueryStyle)(somSelf) | kIconClassStyle;
}

ULONG M_QRXTransIcon_wpclsQueryIconData(M_WPObject*, PICONINFO pIconInfo) {
  if (pIconInfo != nullptr) {
    pIconInfo->fFormat = ICON_RESOURCE;
    pIconInfo->hmod = moduleHandle();
    pIconInfo->resid = QRX_PTR_ICON;
  }
  return kHeaderSize;
}

}  // namespace

bool isIconObject(SOMObject* object) {
  return object != nullptr && QRXTransIconClassData.classObject != nullptr &&
         _somIsA(object, QRXTransIconClassData.classObject);
}

void bindIconObject(SOMObject* object, RecordIdentity record) {
  if (object == nullptr) return;
  std::lock_guard<std::mutex> held(bindingLock);
  bindings().insert_or_assign(object, std::move(record));
}

std::optional<RecordIdentity> boundRecord(SOMObject* object) {
  std::lock_guard<std::mutex> held(bindingLock);
  const auto found = bindings().find(object);
  if (found == bindings().end()) return std::nullopt;
  return found->second;
}

}  // namespace qrx

// ---- Class creation ----------------------------------------------------------------------

using namespace qrx;
using tessaly::som::body;
using tessaly::som::buildClass;
using tessaly::som::ClassLayout;

extern "C" SOMClass* M_QRXTransIconNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{
      .name = "M_QRXTransIcon",
      .unit = kUnit,
      .classObject = &M_QRXTransIconClassData.classObject,
      .parentNew = M_WPTransientNewClass,
      .parentName = "M_WPTransient",
      .overrides = {{"wpclsQueryIconData", body(M_QRXTransIcon_wpclsQueryIconData)},
                    {"wpclsQueryStyle", body(M_QRXTransIcon_wpclsQueryStyle)}},
      .parentMtab = &M_QRXTransIconCClassData.parentMtab,
      .dataToken = &M_QRXTransIconCClassData.instanceDataToken};
  return buildClass(layout, major, minor);
}

extern "C" SOMClass* QRXTransIconNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{
      .name = "QRXTransIcon",
      .unit = kUnit,
      .classObject = &QRXTransIconClassData.classObject,
      .parentNew = WPTransientNewClass,
      .parentName = "WPTransient",
      .metaNew = M_QRXTransIconNewClass,
      .metaName = "M_QRXTransIcon",
      .instanceSize = sizeof(QRXTransIconData),
      .methods = {{"qrxSetFolder", body(QRXTransIcon_qrxSetFolder),
                   &QRXTransIconClassData.qrxSetFolder},
                  {"qrxCreateIcon", body(QRXTransIcon_qrxCreateIcon),
                   &QRXTransIconClassData.qrxCreateIcon}},
      .overrides = {{"wpDrop", body(QRXTransIcon_wpDrop)},
                    {"wpDragOver", body(QRXTransIcon_wpDragOver)},
                    {"wpDelete", body(QRXTransIcon_wpDelete)},
                    {"wpSetTitle", body(QRXTransIcon_wpSetTitle)},
                    {"wpUnInitData", body(QRXTransIcon_wpUnInitData)},
                    {"wpModifyStyle", body(QRXTransIcon_wpModifyStyle)},
                    {"wpSetup", body(QRXTransIcon_wpSetup)},
                    {"wpOpen", body(QRXTransIcon_wpOpen)},
                    {"wpSetIconData", body(QRXTransIcon_wpSetIconData)},
                    {"wpQueryIconData", body(QRXTransIcon_wpQueryIconData)},
                    {"wpFilterPopupMenu", body(QRXTransIcon_wpFilterPopupMenu)},
                    {"wpModifyPopupMenu", body(QRXTransIcon_wpModifyPopupMenu)},
                    {"wpMenuItemSelected", body(QRXTransIcon_wpMenuItemSelected)}},
      .parentMtab = &QRXTransIconCClassData.parentMtab,
      .dataToken = &QRXTransIconCClassData.instanceDataToken};
  return buildClass(layout, major, minor);
}
