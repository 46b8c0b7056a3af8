// What a person does to the shell's objects: opening and closing views, turning the settings
// notebook's pages, dragging and dropping, deleting, renaming and setting up. Each action calls
// the object's methods, as the real shell's windows do.
#include "platform/shell_object.h"
#include "platform/win_calls.h"
#include "platform/wpfolder.h"

#include <string>

namespace tessaly::shell {

HWND openView(WPObject* obj, ULONG view) {
  return objectData(obj) ? _wpViewObject(obj, NULLHANDLE, view, 0) : NULLHANDLE;
}

std::vector<OpenView> openViews(WPObject* obj) {
  std::vector<OpenView> out;
  WPObjectData* data = objectData(obj);
  if (!data) return out;
  for (USEITEM* u = data->useList; u; u = u->pNext) {
    if (u->type != USAGE_OPENVIEW) continue;
    auto* rec = reinterpret_cast<ViewRecord*>(u);
    out.push_back({rec->view.view, rec->view.handle});
  }
  return out;
}

bool closeView(WPObject* obj, HWND hwndView) {
  WPObjectData* data = objectData(obj);
  if (!data || !hwndView) return false;
  ViewRecord* found = nullptr;
  for (USEITEM* u = data->useList; u; u = u->pNext) {
    auto* rec = reinterpret_cast<ViewRecord*>(u);
    if (u->type == USAGE_OPENVIEW && rec->view.handle == hwndView) found = rec;
  }
  if (!found) return false;
  ULONG view = found->view.view;
  _wpDeleteFromObjUseList(obj, &found->use);
  // The object may have closed the view itself meanwhile (a folder that empties when its contents
  // view goes); what is left is destroyed here.
  if (found->view.handle) {
    if (view == OPEN_SETTINGS) closeNotebookPages(data);
    destroyShellWindow(found->view.handle);
    found->view.handle = NULLHANDLE;
  }
  return true;
}

bool closeObject(WPObject* obj) { return objectData(obj) && _wpClose(obj); }

std::vector<SettingsPage> settingsPages(WPObject* obj) {
  WPObjectData* data = objectData(obj);
  if (!data) return {};
  if (!data->notebook) _wpViewObject(obj, NULLHANDLE, OPEN_SETTINGS, 0);
  std::vector<SettingsPage> out;
  for (const NotebookPage& page : data->pages)
    out.push_back({page.pageId, page.tab, page.hwndPage, page.info});
  return out;
}

HWND turnToPage(WPObject* obj, ULONG pageId) {
  WPObjectData* data = objectData(obj);
  if (!data || !data->notebook) return NULLHANDLE;
  for (NotebookPage& page : data->pages) {
    if (page.pageId != pageId) continue;
    if (!page.hwndPage && page.info.pfnwp && page.info.dlgid)
      page.hwndPage = WinLoadDlg(data->notebook, data->notebook, page.info.pfnwp, page.info.resid,
                                 page.info.dlgid, page.info.pCreateParams);
    return page.hwndPage;
  }
  return NULLHANDLE;
}

namespace {

// The container a drop arrives in: the open contents view of the target's folder, if any.
HWND containerOf(WPObject* target) {
  WPObject* folder = folderOf(target);
  if (!folder) return NULLHANDLE;
  for (const OpenView& v : openViews(folder))
    if (v.view == OPEN_CONTENTS || v.view == OPEN_TREE || v.view == OPEN_DETAILS) return v.handle;
  return NULLHANDLE;
}

PDRAGINFO dragRecordFor(const std::vector<WPObject*>& objects, USHORT operation) {
  PDRAGINFO pdi = DrgAllocDraginfo(static_cast<ULONG>(objects.size()));
  if (!pdi) return nullptr;
  pdi->usOperation = operation;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    PDRAGITEM item = DrgQueryDragitemPtr(pdi, static_cast<ULONG>(i));
    item->hwndItem = containerOf(objects[i]);
    item->ulItemID = wpRecordOfObject(objects[i]);
    item->fsSupportedOps = 0x0007;  // copy, move and link
  }
  return pdi;
}

}  // namespace

MRESULT offerDragRecord(PDRAGINFO pdinfo, WPObject* target) {
  if (!objectData(target) || !pdinfo) return MRFROM2SHORT(DOR_NEVERDROP, 0);
  return _wpDragOver(target, containerOf(target), pdinfo);
}

bool dropDragRecord(PDRAGINFO pdinfo, WPObject* target) {
  if (!objectData(target) || !pdinfo) return false;
  HWND cnr = containerOf(target);
  MRESULT reply = _wpDragOver(target, cnr, pdinfo);
  if ((LONGFROMMR(reply) & 0xFFFF) != DOR_DROP) return false;
  HOBJECT targetHandle = handleOfObject(target);
  for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i) {
    // A drop may delete objects; the target is looked up again for every item.
    WPObject* live = objectFromHandle(targetHandle);
    if (!live) break;
    _wpDrop(live, cnr, pdinfo, DrgQueryDragitemPtr(pdinfo, i));
  }
  return true;
}

MRESULT dragOver(const std::vector<WPObject*>& objects, WPObject* target, USHORT operation) {
  PDRAGINFO pdi = dragRecordFor(objects, operation);
  MRESULT reply = offerDragRecord(pdi, target);
  DrgFreeDraginfo(pdi);
  return reply;
}

bool drop(const std::vector<WPObject*>& objects, WPObject* target, USHORT operation) {
  PDRAGINFO pdi = dragRecordFor(objects, operation);
  bool dropped = dropDragRecord(pdi, target);
  DrgFreeDraginfo(pdi);
  return dropped;
}

ULONG deleteObject(WPObject* obj) {
  if (!objectData(obj)) return NO_DELETE;
  return _wpDelete(obj, CONFIRM_DELETE | (isFolder(obj) ? CONFIRM_DELETEFOLDER : 0));
}

bool renameObject(WPObject* obj, const std::string& title) {
  WPObjectData* data = objectData(obj);
  if (!data || (data->style & OBJSTYLE_NORENAME)) return false;
  std::string copy = title;
  return _wpSetTitle(obj, copy.data()) != FALSE;
}

bool applySetup(WPObject* obj, const std::string& setup) {
  if (!objectData(obj)) return false;
  std::string copy = setup;
  return _wpSetup(obj, copy.data()) != FALSE;
}

}  // namespace tessaly::shell
