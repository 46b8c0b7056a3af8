// Dialogs built from dialog templates, their controls, the modal loop and the default dialog
// procedure, and the user's actions on a dialog.
#include "platform/dos_calls.h"
#include "platform/pm_resource.h"
#include "platform/pm_user.h"
#include "platform/win_calls.h"
#include "platform/win_internal.h"

#include <algorithm>
#include <charconv>
#include <cstring>

using namespace tessaly::pm;
using namespace tessaly::pm::internal;

namespace {

constexpr const char* kFrameClass = "#1";
constexpr const char* kButtonClass = "#3";
constexpr const char* kStaticClass = "#5";
constexpr const char* kEntryClass = "#6";
// A new entry field takes this many characters until EM_SETTEXTLIMIT says otherwise.
constexpr ULONG kDefaultTextLimit = 32;

MRESULT EXPENTRY entryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == EM_SETTEXTLIMIT) {
    std::lock_guard<std::mutex> held(lock());
    if (Window* w = findWindow(hwnd)) w->textLimit = SHORT1FROMMP(mp1);
    return MRFROMLONG(TRUE);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The dialog frame of hwnd on the calling thread, with lock() held; nullptr otherwise.
Window* ownDialog(HWND hwnd) {
  Window* w = findWindow(hwnd);
  if (w == nullptr || !w->dialog || w->queue != currentQueue()) return nullptr;
  return w;
}

Window* childById(Window& dialog, ULONG id) {
  for (HWND child : dialog.children) {
    Window* c = findWindow(child);
    if (c != nullptr && c->id == id) return c;
  }
  return nullptr;
}

bool focusable(const Window& control) {
  return (control.className == kEntryClass || control.className == kButtonClass) &&
         (control.style & WS_DISABLED) == 0;
}

ControlClass classOf(const std::string& windowClass) {
  if (windowClass == kButtonClass) return ControlClass::Button;
  if (windowClass == kStaticClass) return ControlClass::Static;
  if (windowClass == kEntryClass) return ControlClass::Entry;
  return ControlClass::Other;
}

// The control after the one that has the focus, in the template's order and round to the first
// again, that can take the focus; NULLHANDLE when no other one can. With lock() held.
HWND nextFocus(const Window& dialog) {
  const std::vector<HWND>& children = dialog.children;
  const auto at = std::find(children.begin(), children.end(), dialog.dialog->focus);
  const std::size_t from = at == children.end() ? children.size() - 1 : at - children.begin();
  for (std::size_t step = 1; step <= children.size(); ++step) {
    const HWND candidate = children[(from + step) % children.size()];
    const Window* c = findWindow(candidate);
    if (c != nullptr && focusable(*c) && candidate != dialog.dialog->focus) return candidate;
  }
  return NULLHANDLE;
}

// Moves the focus of a dialog to `to` and sends the entry fields' focus notices (the field that
// loses the focus first).
void setFocus(HWND hwndDlg, HWND to) {
  HWND from = NULLHANDLE;
  ULONG fromId = 0, toId = 0;
  bool fromEntry = false, toEntry = false;
  {
    std::lock_guard<std::mutex> held(lock());
    Window* dialog = findWindow(hwndDlg);
    if (dialog == nullptr || !dialog->dialog || dialog->dialog->focus == to) return;
    from = dialog->dialog->focus;
    dialog->dialog->focus = to;
    if (Window* f = findWindow(from)) fromEntry = f->className == kEntryClass, fromId = f->id;
    if (Window* t = findWindow(to)) toEntry = t->className == kEntryClass, toId = t->id;
  }
  if (fromEntry)
    WinSendMsg(hwndDlg, WM_CONTROL, MPFROM2SHORT(fromId, EN_KILLFOCUS), MPFROMHWND(from));
  if (toEntry) WinSendMsg(hwndDlg, WM_CONTROL, MPFROM2SHORT(toId, EN_SETFOCUS), MPFROMHWND(to));
}

// Sets a control's text; an entry field keeps at most its limit and tells its owner of a change.
bool setControlText(HWND hwndDlg, HWND control, std::string text) {
  bool changed = false;
  bool entry = false;
  ULONG id = 0;
  {
    std::lock_guard<std::mutex> held(lock());
    Window* c = findWindow(control);
    if (c == nullptr) return false;
    entry = c->className == kEntryClass;
    if (entry && text.size() > c->textLimit) text.resize(c->textLimit);
    changed = c->text != text;
    c->text = std::move(text);
    id = c->id;
  }
  if (entry && changed)
    WinSendMsg(hwndDlg, WM_CONTROL, MPFROM2SHORT(id, EN_CHANGE), MPFROMHWND(control));
  return true;
}

HWND loadDialog(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams, bool modal) {
  std::optional<std::vector<BYTE>> bytes = moduleResource(hmod, RT_DIALOG, idDlg);
  if (!bytes) return NULLHANDLE;
  std::optional<Dialog> templ = parseDialogTemplate(*bytes);
  if (!templ) return NULLHANDLE;
  PFNWP proc = pfnDlgProc != nullptr ? pfnDlgProc : WinDefDlgProc;
  HWND hwndDlg = createWindowRecord(hwndParent, kFrameClass, proc, templ->title, templ->style,
                                    templ->x, templ->y, templ->cx, templ->cy, hwndOwner, idDlg);
  if (hwndDlg == NULLHANDLE) return NULLHANDLE;
  {
    std::lock_guard<std::mutex> held(lock());
    auto state = std::make_unique<DialogState>();
    state->dlgProc = proc;
    state->hmod = hmod;
    state->id = idDlg;
    state->frameFlags = templ->frameFlags;
    state->font = templ->font;
    state->modal = modal;
    findWindow(hwndDlg)->dialog = std::move(state);
  }
  HWND firstTabStop = NULLHANDLE, firstFocusable = NULLHANDLE;
  for (const DialogControl& control : templ->controls) {
    PFNWP controlProc = control.windowClass == kEntryClass ? entryFieldProc : nullptr;
    HWND hwnd =
        createWindowRecord(hwndDlg, control.windowClass, controlProc, control.text, control.style,
                           control.x, control.y, control.cx, control.cy, hwndDlg, control.id);
    if (hwnd == NULLHANDLE) {
      WinDestroyWindow(hwndDlg);
      return NULLHANDLE;
    }
    HPOINTER pointer = NULLHANDLE;
    if (control.windowClass == kStaticClass && (control.style & 0x7F) == SS_ICON &&
        control.text.size() > 1 && control.text[0] == '#') {
      ULONG id = 0;
      const char* first = control.text.data() + 1;
      const char* last = control.text.data() + control.text.size();
      auto [end, ec] = std::from_chars(first, last, id);
      if (ec == std::errc{} && end == last) {
        if (auto icon = moduleResource(hmod, RT_POINTER, id)) {
          pointer = buildPointer(icon->data(), static_cast<ULONG>(icon->size()));
        }
      }
    }
    std::lock_guard<std::mutex> held(lock());
    Window* c = findWindow(hwnd);
    c->font = control.font;
    c->pointer = pointer;
    if (control.windowClass == kEntryClass) c->textLimit = kDefaultTextLimit;
    if (focusable(*c)) {
      if (firstFocusable == NULLHANDLE) firstFocusable = hwnd;
      if (firstTabStop == NULLHANDLE && (control.style & WS_TABSTOP) != 0) firstTabStop = hwnd;
    }
  }
  HWND focus = firstTabStop != NULLHANDLE ? firstTabStop : firstFocusable;
  WinSendMsg(hwndDlg, WM_INITDLG, MPFROMHWND(focus), MPFROMP(pCreateParams));
  {
    std::lock_guard<std::mutex> held(lock());
    if (ownDialog(hwndDlg) == nullptr) return NULLHANDLE;  // destroyed by its own WM_INITDLG
  }
  if (focus != NULLHANDLE) setFocus(hwndDlg, focus);
  if (User* user = currentUser()) {
    if (auto view = describeDialog(hwndDlg)) user->dialogShown(*view);
  }
  return hwndDlg;
}

bool perform(HWND hwndDlg, const DialogAction& action) {
  using Kind = DialogAction::Kind;
  HWND control = NULLHANDLE;
  std::string className;
  {
    std::lock_guard<std::mutex> held(lock());
    Window* dialog = ownDialog(hwndDlg);
    if (dialog == nullptr) return false;
    if (action.kind == Kind::Press || action.kind == Kind::Type || action.kind == Kind::Focus) {
      Window* c = childById(*dialog, action.id);
      if (c == nullptr || !focusable(*c)) return false;
      if (action.kind == Kind::Press && c->className != kButtonClass) return false;
      if (action.kind == Kind::Type && c->className != kEntryClass) return false;
      control = c->hwnd;
      className = c->className;
    }
    if (action.kind == Kind::Tab) {
      if (dialog->children.empty() || (control = nextFocus(*dialog)) == NULLHANDLE) return false;
    }
  }
  switch (action.kind) {
    case Kind::Escape:
      WinSendMsg(hwndDlg, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_ESC));
      break;
    case Kind::Enter:
      WinSendMsg(hwndDlg, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_NEWLINE));
      break;
    case Kind::Close:
      WinSendMsg(hwndDlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
      break;
    case Kind::Press:
      setFocus(hwndDlg, control);
      WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(action.id),
                 MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
      break;
    case Kind::Type:
      setFocus(hwndDlg, control);
      setControlText(hwndDlg, control, action.text);
      break;
    case Kind::Focus:
    case Kind::Tab: setFocus(hwndDlg, control); break;
  }
  return true;
}

}  // namespace

