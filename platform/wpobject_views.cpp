// WPObject's views: opening and surfacing them, the use list that records each open view, closing
// them, and the settings notebook every object opens with its pages.
#include "platform/shell_object.h"
#include "platform/win_calls.h"
#include "platform/wpobject_parts.h"

#include <memory>
#include <mutex>

namespace tessaly::shell {

namespace {
// Opens an object's settings notebook as a window, records it as an open view and tears it down
// again. Opening first searches the use list, so a view that is already open gives back its
// existing handle. A new notebook is stored in the object's data, then filled through the page
// methods, then recorded by addOpenView. Closing unlinks each view record before destroying its
// windows. The use list links records it does not own; the object's `views` holds those made here.
constexpr const char* kShellWindowClass = "WPShellWindow";
}  // namespace

HWND createShellWindow(const char* what, WPObject*) {
  // The window class is registered once per process, however many windows are created and from
  // whichever thread.
  static std::once_flag registered;
  std::call_once(registered,
                 [] { WinRegisterClass(NULLHANDLE, kShellWindowClass, WinDefWindowProc, 0, 0); });
  return WinCreateWindow(HWND_OBJECT, kShellWindowClass, what, 0, 0, 0, 0, 0, NULLHANDLE,
                         HWND_BOTTOM, 0, nullptr, nullptr);
}

void destroyShellWindow(HWND hwnd) { WinDestroyWindow(hwnd); }

// The cast relies on `use` lying at the very start of ViewRecord, and on each USAGE_OPENVIEW item
// in the list being part of such a record.
ViewRecord* findOpenView(WPObjectData* data, ULONG view) {
  for (USEITEM* u = data->useList; u; u = u->pNext) {
    if (u->type != USAGE_OPENVIEW) continue;
    auto* rec = reinterpret_cast<ViewRecord*>(u);
    if (rec->view.view == view) return rec;
  }
  return nullptr;
}

void addOpenView(WPObject* obj, ULONG view, HWND hwndView, HWND hwndCnr) {
  auto rec = std::make_unique<ViewRecord>();
  rec->use.type = USAGE_OPENVIEW;
  rec->view.view = view;
  rec->view.handle = hwndView;
  rec->view.hwndCnr = hwndCnr;
  // The raw pointer is taken before the move empties `rec`. The record stays at the same heap
  // address, which the use list depends on.
  ViewRecord* raw = rec.get();
  objectData(obj)->views.push_back(std::move(rec));
  _wpAddToObjUseList(obj, &raw->use);
}

void closeNotebookPages(WPObjectData* data) {
  for (NotebookPage& page : data->pages)
    if (page.hwndPage) destroyShellWindow(page.hwndPage);
  // Page windows go first, then their entries; with the notebook handle cleared,
  // wpInsertSettingsPage refuses further pages.
  data->pages.clear();
  data->notebook = NULLHANDLE;
}

ULONG WPObject_wpQueryDefaultView(WPObject*) { return OPEN_SETTINGS; }

HWND WPObject_wpViewObject(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
  // OPEN_DEFAULT is resolved before the search because wpOpen records the actual view, so looking
  // for OPEN_DEFAULT itself would miss an open notebook.
  if (ulView == OPEN_DEFAULT) ulView = _wpQueryDefaultView(somSelf);
  if (ViewRecord* rec = findOpenView(objectData(somSelf), ulView)) return rec->view.handle;
  return _wpOpen(somSelf, hwndCnr, ulView, param);
}

HWND WPObject_wpOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG) {
  if (ulView == OPEN_DEFAULT) ulView = _wpQueryDefaultView(somSelf);
  if (ulView != OPEN_SETTINGS) return NULLHANDLE;
  WPObjectData* data = objectData(somSelf);
  if (ViewRecord* rec = findOpenView(data, OPEN_SETTINGS)) return rec->view.handle;
  HWND notebook = createShellWindow("settings notebook", somSelf);
  if (!notebook) return NULLHANDLE;
  // The handle must be stored before the pages are added: wpInsertSettingsPage rejects a notebook
  // that differs from data->notebook.
  data->notebook = notebook;
  data->pages.clear();
  _wpAddSettingsPages(somSelf, notebook);
  addOpenView(somSelf, OPEN_SETTINGS, notebook, hwndCnr);
  return notebook;
}

