// WPFolder: a folder holds objects, opens its contents view after populating itself, takes
// objects dropped on it (move, copy or shadow), and deletes its contents with itself.
#include "platform/wpfolder.h"

#include "platform/shell_object.h"
#include "platform/win_calls.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

extern "C" {
WPFolderClassDataStructure WPFolderClassData;
WPFolderCClassDataStructure WPFolderCClassData;
M_WPFolderClassDataStructure M_WPFolderClassData;
}

namespace tessaly::shell {

namespace {

somMethodTabs gMetaParentMtab;

// A folder's own instance data: the objects it holds. Made before the shell's part of the object
// is initialised and released after it is gone, so that the folder has its list all its life.
struct alignas(kClassDataAlign) WPFolderData {
  std::vector<WPObject*>* contents;
};

WPFolderData* folderData(SOMObject* obj) {
  return static_cast<WPFolderData*>(somDataResolve(obj, WPFolderCClassData.instanceDataToken));
}

void WPFolder_somInit(SOMObject* somSelf) {
  folderData(somSelf)->contents = new std::vector<WPObject*>;
  SOM_ParentNumResolve(SOMObject, 1, WPFolderCClassData.parentMtab, somInit)(somSelf);
}

void WPFolder_somUninit(SOMObject* somSelf) {
  SOM_ParentNumResolve(SOMObject, 1, WPFolderCClassData.parentMtab, somUninit)(somSelf);
  WPFolderData* data = folderData(somSelf);
  delete data->contents;
  data->contents = nullptr;
}

ULONG insertShellPage(WPObject* folder, HWND hwndNotebook, const char* tab, USHORT style) {
  PAGEINFO page{};
  page.cb = sizeof page;
  page.usPageStyleFlags = style;
  page.usPageInsertFlags = BKA_LAST;
  std::string text = tab;
  page.pszName = text.data();
  return _wpInsertSettingsPage(folder, hwndNotebook, &page);
}

BOOL WPFolder_wpPopulate(WPFolder*, ULONG, PSZ, BOOL) { return TRUE; }

WPObject* WPFolder_wpQueryContent(WPFolder* somSelf, WPObject* Object, ULONG ulOption) {
  return folderContent(somSelf, Object, ulOption);
}

BOOL WPFolder_wpRefresh(WPFolder* somSelf, ULONG ulView, PVOID) {
  // Refreshing an open contents view fills the folder again and repaints the view.
  for (const OpenView& v : openViews(somSelf)) {
    if (v.view != ulView) continue;
    _wpPopulate(somSelf, 0, nullptr, FALSE);
    WinInvalidateRect(v.handle, nullptr, FALSE);
  }
  return TRUE;
}

ULONG WPFolder_wpAddFolderView1Page(WPFolder* somSelf, HWND hwndNotebook) {
  return insertShellPage(somSelf, hwndNotebook, "~View", BKA_MAJOR);
}
ULONG WPFolder_wpAddFolderView2Page(WPFolder* somSelf, HWND hwndNotebook) {
  return insertShellPage(somSelf, hwndNotebook, "View 2", BKA_MINOR);
}
ULONG WPFolder_wpAddFolderView3Page(WPFolder* somSelf, HWND hwndNotebook) {
  return insertShellPage(somSelf, hwndNotebook, "View 3", BKA_MINOR);
}
ULONG WPFolder_wpAddFolderIncludePage(WPFolder* somSelf, HWND hwndNotebook) {
  return insertShellPage(somSelf, hwndNotebook, "~Include", BKA_MAJOR);
}
ULONG WPFolder_wpAddFolderSortPage(WPFolder* somSelf, HWND hwndNotebook) {
  return insertShellPage(somSelf, hwndNotebook, "~Sort", BKA_MAJOR);
}

BOOL WPFolder_wpAddSettingsPages(WPObject* somSelf, HWND hwndNotebook) {
  if (!SOM_ParentNumResolve(WPObject, 1, WPFolderCClassData.parentMtab, wpAddSettingsPages)(
          somSelf, hwndNotebook))
    return FALSE;
  _wpAddFolderView1Page(somSelf, hwndNotebook);
  _wpAddFolderView2Page(somSelf, hwndNotebook);
  _wpAddFolderView3Page(somSelf, hwndNotebook);
  _wpAddFolderIncludePage(somSelf, hwndNotebook);
  _wpAddFolderSortPage(somSelf, hwndNotebook);
  return TRUE;
}

ULONG WPFolder_wpQueryDefaultView(WPObject*) { return OPEN_CONTENTS; }

HWND WPFolder_wpOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
  if (ulView == OPEN_DEFAULT) ulView = _wpQueryDefaultView(somSelf);
  if (ulView != OPEN_CONTENTS && ulView != OPEN_TREE && ulView != OPEN_DETAILS)
    return SOM_ParentNumResolve(WPObject, 1, WPFolderCClassData.parentMtab, wpOpen)(
        somSelf, hwndCnr, ulView, param);
  _wpPopulate(somSelf, 0, nullptr, FALSE);
  HWND view = createShellWindow("contents view", somSelf);
  if (!view) return NULLHANDLE;
  addOpenView(somSelf, ulView, view, hwndCnr);
  return view;
}

ULONG WPFolder_wpDelete(WPObject* somSelf, ULONG fConfirmations) {
  if (objectData(somSelf)->style & OBJSTYLE_NODELETE) return NO_DELETE;
  if ((fConfirmations & (CONFIRM_DELETE | CONFIRM_DELETEFOLDER)) && !confirmDelete(somSelf))
    return NO_DELETE;
  // The folder's confirmation covers its contents.
  for (HOBJECT child : handlesOf(folderContents(somSelf)))
    if (WPObject* obj = objectFromHandle(child); obj && folderOf(obj) == somSelf) _wpDelete(obj, 0);
  if (!folderContents(somSelf).empty()) return NO_DELETE;
  return SOM_ParentNumResolve(WPObject, 1, WPFolderCClassData.parentMtab, wpDelete)(somSelf, 0);
}

ULONG WPFolder_wpFilterPopupMenu(WPObject* somSelf, ULONG ulFlags, HWND hwndCnr,
                                 BOOL fMultiSelect) {
  ulFlags |= CTXT_SORT | CTXT_ARRANGE | CTXT_REFRESH;
  return SOM_ParentNumResolve(WPObject, 1, WPFolderCClassData.parentMtab, wpFilterPopupMenu)(
      somSelf, ulFlags, hwndCnr, fMultiSelect);
}

// The order of Sort: by title, as a person reads them (letters of either case together).
bool titleBefore(WPObject* a, WPObject* b) {
  const auto lower = [](WPObject* obj) {
    std::string title = objectData(obj)->title;
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return title;
  };
  return lower(a) < lower(b);
}

// Sort puts the folder's objects in the order of their titles; Arrange puts its folders first,
// then the other objects by their class, each in the order of their titles.
BOOL sortFolder(WPObject* folder, ULONG ulMenuId) {
  std::vector<WPObject*> order = folderContents(folder);
  if (ulMenuId == WPMENUID_SORT) {
    std::stable_sort(order.begin(), order.end(), titleBefore);
  } else {
    std::stable_sort(order.begin(), order.end(), [](WPObject* a, WPObject* b) {
      if (isFolder(a) != isFolder(b)) return isFolder(a);
      const std::string ca = _somGetClassName(a), cb = _somGetClassName(b);
      if (ca != cb) return ca < cb;
      return titleBefore(a, b);
    });
  }
  return orderFolder(folder, order);
}

BOOL WPFolder_wpMenuItemSelected(WPObject* somSelf, HWND hwndFrame, ULONG ulMenuId) {
  if (ulMenuId == WPMENUID_REFRESH) return _wpRefresh(somSelf, OPEN_CONTENTS, nullptr);
  if (ulMenuId == WPMENUID_SORT || ulMenuId == WPMENUID_ARRANGE)
    return sortFolder(somSelf, ulMenuId);
  return SOM_ParentNumResolve(WPObject, 1, WPFolderCClassData.parentMtab, wpMenuItemSelected)(
      somSelf, hwndFrame, ulMenuId);
}

// The operation a drop of these items would be, or DOR_NODROPOP / DOR_NEVERDROP when it cannot be.
MRESULT WPFolder_wpDragOver(WPObject* somSelf, HWND, PDRAGINFO pdrgInfo) {
  USHORT op = pdrgInfo ? pdrgInfo->usOperation : DO_DEFAULT;
  if (op == DO_DEFAULT) op = DO_MOVE;
  if (op != DO_MOVE && op != DO_COPY && op != DO_LINK) return MRFROM2SHORT(DOR_NODROPOP, op);
  ULONG count = DrgQueryDragitemCount(pdrgInfo);
  for (ULONG i = 0; i < count; ++i) {
    PDRAGITEM item = DrgQueryDragitemPtr(pdrgInfo, i);
    WPObject* obj = item ? OBJECT_FROM_PREC(item->ulItemID) : nullptr;
    if (!obj) return MRFROM2SHORT(DOR_NEVERDROP, op);
    for (WPObject* f = somSelf; f; f = folderOf(f))
      if (f == obj) return MRFROM2SHORT(DOR_NEVERDROP, op);
    ULONG style = objectData(obj)->style;
    if ((op == DO_MOVE && (style & OBJSTYLE_NOMOVE)) ||
        (op == DO_COPY && (style & OBJSTYLE_NOCOPY)) ||
        (op == DO_LINK && (style & OBJSTYLE_NOLINK)))
      return MRFROM2SHORT(DOR_NODROPOP, op);
  }
  return MRFROM2SHORT(DOR_DROP, op);
}

MRESULT WPFolder_wpDrop(WPObject* somSelf, HWND, PDRAGINFO pdrgInfo, PDRAGITEM pdrgItem) {
  WPObject* obj = pdrgItem ? OBJECT_FROM_PREC(pdrgItem->ulItemID) : nullptr;
  if (!obj || !pdrgInfo) return MRFROMLONG(0);
  switch (pdrgInfo->usOperation) {
    case DO_COPY: _wpCopyObject(obj, somSelf, FALSE); break;
    case DO_LINK: _wpCreateShadowObject(obj, somSelf, FALSE); break;
    default: _wpMoveObject(obj, somSelf); break;
  }
  return MRFROMLONG(0);
}

}  // namespace

