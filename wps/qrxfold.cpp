// QRXFolder and M_QRXFolder: class creation, the folder's data and saved state, its setup
// string, views, menus and settings pages, renaming its library, emptying and deleting itself,
// and the class's template.
#include "wps/qrxfold.h"

#include "platform/win_calls.h"
#include "platform/wpobject.h"
#include "wps/library_access.h"
#include "wps/qrx_module.h"
#include "wps/qrxicon.h"
#include "wps/resources/qrx_resource_ids.h"

#include <cstring>
#include <vector>

extern "C" {
QRXFolderClassDataStructure QRXFolderClassData;
QRXFolderCClassDataStructure QRXFolderCClassData;
M_QRXFolderClassDataStructure M_QRXFolderClassData;
M_QRXFolderCClassDataStructure M_QRXFolderCClassData;
}

namespace qrx {

// Defined in qrxfold_contents.cpp.
BOOL QRXFolder_wpPopulate(WPFolder* somSelf, ULONG ulReserved, PSZ pszPath, BOOL fFoldersOnly);
MRESULT QRXFolder_wpDrop(WPObject* somSelf, HWND hwndCnr, PDRAGINFO pDragInfo, PDRAGITEM pDragItem);

namespace {

constexpr const char* kUnit = "qrxfold";
constexpr ULONG kSavedPathKey = 103;
constexpr const char* kSetupKeyword = "GLYPHBOXRARY";
constexpr const char* kClassTitle = "Icon Folder";
constexpr const char* kTemplateId = "<QRX_TMPL>";
constexpr const char* kTemplateFolderId = "<QRX_ICONS>";
constexpr const char* kTemplateSetup = "OBJECTID=<QRX_TMPL>;NODELETE=NO;TEMPLATE=YES";

// Class style bit the folder class adds to its parent's.
constexpr ULONG kFolderClassStyle = 0x10;
// Menu filter: "Create another" is always offered; "Sort" and "Arrange" never.
constexpr ULONG kAddedMenuItems = CTXT_CRANOTHER;
constexpr ULONG kRemovedMenuItems = CTXT_SORT | CTXT_ARRANGE;
// Drag-over answer of a folder without a library: never drop, default operation.
constexpr ULONG kNeverDrop = (static_cast<ULONG>(DO_DEFAULT) << 16) | DOR_NEVERDROP;

// Set once the class's template exists (or was found) in this process.
bool templateDone = false;

#define PARENT_FOLDER(cls, method) \
  SOM_ParentNumResolve(cls, 1, QRXFolderCClassData.parentMtab, method)
#define PARENT_FOLDER_CLASS(method) \
  SOM_ParentNumResolve(M_WPObject, 1, M_QRXFolderCClassData.parentMtab, method)

PSZ className(WPObject* somSelf) { return const_cast<PSZ>(_somGetClassName(somSelf)); }

// ---- New methods -------------------------------------------------------------------------

ULONG QRXFolder_DeskMan2QuerySetup(QRXFolder* somSelf, SOMObject* pSetupCollector) {
  typedef ULONG somTP_addSetup(SOMObject * somSelf, PSZ pszKey, PSZ pszValue);
  if (pSetupCollector == nullptr) return 0;
  // What the collector answers is its own business.
  somDispatch<somTP_addSetup>(pSetupCollector, static_cast<ULONG*>(nullptr),
                              somIdFromString("addSetup"), const_cast<PSZ>(kSetupKeyword),
                              folderData(somSelf)->szLibraryPath);
  return 0;
}

ULONG QRXFolder_qrxDeleteIcon(QRXFolder* somSelf, ULONG ulEntryOffset, PSZ) {
  QRXFolderData* data = folderData(somSelf);
  if (data->fKeepEntries) return 0;
  markIconDeleted(data->szLibraryPath, ulEntryOffset);
  return 0;
}

// ---- Overrides of instance methods -------------------------------------------------------

MRESULT QRXFolder_wpDragOver(WPObject* somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo) {
  if (folderData(somSelf)->szLibraryPath[0] == '\0') return MRFROMLONG(kNeverDrop);
  // Icon objects refuse to be moved or copied, which the shell's folder would answer with "no
  // drop"; here they are neither: their icons join this library (wpDrop). The rest of the drag
  // is the shell's to judge.
  std::vector<DRAGITEM> others;
  bool iconObjects = false;
  for (ULONG i = 0; i < DrgQueryDragitemCount(pdrgInfo); ++i) {
    const DRAGITEM* item = DrgQueryDragitemPtr(pdrgInfo, i);
    if (item != nullptr && isIconObject(OBJECT_FROM_PREC(item->ulItemID))) {
      iconObjects = true;
    } else if (item != nullptr) {
      others.push_back(*item);
    }
  }
  if (!iconObjects) return PARENT_FOLDER(WPObject, wpDragOver)(somSelf, hwndCnr, pdrgInfo);

  const USHORT operation = pdrgInfo->usOperation == DO_DEFAULT ? DO_MOVE : pdrgInfo->usOperation;
  if (operation != DO_MOVE && operation != DO_COPY) return MRFROM2SHORT(DOR_NODROPOP, operation);
  if (others.empty()) return MRFROM2SHORT(DOR_DROP, operation);
  PDRAGINFO rest = DrgAllocDraginfo(static_cast<ULONG>(others.size()));
  if (rest == nullptr) return MRFROM2SHORT(DOR_NODROP, operation);
  rest->usOperation = pdrgInfo->usOperation;
  rest->hwndSource = pdrgInfo->hwndSource;
  rest->xDrop = pdrgInfo->xDrop;
  rest->yDrop = pdrgInfo->yDrop;
  for (std::size_t i = 0; i < others.size(); ++i) {
    *DrgQueryDragitemPtr(rest, static_cast<ULONG>(i)) = others[i];
  }
  const MRESULT reply = PARENT_FOLDER(WPObject, wpDragOver)(somSelf, hwndCnr, rest);
  DrgFreeDraginfo(rest);
  return reply;
}

HWND QRXFolder_wpOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
  if (ulView == QRX_MENUID_PRODUCTINFO) {
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, qrxProductInfoProc, moduleHandle(), QRX_DLG_PRODUCT_INFO,
              somSelf);
    return NULLHANDLE;
  }
  const QRXFolderData* data = folderData(somSelf);
  // A folder without a library can only be given one: it opens its settings.
  if (ulView != OPEN_SETTINGS && !data->fPopulated && data->szLibraryPath[0] == '\0') {
    ulView = OPEN_SETTINGS;
  }
  if (ulView == OPEN_TREE || ulView == OPEN_DETAILS) ulView = OPEN_CONTENTS;
  return PARENT_FOLDER(WPObject, wpOpen)(somSelf, hwndCnr, ulView, param);
}