namespace tessaly::pm {

bool actOnDialog(HWND hwndDlg, const DialogAction& action) {
  if (!perform(hwndDlg, action)) return false;
  dispatchPending();
  return true;
}

std::optional<DialogView> describeDialog(HWND hwndDlg) {
  std::lock_guard<std::mutex> held(lock());
  Window* w = findWindow(hwndDlg);
  if (w == nullptr || !w->dialog) return std::nullopt;
  DialogView view;
  view.hwnd = hwndDlg;
  view.hmod = w->dialog->hmod;
  view.id = w->dialog->id;
  view.modal = w->dialog->modal;
  view.title = w->text;
  view.style = w->style;
  view.frameFlags = w->dialog->frameFlags;
  view.x = w->x, view.y = w->y, view.cx = w->cx, view.cy = w->cy;
  view.font = w->dialog->font;
  for (HWND child : w->children) {
    Window* c = findWindow(child);
    if (c == nullptr) continue;
    ControlView control;
    control.hwnd = child;
    control.controlClass = classOf(c->className);
    control.windowClass = c->className;
    control.id = c->id;
    control.style = c->style;
    control.text = c->text;
    control.x = c->x, control.y = c->y, control.cx = c->cx, control.cy = c->cy;
    control.font = c->font;
    control.pointer = c->pointer;
    control.textLimit = c->textLimit;
    control.focused = w->dialog->focus == child;
    control.takesFocus = focusable(*c);
    view.controls.push_back(std::move(control));
  }
  return view;
}

}  // namespace tessaly::pm

