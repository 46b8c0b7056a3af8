// Giving an icon object's icon to the objects dropped on it.
//
// Every dragged shell object takes the icon; icon objects and icon files are refused for the
// whole drag, because dropping them here would read as "add to the library", which is the
// folder's business and not the icon object's. Items that do not come from the shell carry no
// object and are refused as well: their item identifier is not a container record, and taking it
// for one would read memory that belongs to somebody else.
#include "platform/drg.h"
#include "platform/som.h"
#include "platform/wpfilesys.h"
#include "platform/wpobject.h"
#include "platform/wpshadow.h"
#include "wps/qrx_module.h"
#include "wps/qrxicon.h"

namespace qrx {

namespace {

// The shell object a drag item carries; null for items that did not come from the shell and for
// objects that are gone.
WPObject* draggedObject(const DRAGITEM* item) {
  if (item == nullptr || item->ulItemID == 0) return nullptr;
  return OBJECT_FROM_PREC(item->ulItemID);
}

bool isIconFileObject(SOMObject* object) {
  SOMClass* iconFileClass = WPIconNewClass(0, 0);
  return iconFileClass != nullptr && _somIsA(object, iconFileClass);
}

}  // namespace

MRESULT QRXTransIcon_wpDragOver(WPObject* /*somSelf*/, HWND /*hwndCnr*/, PDRAGINFO pdrgInfo) {
  const ULONG count = pdrgInfo == nullptr ? 0 : pdrgInfo->cditem;
  for (ULONG i = 0; i < count; ++i) {
    WPObject* object = draggedObject(DrgQueryDragitemPtr(pdrgInfo, i));
    if (object == nullptr || isIconObject(object) || isIconFileObject(object)) {
      return MRFROM2SHORT(DOR_NEVERDROP, DO_UNKNOWN);
    }
  }
  return MRFROM2SHORT(DOR_DROP, DO_UNKNOWN);
}

MRESULT QRXTransIcon_wpDrop(WPObject* somSelf, HWND /*hwndCnr*/, PDRAGINFO pdrgInfo,
                            PDRAGITEM pdrgItem) {
  WPObject* object = draggedObject(pdrgItem);
  if (object == nullptr) return nullptr;

  SOMClass* shadowClass = WPShadowNewClass(0, 0);
  if (shadowClass != nullptr && _somIsA(object, shadowClass)) {
    object = _wpQueryShadowedObject(object, FALSE);
    if (object == nullptr) return nullptr;
  }

  PICONINFO block = iconData(somSelf)->pIconInfo;
  if (block == nullptr) return nullptr;

  // A copy drop gives a folder its second (open-folder) icon, where the shell keeps one.
  if (multiIconShell() && pdrgInfo != nullptr && pdrgInfo->usOperation == DO_COPY) {
    somId setIconN = somIdFromString("wpSetIconDataN");
    if (_somRespondsTo(object, setIconN)) {
      BOOL ignored = FALSE;
      somDispatch<somTP_WPObject_wpSetIconDataN>(object, &ignored, setIconN, block, ULONG{1});
      return nullptr;
    }
  }
  _wpSetIconData(object, block);
  return nullptr;
}

}  // namespace qrx