BOOL QRXFolder_wpClose(WPObject* somSelf) {
  emptyFolder(static_cast<QRXFolder*>(somSelf));
  return PARENT_FOLDER(WPObject, wpClose)(somSelf);
}

BOOL QRXFolder_wpRefresh(WPFolder* somSelf, ULONG ulView, PVOID pReserved) {
  // A refresh shows the library as it is on disk now: the folder empties itself (every record
  // stays as it is) and the parent's refresh fills it again.
  if (folderData(somSelf)->fPopulated) emptyFolder(static_cast<QRXFolder*>(somSelf));
  return PARENT_FOLDER(WPFolder, wpRefresh)(somSelf, ulView, pReserved);
}

BOOL QRXFolder_wpSaveState(WPObject* somSelf) {
  const BOOL result = PARENT_FOLDER(WPObject, wpSaveState)(somSelf);
  _wpSaveString(somSelf, className(somSelf), kSavedPathKey, folderData(somSelf)->szLibraryPath);
  return result;
}

BOOL QRXFolder_wpRestoreState(WPObject* somSelf, ULONG ulReserved) {
  _wpRestoreString(somSelf, className(somSelf), kSavedPathKey, folderData(somSelf)->szLibraryPath,
                   kLibraryPathSize);
  return PARENT_FOLDER(WPObject, wpRestoreState)(somSelf, ulReserved);
}

BOOL QRXFolder_wpSetup(WPObject* somSelf, PSZ pszSetupString) {
  _wpScanSetupString(somSelf, pszSetupString, const_cast<PSZ>(kSetupKeyword),
                     folderData(somSelf)->szLibraryPath, kLibraryPathSize);
  return PARENT_FOLDER(WPObject, wpSetup)(somSelf, pszSetupString);
}