// Puts the item at the head without copying it, so it must stay alive until it is removed and must
// not already be in the list.
BOOL WPObject_wpAddToObjUseList(WPObject* somSelf, PUSEITEM pUseItem) {
  if (!pUseItem) return FALSE;
  WPObjectData* data = objectData(somSelf);
  pUseItem->pNext = data->useList;
  data->useList = pUseItem;
  return TRUE;
}

BOOL WPObject_wpDeleteFromObjUseList(WPObject* somSelf, PUSEITEM pUseItem) {
  WPObjectData* data = objectData(somSelf);
  // `link` addresses the pointer that leads to the current item, so removing the head needs no
  // special case.
  for (USEITEM** link = &data->useList; *link; link = &(*link)->pNext) {
    if (*link != pUseItem) continue;
    *link = pUseItem->pNext;
    pUseItem->pNext = nullptr;
    return TRUE;
  }
  return FALSE;
}

BOOL WPObject_wpClose(WPObject* somSelf) {
  WPObjectData* data = objectData(somSelf);
  // The views are gathered first because wpDeleteFromObjUseList clears pNext, which would cut
  // short a walk of the live list. Use items of other types stay linked.
  std::vector<ViewRecord*> open;
  for (USEITEM* u = data->useList; u; u = u->pNext)
    if (u->type == USAGE_OPENVIEW) open.push_back(reinterpret_cast<ViewRecord*>(u));
  for (ViewRecord* rec : open) {
    _wpDeleteFromObjUseList(somSelf, &rec->use);
    if (rec->view.view == OPEN_SETTINGS) closeNotebookPages(data);
    if (rec->view.handle) destroyShellWindow(rec->view.handle);
    rec->view.handle = NULLHANDLE;
  }
  return TRUE;
}

// ---- The settings notebook -----------------------------------------------------------------

BOOL WPObject_wpAddSettingsPages(WPObject* somSelf, HWND hwndNotebook) {
  return _wpAddObjectGeneralPage(somSelf, hwndNotebook) != 0 ? TRUE : FALSE;
}

// Returns the new page's id, or 0 on failure, which wpAddSettingsPages turns into FALSE.
ULONG WPObject_wpAddObjectGeneralPage(WPObject* somSelf, HWND hwndNotebook) {
  PAGEINFO page{};
  page.cb = sizeof page;
  page.usPageStyleFlags = BKA_MAJOR;
  page.usPageInsertFlags = BKA_LAST;
  char tab[] = "~General";
  page.pszName = tab;
  return _wpInsertSettingsPage(somSelf, hwndNotebook, &page);
}

ULONG WPObject_wpInsertSettingsPage(WPObject* somSelf, HWND hwndNotebook, PPAGEINFO ppageinfo) {
  WPObjectData* data = objectData(somSelf);
  // A structure shorter than PAGEINFO is refused because the whole of it is copied below; a larger
  // cb is accepted.
  if (!ppageinfo || ppageinfo->cb < sizeof(PAGEINFO) || !hwndNotebook ||
      hwndNotebook != data->notebook)
    return 0;
  NotebookPage page;
  // Ids follow the order of insertion, not position, so a page put in front with BKA_FIRST still
  // gets the next number.
  page.pageId = data->nextPageId++;
  page.info = *ppageinfo;
  page.tab = ppageinfo->pszName ? ppageinfo->pszName : "";
  page.info.pszName = nullptr;  // the caller's text need not outlive the call; `tab` keeps it
  // From here the page window belongs to the notebook: closeNotebookPages destroys it.
  page.hwndPage = ppageinfo->hwndPage;
  if (ppageinfo->usPageInsertFlags & BKA_FIRST)
    data->pages.insert(data->pages.begin(), page);
  else
    data->pages.push_back(page);
  return page.pageId;
}

}  // namespace tessaly::shell
