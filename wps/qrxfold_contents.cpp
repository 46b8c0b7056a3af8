// An Icon Folder's contents: filling the folder from its library (one icon object per live
// record, in file order), making one icon object, and adding the icons of objects dropped on it.
#include "library/entry_names.h"
#include "platform/dos_calls.h"
#include "platform/wpobject.h"
#include "platform/wpshadow.h"
#include "wps/library_access.h"
#include "wps/qrx_module.h"
#include "wps/qrxfold.h"
#include "wps/qrxicon.h"

#include <optional>
#include <string>

namespace qrx {

namespace {

// The drop work block: an icon block header with room behind it for what the shell writes.
constexpr ULONG kDropBlockSize = 50000;

// Set once the first icon object of the process has been made (and the "Dummy" attempted).
bool dummyDone = false;

void makeDummyObject(SOMClass* iconClass) {
  WPObject* nowhere = _wpclsQueryFolder(iconClass, const_cast<PSZ>("<WP_NOWHERE>"), TRUE);
  if (nowhere != nullptr) {
    _wpclsNew(iconClass, const_cast<PSZ>("Dummy"), nullptr, nowhere, FALSE);
    _wpUnlockObject(nowhere);
  }
  dummyDone = true;
}

}  // namespace

QRXTransIcon* createIconObject(QRXFolder* folder, const RecordIdentity& record, PICONINFO block) {
  SOMClass* iconClass = QRXTransIconNewClass(0, 0);
  if (iconClass == nullptr) return nullptr;
  WPObject* object =
      _wpclsNew(iconClass, const_cast<PSZ>(record.name.c_str()), nullptr, folder, FALSE);
  if (object == nullptr) return nullptr;
  ++folderData(folder)->ulObjectCount;
  _wpSetIconData(object, block);
  // Bound before qrxSetFolder, which then has no need to read the record again.
  bindIconObject(object, record);
  _qrxSetFolder(object, folder, record.offset);
  if (!dummyDone) makeDummyObject(iconClass);
  return static_cast<QRXTransIcon*>(object);
}

BOOL QRXFolder_wpPopulate(WPFolder* somSelf, ULONG ulReserved, PSZ pszPath, BOOL fFoldersOnly) {
  QRXFolderData* data = folderData(somSelf);
  if (!data->fPopulated && !data->fKeepEntries) {
    auto* folder = static_cast<QRXFolder*>(somSelf);
    const bool read = readLibrary(data->szLibraryPath, _wpQueryTitle(somSelf),
                                  [folder](const RecordIdentity& record, PICONINFO block) {
                                    createIconObject(folder, record, block);
                                  });
    if (read) data->fPopulated = TRUE;
  }
  return SOM_ParentNumResolve(WPFolder, 1, QRXFolderCClassData.parentMtab, wpPopulate)(
      somSelf, ulReserved, pszPath, fFoldersOnly);
}

MRESULT QRXFolder_wpDrop(WPObject* somSelf, HWND, PDRAGINFO pDragInfo, PDRAGITEM pDragItem) {
  if (pDragInfo == nullptr || pDragItem == nullptr) return 0;
  // Items that did not come from the shell carry no object and are passed over.
  WPObject* dropped = OBJECT_FROM_PREC(pDragItem->ulItemID);
  if (dropped == nullptr) return 0;

  PVOID memory = nullptr;
  if (DosAllocMem(&memory, kDropBlockSize, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
    return 0;
  }
  auto* block = static_cast<PICONINFO>(memory);

  WPObject* source = dropped;
  if (_somIsA(source, WPShadowClassData.classObject)) {
    source = _wpQueryShadowedObject(source, FALSE);
  }
  bool added = false;
  if (source != nullptr) {
    block->cb = kDropBlockSize;
    _wpQueryIconData(source, block);
    // A copy drop takes the second icon (a folder's open icon) where the shell keeps one.
    const somId queryIconDataN = somIdFromString("wpQueryIconDataN");
    if (multiIconShell() && pDragInfo->usOperation == DO_COPY &&
        _somRespondsTo(source, queryIconDataN)) {
      block->cb = kDropBlockSize;
      ULONG answer = 0;
      somDispatch<somTP_WPObject_wpQueryIconDataN>(source, &answer, queryIconDataN, block,
                                                   ULONG{1});
    }
    if (block->fFormat == ICON_DATA) block->cb = block->cbIconData + sizeof(ICONINFO);

    const std::string name = tessaly::entryNameFromTitle(_wpQueryTitle(source));
    auto* folder = static_cast<QRXFolder*>(somSelf);
    std::optional<RecordIdentity> record;
    if (loadIconBlock(block)) {
      record = appendIcon(folderData(folder)->szLibraryPath, name.c_str(), block);
    }
    // Whatever kept the icon out (an icon that cannot be stored, a library that is full, is no
    // library or cannot be opened), the drop was refused, and the user hears so.
    if (!record) {
      soundAlarm();
    } else if (folderData(folder)->fPopulated) {
      createIconObject(folder, *record, block);
    }
    added = record.has_value();
  }
  DosFreeMem(memory);

  // A moved icon object leaves its own library: its folder marks its record deleted.
  if (added && isIconObject(source) && pDragInfo->usOperation == DO_MOVE) {
    _wpDelete(source, 0);
  }
  return 0;
}

}  // namespace qrx