void QRXFolder_wpInitData(WPObject* somSelf) {
  QRXFolderData* data = folderData(somSelf);
  data->ulObjectCount = 0;
  data->fPopulated = FALSE;
  data->fKeepEntries = FALSE;
  PARENT_FOLDER(WPObject, wpInitData)(somSelf);
}

BOOL QRXFolder_wpAddSettingsPages(WPObject* somSelf, HWND hwndNotebook) {
  if (!PARENT_FOLDER(WPObject, wpAddSettingsPages)(somSelf, hwndNotebook)) return FALSE;
  PAGEINFO page{};
  page.cb = sizeof page;
  page.hwndPage = NULLHANDLE;
  page.pfnwp = qrxLibraryPageProc;
  page.resid = moduleHandle();
  page.pCreateParams = somSelf;
  page.dlgid = QRX_DLG_LIBRARY_PAGE;
  page.usPageStyleFlags = BKA_MAJOR;
  page.usPageInsertFlags = BKA_FIRST;
  page.usSettingsFlags = 0;
  page.pszName = const_cast<PSZ>("~Library");
  return _wpInsertSettingsPage(somSelf, hwndNotebook, &page) != 0 ? TRUE : FALSE;
}

ULONG QRXFolder_wpAddFolderSortPage(WPFolder* somSelf, HWND hwndNotebook) {
  return PARENT_FOLDER(WPFolder, wpAddFolderSortPage)(somSelf, hwndNotebook);
}

// The view and include pages do not apply to a folder whose contents come from a library.
ULONG QRXFolder_wpAddFolderIncludePage(WPFolder*, HWND) { return SETTINGS_PAGE_REMOVED; }
ULONG QRXFolder_wpAddFolderView2Page(WPFolder*, HWND) { return SETTINGS_PAGE_REMOVED; }
ULONG QRXFolder_wpAddFolderView3Page(WPFolder*, HWND) { return SETTINGS_PAGE_REMOVED; }

ULONG QRXFolder_wpFilterPopupMenu(WPObject* somSelf, ULONG ulFlags, HWND hwndCnr,
                                  BOOL fMultiSelect) {
  const ULONG flags =
      PARENT_FOLDER(WPObject, wpFilterPopupMenu)(somSelf, ulFlags, hwndCnr, fMultiSelect);
  return (flags | kAddedMenuItems) & ~kRemovedMenuItems;
}

HWND QRXFolder_wpViewObject(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
  if (ulView == OPEN_TREE || ulView == OPEN_DETAILS) return NULLHANDLE;
  return PARENT_FOLDER(WPObject, wpViewObject)(somSelf, hwndCnr, ulView, param);
}

BOOL QRXFolder_wpMenuItemSelected(WPObject* somSelf, HWND hwndFrame, ULONG ulMenuId) {
  if (ulMenuId == QRX_MENUID_PRODUCTINFO) {
    _wpViewObject(somSelf, NULLHANDLE, QRX_MENUID_PRODUCTINFO, 0);
    return TRUE;
  }
  return PARENT_FOLDER(WPObject, wpMenuItemSelected)(somSelf, hwndFrame, ulMenuId);
}

BOOL QRXFolder_wpModifyPopupMenu(WPObject* somSelf, HWND hwndMenu, HWND hwndCnr, ULONG iPosition) {
  _wpInsertPopupMenuItems(somSelf, hwndMenu, 0, moduleHandle(), QRX_MENU_FOLDER, SUBMENU_HELP);
  return PARENT_FOLDER(WPObject, wpModifyPopupMenu)(somSelf, hwndMenu, hwndCnr, iPosition);
}

BOOL QRXFolder_wpSetTitle(WPObject* somSelf, PSZ pszNewTitle) {
  // The library's name follows the folder's title.
  const QRXFolderData* data = folderData(somSelf);
  if (data->szLibraryPath[0] != '\0') writeLibraryName(data->szLibraryPath, pszNewTitle);
  return PARENT_FOLDER(WPObject, wpSetTitle)(somSelf, pszNewTitle);
}

ULONG QRXFolder_wpDelete(WPObject* somSelf, ULONG fConfirmations) {
  // The icon objects go with the folder; their records stay in the library.
  QRXFolderData* data = folderData(somSelf);
  const BOOL keep = data->fKeepEntries;
  data->fKeepEntries = TRUE;
  const ULONG result = PARENT_FOLDER(WPObject, wpDelete)(somSelf, fConfirmations);
  // A deleted folder's data is gone with it; only a folder that is still there gets its flag
  // back.
  if (result != OK_DELETE) data->fKeepEntries = keep;
  return result;
}

