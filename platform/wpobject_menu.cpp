// WPObject's context menu and help: which standard items the object keeps, the items a class
// inserts from its module, what choosing an item does, and the object's help panels.
#include "platform/dos_calls.h"
#include "platform/pm_help.h"
#include "platform/pm_resource.h"
#include "platform/shell_object.h"
#include "platform/wpobject_parts.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tessaly::shell {

namespace {

// Copy..., Move..., Create shadow... and Create another...: where the object goes is the user's
// choice of folder; cancelling it does nothing.
BOOL placeByChoice(WPObject* somSelf, ULONG ulMenuId) {
  // The folder is asked for before the switch, so every item handled here depends on a choice
  // having been made.
  WPObject* folder = chooseFolder(somSelf, ulMenuId);
  if (!folder) return FALSE;
  switch (ulMenuId) {
    case WPMENUID_COPY: return _wpCopyObject(somSelf, folder, FALSE) != nullptr;
    case WPMENUID_MOVE: return _wpMoveObject(somSelf, folder);
    case WPMENUID_CREATESHADOW: return _wpCreateShadowObject(somSelf, folder, FALSE) != nullptr;
    case WPMENUID_CREATEANOTHER:
      if (!canCreateAnother(somSelf)) return FALSE;
      // A template hands out an object made from itself, while another object gets a new one of
      // its own runtime class, so a subclass instance yields that subclass.
      if (objectData(somSelf)->style & OBJSTYLE_TEMPLATE)
        return createFromTemplate(somSelf, folder) != nullptr;
      return _wpclsNew(_somGetClass(somSelf), nullptr, nullptr, folder, FALSE) != nullptr;
    default: return FALSE;
  }
}

}  // namespace

// Style bits can only take items away: each one that is set clears its CTXT flag, and a flag the
// caller left out is not added. With OBJSTYLE_NODELETE and OBJSTYLE_NOCOPY set, just CTXT_DELETE
// and CTXT_COPY are cleared.
ULONG WPObject_wpFilterPopupMenu(WPObject* somSelf, ULONG ulFlags, HWND, BOOL) {
  ULONG style = objectData(somSelf)->style;
  if (style & OBJSTYLE_NODELETE) ulFlags &= ~CTXT_DELETE;
  if (style & OBJSTYLE_NOMOVE) ulFlags &= ~CTXT_MOVE;
  if (style & OBJSTYLE_NOCOPY) ulFlags &= ~CTXT_COPY;
  if (style & OBJSTYLE_NOLINK) ulFlags &= ~CTXT_SHADOW;
  if (style & OBJSTYLE_NOPRINT) ulFlags &= ~CTXT_PRINT;
  return ulFlags;
}

BOOL WPObject_wpModifyPopupMenu(WPObject*, HWND, HWND, ULONG) { return TRUE; }

// Loads a menu template from the module, parses it and flattens it into entries for the popup
// menu. A submenu id beyond SUBMENU_HELP, a resource that cannot be loaded or a template that does
// not parse returns FALSE before the menu is touched.
BOOL WPObject_wpInsertPopupMenuItems(WPObject* somSelf, HWND hwndMenu, ULONG iPosition,
                                     HMODULE hmod, ULONG MenuID, ULONG SubMenuID) {
  if (SubMenuID > SUBMENU_HELP) return FALSE;
  PVOID data = nullptr;
  ULONG size = 0;
  if (DosQueryResourceSize(hmod, RT_MENU, MenuID, &size) != NO_ERROR) return FALSE;
  if (DosGetResource(hmod, RT_MENU, MenuID, &data) != NO_ERROR) return FALSE;
  std::optional<pm::Menu> menu = pm::parseMenuTemplate({static_cast<const BYTE*>(data), size});
  // The resource is released whether or not the parse succeeded, so from here on the items must
  // come from `menu`, not from `data`.
  DosFreeResource(data);
  if (!menu) return FALSE;
  std::vector<MenuEntry> items;
  // Walks the tree depth first and puts a cascade directly before its children, so order and depth
  // together keep the nesting. Item A with children B and C, followed by D, becomes A0, B1, C1,
  // D0. The lambda takes itself as `self` because it cannot name itself.
  auto flatten = [&](auto&& self, const std::vector<pm::MenuItem>& list, int depth) -> void {
    for (const pm::MenuItem& item : list) {
      MenuEntry e;
      e.text = item.text;
      e.id = item.id;
      e.depth = depth;
      e.style = item.style;
      e.attribute = item.attribute;
      e.separator = (item.style & MIS_SEPARATOR) != 0;
      e.cascade = (item.style & MIS_SUBMENU) != 0;
      items.push_back(e);
      if (e.cascade) self(self, item.submenu, depth + 1);
    }
  };
  flatten(flatten, menu->items, 0);
  // The object's openCascade list goes along here; wpMenuItemSelected searches the same list to
  // recognise views.
  appendMenuItems(hwndMenu, SubMenuID, iPosition, items, &objectData(somSelf)->openCascade);
  return TRUE;
}

BOOL WPObject_wpMenuItemSelected(WPObject* somSelf, HWND, ULONG ulMenuId) {
  WPObjectData* data = objectData(somSelf);
  const auto& open = data->openCascade;
  // This lookup comes before the switch, so an id in openCascade opens a view even if it equals a
  // standard item's id.
  if (std::find(open.begin(), open.end(), ulMenuId) != open.end()) {
    _wpViewObject(somSelf, NULLHANDLE, ulMenuId, 0);
    return TRUE;
  }
  switch (ulMenuId) {
    case WPMENUID_DELETE:
      // TRUE means the item was handled, not that the object was deleted, as wpDelete's result is
      // not passed on. A folder adds a second confirmation flag.
      _wpDelete(somSelf, CONFIRM_DELETE | (isFolder(somSelf) ? CONFIRM_DELETEFOLDER : 0));
      return TRUE;
    case WPMENUID_COPY:
    case WPMENUID_MOVE:
    case WPMENUID_CREATESHADOW:
    case WPMENUID_CREATEANOTHER: return placeByChoice(somSelf, ulMenuId);
    case WPMENUID_EXTENDEDHELP: {
      ULONG panel = 0;
      char library[CCHMAXPATH] = "";
      if (!_wpclsQueryDefaultHelp(_somGetClass(somSelf), &panel, library)) return FALSE;
      _wpDisplayHelp(somSelf, panel, library);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL WPObject_wpDisplayHelp(WPObject* somSelf, ULONG HelpPanelId, PSZ HelpLibrary) {
  std::string library;
  if (HelpLibrary) {
    library = HelpLibrary;
  } else {
    ULONG panel = 0;
    char buffer[CCHMAXPATH] = "";
    // Only the library is taken from the class's default help; the panel shown remains the
    // caller's HelpPanelId, and the default panel number is dropped.
    if (_wpclsQueryDefaultHelp(_somGetClass(somSelf), &panel, buffer)) library = buffer;
  }
  return pm::displayHelp(library, HelpPanelId) ? TRUE : FALSE;
}

}  // namespace tessaly::shell