extern "C" {

HWND APIENTRY WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams) {
  return loadDialog(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams, false);
}

ULONG APIENTRY WinProcessDlg(HWND hwndDlg) {
  {
    std::lock_guard<std::mutex> held(lock());
    Window* dialog = ownDialog(hwndDlg);
    if (dialog == nullptr) return DID_ERROR;
    dialog->dialog->modal = true;
  }
  bool closing = false;
  for (;;) {
    dispatchPending();
    {
      std::lock_guard<std::mutex> held(lock());
      Window* dialog = ownDialog(hwndDlg);
      if (dialog == nullptr) return DID_ERROR;
      if (dialog->dialog->dismissed) return dialog->dialog->result;
    }
    if (closing) {
      // The person has gone and the dialog does not close from its system menu (a settings page
      // never does): end the loop rather than wait for a person who will not come back.
      WinDismissDlg(hwndDlg, DID_ERROR);
      continue;
    }
    std::optional<DialogAction> action;
    if (User* user = currentUser()) {
      if (auto view = describeDialog(hwndDlg)) action = user->nextDialogAction(*view);
    }
    if (action) {
      perform(hwndDlg, *action);
    } else {
      closing = true;
      perform(hwndDlg, DialogAction::close());
    }
  }
}

ULONG APIENTRY WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                         ULONG idDlg, PVOID pCreateParams) {
  HWND hwndDlg = loadDialog(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams, true);
  if (hwndDlg == NULLHANDLE) return DID_ERROR;
  ULONG result = WinProcessDlg(hwndDlg);
  WinDestroyWindow(hwndDlg);
  return result;
}

BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult) {
  ULONG id = 0;
  {
    std::lock_guard<std::mutex> held(lock());
    Window* dialog = findWindow(hwndDlg);
    if (dialog == nullptr || !dialog->dialog) return FALSE;
    dialog->dialog->dismissed = true;
    dialog->dialog->result = usResult;
    id = dialog->dialog->id;
  }
  if (User* user = currentUser()) user->dialogDismissed(hwndDlg, id, usResult);
  return TRUE;
}

MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CHAR: {
      if ((SHORT1FROMMP(mp1) & KC_VIRTUALKEY) == 0) return MRFROMLONG(FALSE);
      USHORT vkey = SHORT2FROMMP(mp2);
      if (vkey == VK_ESC) {
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        return MRFROMLONG(TRUE);
      }
      if (vkey == VK_ENTER || vkey == VK_NEWLINE) {
        // Enter presses the default push button; without one it means OK.
        ULONG id = DID_OK;
        USHORT source = CMDSRC_ACCELERATOR;
        {
          std::lock_guard<std::mutex> held(lock());
          if (Window* dialog = findWindow(hwndDlg)) {
            for (HWND child : dialog->children) {
              Window* c = findWindow(child);
              if (c != nullptr && c->className == kButtonClass && (c->style & BS_DEFAULT) != 0) {
                id = c->id;
                source = CMDSRC_PUSHBUTTON;
                break;
              }
            }
          }
        }
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(source, FALSE));
        return MRFROMLONG(TRUE);
      }
      return MRFROMLONG(FALSE);
    }
    case WM_SYSCOMMAND:
      if (SHORT1FROMMP(mp1) == SC_CLOSE) WinSendMsg(hwndDlg, WM_CLOSE, nullptr, nullptr);
      return nullptr;
    case WM_CLOSE:
      WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_COMMAND: WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1)); return nullptr;
    case WM_INITDLG: return MRFROMLONG(FALSE);
    default: return nullptr;
  }
}

LONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
  if (pchBuffer == nullptr || cchBufferMax <= 0) return 0;
  std::lock_guard<std::mutex> held(lock());
  Window* dialog = findWindow(hwndDlg);
  Window* control = dialog != nullptr ? childById(*dialog, idItem) : nullptr;
  if (control == nullptr) {
    pchBuffer[0] = '\0';
    return 0;
  }
  std::size_t n = std::min(control->text.size(), static_cast<std::size_t>(cchBufferMax - 1));
  std::memcpy(pchBuffer, control->text.data(), n);
  pchBuffer[n] = '\0';
  return static_cast<LONG>(n);
}

BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
  HWND control = WinWindowFromID(hwndDlg, idItem);
  if (control == NULLHANDLE) return FALSE;
  return setControlText(hwndDlg, control, pszText != nullptr ? pszText : "") ? TRUE : FALSE;
}

MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinSendMsg(WinWindowFromID(hwndDlg, idItem), msg, mp1, mp2);
}

}  // extern "C"