BOOL QRXFolder_wpCopiedFromTemplate(WPObject* somSelf) {
  // A new folder asks for its library at once.
  _wpOpen(somSelf, NULLHANDLE, OPEN_SETTINGS, 0);
  return PARENT_FOLDER(WPObject, wpCopiedFromTemplate)(somSelf);
}

BOOL QRXFolder_wpDeleteFromObjUseList(WPObject* somSelf, PUSEITEM pUseItem) {
  // Closing the contents view of a filled folder empties it, as closing the folder does.
  if (pUseItem != nullptr && pUseItem->type == USAGE_OPENVIEW &&
      reinterpret_cast<PVIEWITEM>(pUseItem + 1)->view == OPEN_CONTENTS &&
      folderData(somSelf)->fPopulated) {
    _wpClose(somSelf);
  }
  return PARENT_FOLDER(WPObject, wpDeleteFromObjUseList)(somSelf, pUseItem);
}

// ---- Overrides of class methods ----------------------------------------------------------

void M_QRXFolder_wpclsInitData(M_WPObject* somSelf) { PARENT_FOLDER_CLASS(wpclsInitData)(somSelf); }

ULONG M_QRXFolder_wpclsQueryStyle(M_WPObject* somSelf) {
  return PARENT_FOLDER_CLASS(wpclsQueryStyle)(somSelf) | kFolderClassStyle;
}

PSZ M_QRXFolder_wpclsQueryTitle(M_WPObject*) { return const_cast<PSZ>(kClassTitle); }

ULONG M_QRXFolder_wpclsQueryIconData(M_WPObject*, PICONINFO pIconInfo) {
  if (pIconInfo != nullptr) {
    pIconInfo->fFormat = ICON_RESOURCE;
    pIconInfo->hmod = moduleHandle();
    pIconInfo->resid = QRX_PTR_FOLDER;
  }
  return sizeof(ICONINFO);
}

BOOL M_QRXFolder_wpclsQueryDefaultHelp(M_WPObject*, PULONG pHelpPanelId, PSZ pszHelpLibrary) {
  if (pHelpPanelId != nullptr) *pHelpPanelId = QRX_HELP_FOLDER;
  if (pszHelpLibrary != nullptr) std::strcpy(pszHelpLibrary, helpLibrary());
  return TRUE;
}

BOOL M_QRXFolder_wpclsCreateDefaultTemplates(M_WPObject* somSelf, WPObject*) {
  if (templateDone) return FALSE;
  WPObject* icons = _wpclsQueryFolder(somSelf, const_cast<PSZ>(kTemplateFolderId), TRUE);
  // Without the folder the class has no template; a later call tries again.
  if (icons == nullptr) return FALSE;
  if (_wpclsQueryFolder(somSelf, const_cast<PSZ>(kTemplateId), FALSE) == nullptr) {
    _wpclsNew(somSelf, const_cast<PSZ>(kClassTitle), const_cast<PSZ>(kTemplateSetup), icons, FALSE);
  }
  templateDone = true;
  _wpUnlockObject(icons);
  return FALSE;
}

}  // namespace

bool isIconFolder(SOMObject* object) {
  return object != nullptr && QRXFolderClassData.classObject != nullptr &&
         _somIsA(object, QRXFolderClassData.classObject);
}

void deleteIconRecord(WPObject* folder, RecordIdentity record) {
  if (isIconFolder(folder) && folderData(folder)->fKeepEntries) return;
  if (!markRecordDeleted(record)) soundAlarm();
}

void emptyFolder(QRXFolder* folder) {
  QRXFolderData* data = folderData(folder);
  const BOOL keep = data->fKeepEntries;
  data->fKeepEntries = TRUE;
  // Collected first: each deletion takes an object out of the folder being walked.
  std::vector<WPObject*> icons;
  for (WPObject* object = _wpQueryContent(folder, nullptr, QC_FIRST); object != nullptr;
       object = _wpQueryContent(folder, object, QC_NEXT)) {
    if (isIconObject(object)) icons.push_back(object);
  }
  for (WPObject* object : icons) _wpDelete(object, 0);
  data->fPopulated = FALSE;
  data->fKeepEntries = keep;
  data->ulObjectCount = 0;
}

}  // namespace qrx