bool isFolder(SOMObject* obj) {
  return obj && WPFolderClassData.classObject && _somIsA(obj, WPFolderClassData.classObject);
}

std::vector<WPObject*>* contentsOf(SOMObject* obj) {
  return isFolder(obj) ? folderData(obj)->contents : nullptr;
}

}  // namespace tessaly::shell

using namespace tessaly::shell;

extern "C" SOMClass* M_WPFolderNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{.name = "M_WPFolder",
                                                .unit = kShellUnit,
                                                .classObject = &M_WPFolderClassData.classObject,
                                                .parentNew = M_WPFileSystemNewClass,
                                                .parentName = "M_WPFileSystem",
                                                .parentMtab = &gMetaParentMtab};
  return tessaly::som::buildClass(layout, major, minor);
}

extern "C" SOMClass* WPFolderNewClass(integer4 major, integer4 minor) {
  static const tessaly::som::ClassLayout layout{
      .name = "WPFolder",
      .unit = kShellUnit,
      .classObject = &WPFolderClassData.classObject,
      .parentNew = WPFileSystemNewClass,
      .parentName = "WPFileSystem",
      .metaNew = M_WPFolderNewClass,
      .metaName = "M_WPFolder",
      .instanceSize = sizeof(WPFolderData),
      .methods =
          {
              {"wpPopulate", body(WPFolder_wpPopulate), &WPFolderClassData.wpPopulate},
              {"wpQueryContent", body(WPFolder_wpQueryContent), &WPFolderClassData.wpQueryContent},
              {"wpRefresh", body(WPFolder_wpRefresh), &WPFolderClassData.wpRefresh},
              {"wpAddFolderView1Page", body(WPFolder_wpAddFolderView1Page),
               &WPFolderClassData.wpAddFolderView1Page},
              {"wpAddFolderView2Page", body(WPFolder_wpAddFolderView2Page),
               &WPFolderClassData.wpAddFolderView2Page},
              {"wpAddFolderView3Page", body(WPFolder_wpAddFolderView3Page),
               &WPFolderClassData.wpAddFolderView3Page},
              {"wpAddFolderIncludePage", body(WPFolder_wpAddFolderIncludePage),
               &WPFolderClassData.wpAddFolderIncludePage},
              {"wpAddFolderSortPage", body(WPFolder_wpAddFolderSortPage),
               &WPFolderClassData.wpAddFolderSortPage},
          },
      .overrides =
          {
              {"somInit", body(WPFolder_somInit)},
              {"somUninit", body(WPFolder_somUninit)},
              {"wpAddSettingsPages", body(WPFolder_wpAddSettingsPages)},
              {"wpQueryDefaultView", body(WPFolder_wpQueryDefaultView)},
              {"wpOpen", body(WPFolder_wpOpen)},
              {"wpDelete", body(WPFolder_wpDelete)},
              {"wpFilterPopupMenu", body(WPFolder_wpFilterPopupMenu)},
              {"wpMenuItemSelected", body(WPFolder_wpMenuItemSelected)},
              {"wpDragOver", body(WPFolder_wpDragOver)},
              {"wpDrop", body(WPFolder_wpDrop)},
          },
      .parentMtab = &WPFolderCClassData.parentMtab,
      .dataToken = &WPFolderCClassData.instanceDataToken};
  return tessaly::som::buildClass(layout, major, minor);
}