// ---- Class creation ----------------------------------------------------------------------

using namespace qrx;
using tessaly::som::body;
using tessaly::som::buildClass;
using tessaly::som::ClassLayout;

extern "C" SOMClass* M_QRXFolderNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{
      .name = "M_QRXFolder",
      .unit = kUnit,
      .classObject = &M_QRXFolderClassData.classObject,
      .parentNew = M_WPFolderNewClass,
      .parentName = "M_WPFolder",
      .overrides = {{"wpclsInitData", body(M_QRXFolder_wpclsInitData)},
                    {"wpclsQueryIconData", body(M_QRXFolder_wpclsQueryIconData)},
                    {"wpclsQueryTitle", body(M_QRXFolder_wpclsQueryTitle)},
                    {"wpclsQueryDefaultHelp", body(M_QRXFolder_wpclsQueryDefaultHelp)},
                    {"wpclsCreateDefaultTemplates", body(M_QRXFolder_wpclsCreateDefaultTemplates)},
                    {"wpclsQueryStyle", body(M_QRXFolder_wpclsQueryStyle)}},
      .parentMtab = &M_QRXFolderCClassData.parentMtab,
      .dataToken = &M_QRXFolderCClassData.instanceDataToken};
  return buildClass(layout, major, minor);
}

extern "C" SOMClass* QRXFolderNewClass(integer4 major, integer4 minor) {
  static const ClassLayout layout{
      .name = "QRXFolder",
      .unit = kUnit,
      .classObject = &QRXFolderClassData.classObject,
      .parentNew = WPFolderNewClass,
      .parentName = "WPFolder",
      .metaNew = M_QRXFolderNewClass,
      .metaName = "M_QRXFolder",
      .instanceSize = sizeof(QRXFolderData),
      .methods = {{"DeskMan2QuerySetup", body(QRXFolder_DeskMan2QuerySetup),
                   &QRXFolderClassData.DeskMan2QuerySetup},
                  {"qrxDeleteIcon", body(QRXFolder_qrxDeleteIcon),
                   &QRXFolderClassData.qrxDeleteIcon}},
      .overrides = {{"wpDragOver", body(QRXFolder_wpDragOver)},
                    {"wpDrop", body(QRXFolder_wpDrop)},
                    {"wpOpen", body(QRXFolder_wpOpen)},
                    {"wpClose", body(QRXFolder_wpClose)},
                    {"wpSaveState", body(QRXFolder_wpSaveState)},
                    {"wpRestoreState", body(QRXFolder_wpRestoreState)},
                    {"wpSetup", body(QRXFolder_wpSetup)},
                    {"wpInitData", body(QRXFolder_wpInitData)},
                    {"wpAddSettingsPages", body(QRXFolder_wpAddSettingsPages)},
                    {"wpAddFolderSortPage", body(QRXFolder_wpAddFolderSortPage)},
                    {"wpAddFolderIncludePage", body(QRXFolder_wpAddFolderIncludePage)},
                    {"wpAddFolderView2Page", body(QRXFolder_wpAddFolderView2Page)},
                    {"wpAddFolderView3Page", body(QRXFolder_wpAddFolderView3Page)},
                    {"wpFilterPopupMenu", body(QRXFolder_wpFilterPopupMenu)},
                    {"wpViewObject", body(QRXFolder_wpViewObject)},
                    {"wpMenuItemSelected", body(QRXFolder_wpMenuItemSelected)},
                    {"wpModifyPopupMenu", body(QRXFolder_wpModifyPopupMenu)},
                    {"wpSetTitle", body(QRXFolder_wpSetTitle)},
                    {"wpPopulate", body(QRXFolder_wpPopulate)},
                    {"wpRefresh", body(QRXFolder_wpRefresh)},
                    {"wpDelete", body(QRXFolder_wpDelete)},
                    {"wpCopiedFromTemplate", body(QRXFolder_wpCopiedFromTemplate)},
                    {"wpDeleteFromObjUseList", body(QRXFolder_wpDeleteFromObjUseList)}},
      .parentMtab = &QRXFolderCClassData.parentMtab,
      .dataToken = &QRXFolderCClassData.instanceDataToken};
  return buildClass(layout, major, minor);
}
