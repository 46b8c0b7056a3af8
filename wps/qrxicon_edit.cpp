// Taking an icon object's icon out of the library: "E~xtract..." saves it as an icon file, and
// opening the object hands it to the icon editor and takes the edited icon back.
//
// The editor round trip runs asynchronously. wpOpen writes the icon to a temporary file that it
// creates itself (never through a file or link that was there before, readable by the user
// only), starts the editor on it and leaves an object window, "VNTNotify", that hears of the
// editor's end through the opening thread's message queue. The window's EditorWatch remembers
// the object, the temporary file and the container to repaint. When the editor ends, the file is
// read back; an icon that changed becomes the object's icon and goes into the library as a new
// record that replaces the old one.
//
// An icon object can go away while its editor runs (deleted by the user, by its folder when the
// folder closes, or freed by a shell that closes). The watch therefore lives outside the object's
// memory and is detached before the object is freed (forgetEditorWatches, from wpUnInitData); the
// end notice of a detached watch only removes the temporary file.
#include "library/os2_icon.h"
#include "platform/dos_calls.h"
#include "platform/win_calls.h"
#include "platform/wpobject.h"
#include "wps/file_stream.h"
#include "wps/library_access.h"
#include "wps/qrx_module.h"
#include "wps/qrxfold.h"
#include "wps/qrxicon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

namespace {

// ---- Extraction -------------------------------------------------------------------------------

// One file dialog structure for the whole process, guarded by the extraction semaphore.
FILEDLG extractionDialog;

// "<installation directory><title>.ico", or "<title>.ico" when that does not fit, or nothing.
void proposeExtractionName(CHAR (&name)[CCHMAXPATH], const char* title) {
  const int full = std::snprintf(name, sizeof name, "%s%s.ico", installationDirectory(), title);
  if (full >= 0 && static_cast<std::size_t>(full) < sizeof name) return;
  const int bare = std::snprintf(name, sizeof name, "%s.ico", title);
  if (bare >= 0 && static_cast<std::size_t>(bare) < sizeof name) return;
  name[0] = '\0';
}

void writeIconFile(const char* path, const ICONINFO& block) {
  FileStream* stream = streamOpen(path, "wb");
  if (stream == nullptr) return;
  streamWrite(block.pIconData, block.cbIconData, 1, stream);
  streamClose(stream);
}

// ---- The editor round trip --------------------------------------------------------------------

constexpr PCSZ kNotifyClass = "VNTNotify";
constexpr ULONG kNotifyWindowId = 0x2412;
constexpr char kTempName[] = "VNT1.ICO";
constexpr std::size_t kTempDigitFromEnd = 5;  // the '1' of "VNT1.ICO"
constexpr char kFirstTempDigit = '1';
constexpr char kLastTempDigit = '~';  // 78 names in all, then the search gives up
// The largest edited icon file that is taken back: the largest a library holds.
constexpr ULONG kMaxEditedIcon = tessaly::MaxIconSize;

// What WinCreateWindow hands to the notify window's WM_CREATE.
struct NotifyCreateData {
  QRXTransIcon* object;
  PCSZ tempFile;
  HWND hwndCnr;
};

struct EditorWatch {
  QRXTransIcon* pObject;  // null once the object has gone
  PSZ pszTempFile;        // points at tempFile below
  HWND hwndCnr;           // repainted when the icon changed
  CHAR tempFile[CCHMAXPATH];
};

// The watches of the running editors. The end notice runs on the opening thread, while an
// object can be deleted on any shell thread: both hold this lock while they look at a watch's
// object. Recursive, because the work done under it at the end notice calls back into the
// object's folder.
std::recursive_mutex watchLock;
std::vector<EditorWatch*> liveWatches;

std::once_flag notifyClassRegistered;

// The directory of the temporary file: "TMP", else the installation directory, else the
// system's directory for temporary files.
std::string temporaryDirectory() {
  PCSZ value = nullptr;
  if (DosScanEnv("TMP", &value) == NO_ERROR && value != nullptr && *value != '\0') return value;
  if (*installationDirectory() != '\0') return installationDirectory();
  if (DosScanEnv("TMPDIR", &value) == NO_ERROR && value != nullptr && *value != '\0') return value;
  return "/tmp";
}

bool writeAll(HFILE file, const BYTE* bytes, ULONG count) {
  while (count > 0) {
    ULONG written = 0;
    if (DosWrite(file, bytes, count, &written) != NO_ERROR || written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

// Creates the first free name of VNT1.ICO, VNT2.ICO ... in the temporary directory, as a new file
// that only the user can read, and writes the icon into it. The name, or "" when no file could
// be made.
std::string createTemporaryIconFile(const ICONINFO& block) {
  std::string path = temporaryDirectory();
  if (path.back() != '/') path += '/';
  path += kTempName;
  if (path.size() >= CCHMAXPATH) return {};

  char& digit = path[path.size() - kTempDigitFromEnd];
  for (char c = kFirstTempDigit; c <= kLastTempDigit; ++c) {
    digit = c;
    HFILE file = NULLHANDLE;
    ULONG action = 0;
    // Only a new file will do: a name that exists, a link among them, is taken by someone else.
    const APIRET rc = DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL,
                              OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE |
                                  OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_PRIVATE,
                              nullptr);
    if (rc == ERROR_OPEN_FAILED) continue;
    if (rc != NO_ERROR) return {};
    const bool written =
        writeAll(file, static_cast<const BYTE*>(block.pIconData), block.cbIconData);
    if (DosClose(file) != NO_ERROR || !written) {
      DosDelete(path.c_str());
      return {};
    }
    return path;
  }
  return {};
}

void forgetWatch(EditorWatch* watch) {
  std::lock_guard<std::recursive_mutex> held(watchLock);
  liveWatches.erase(std::remove(liveWatches.begin(), liveWatches.end(), watch), liveWatches.end());
}

// The bytes of the edited file, when they can be taken as the object's new icon: not empty, not
// larger than kMaxEditedIcon and a decodable icon. `buffer` holds kMaxEditedIcon + 1 bytes, so
// that a longer file shows itself.
ULONG readEditedIcon(const char* path, BYTE* buffer, bool& readable) {
  FileStream* stream = streamOpen(path, "rb");
  readable = stream != nullptr;
  if (!readable) return 0;
  const std::size_t n = streamRead(buffer, 1, kMaxEditedIcon + 1, stream);
  streamClose(stream);
  if (n == 0 || n > kMaxEditedIcon) return 0;
  if (!tessaly::decodeOs2Icon(std::span<const BYTE>(buffer, n)).ok()) return 0;
  return static_cast<ULONG>(n);
}

// The editor has ended: take the edited icon back when it changed. Runs with watchLock held, on
// a watch whose object is alive.
void takeEditedIcon(const EditorWatch& watch) {
  QRXTransIcon* object = watch.pObject;
  QRXTransIconData* data = iconData(object);

  PVOID buffer = nullptr;
  if (DosAllocMem(&buffer, kMaxEditedIcon + 1, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
    return;
  }
  auto* bytes = static_cast<BYTE*>(buffer);
  bool readable = false;
  const ULONG n = readEditedIcon(watch.pszTempFile, bytes, readable);

  const PICONINFO old = data->pIconInfo;
  const bool unchanged =
      old != nullptr && n == old->cbIconData && std::memcmp(bytes, old->pIconData, n) == 0;
  if (n > 0 && !unchanged) {
    ULONG rc = 0;
    auto* block = reinterpret_cast<PICONINFO>(_wpAllocMem(object, sizeof(ICONINFO) + n, &rc));
    if (block != nullptr) {
      block->cb = sizeof(ICONINFO) + n;
      block->fFormat = ICON_DATA;
      block->pszFileName = nullptr;
      block->hmod = NULLHANDLE;
      block->resid = 0;
      block->cbIconData = n;
      block->pIconData = reinterpret_cast<BYTE*>(block) + sizeof(ICONINFO);
      std::memcpy(block->pIconData, bytes, n);
      data->pIconInfo = block;
      if (old != nullptr) _wpFreeMem(object, reinterpret_cast<PBYTE>(old));

      if (data->hptrIcon != NULLHANDLE) WinDestroyPointer(data->hptrIcon);
      data->hptrIcon = NULLHANDLE;
      _qrxCreateIcon(object);
      _wpSetIcon(object, data->hptrIcon);
      if (watch.hwndCnr != NULLHANDLE) WinInvalidateRect(watch.hwndCnr, nullptr, FALSE);

      // The edited icon takes the place of the object's own record, in its own library, found
      // again wherever glyphbox put it. When the library cannot take it, the object still shows
      // the edited icon (it can be extracted), and the user hears that the library kept the old.
      if (std::optional<RecordIdentity> record = boundRecord(object)) {
        std::optional<RecordIdentity> added = replaceRecord(*record, _wpQueryTitle(object), block);
        if (added) {
          data->ulEntryOffset = added->offset;
          bindIconObject(object, std::move(*added));
        } else {
          soundAlarm();
        }
      }
    }
  }
  DosFreeMem(buffer);
}

MRESULT EXPENTRY notifyWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      const auto* create = static_cast<const NotifyCreateData*>(PVOIDFROMMP(mp1));
      auto* watch = new (std::nothrow) EditorWatch{};
      if (create == nullptr || watch == nullptr ||
          std::strlen(create->tempFile) >= sizeof watch->tempFile) {
        delete watch;
        return MRFROMLONG(TRUE);  // no window without its watch
      }
      watch->pObject = create->object;
      std::strcpy(watch->tempFile, create->tempFile);
      watch->pszTempFile = watch->tempFile;
      watch->hwndCnr = create->hwndCnr;
      {
        std::lock_guard<std::recursive_mutex> held(watchLock);
        liveWatches.push_back(watch);
      }
      WinSetWindowPtr(hwnd, 0, watch);
      break;
    }
    case WM_APPTERMINATENOTIFY: {
      auto* watch = static_cast<EditorWatch*>(WinQueryWindowPtr(hwnd, 0));
      if (watch == nullptr) break;
      {
        std::lock_guard<std::recursive_mutex> held(watchLock);
        if (watch->pObject != nullptr) takeEditedIcon(*watch);
      }
      DosDelete(watch->pszTempFile);
      // The window goes with its watch; nothing more may reach it.
      WinDestroyWindow(hwnd);
      return nullptr;
    }
    case WM_DESTROY: {
      auto* watch = static_cast<EditorWatch*>(WinQueryWindowPtr(hwnd, 0));
      if (watch != nullptr) {
        WinSetWindowPtr(hwnd, 0, nullptr);
        forgetWatch(watch);
        delete watch;
      }
      break;
    }
    default: break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND parentOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
  return SOM_ParentNumResolve(WPObject, 1, QRXTransIconCClassData.parentMtab, wpOpen)(
      somSelf, hwndCnr, ulView, param);
}

}  // namespace

void qrxExtractIcon(QRXTransIcon* somSelf, HWND hwndFrame) {
  const HMTX semaphore = extractionSemaphore();
  if (semaphore == NULLHANDLE || DosRequestMutexSem(semaphore, SEM_IMMEDIATE_RETURN) != NO_ERROR) {
    return;
  }
  static CHAR title[] = "Save icon file as";
  extractionDialog = FILEDLG{};
  extractionDialog.cbSize = sizeof(FILEDLG);
  extractionDialog.fl = FDS_CENTER | FDS_SAVEAS_DIALOG;
  extractionDialog.pszTitle = title;
  PSZ objectTitle = _wpQueryTitle(somSelf);
  proposeExtractionName(extractionDialog.szFullFile, objectTitle != nullptr ? objectTitle : "");

  if (WinFileDlg(HWND_DESKTOP, hwndFrame, &extractionDialog) != NULLHANDLE &&
      extractionDialog.lReturn == DID_OK) {
    const PICONINFO block = iconData(somSelf)->pIconInfo;
    if (block != nullptr) writeIconFile(extractionDialog.szFullFile, *block);
  }
  DosReleaseMutexSem(semaphore);
}

HWND QRXTransIcon_wpOpen(WPObject* somSelf, HWND hwndCnr, ULONG ulView, ULONG param) {
  auto* object = static_cast<QRXTransIcon*>(somSelf);
  const PICONINFO block = iconData(object)->pIconInfo;
  const std::string tempFile = block != nullptr ? createTemporaryIconFile(*block) : std::string();
  if (tempFile.empty()) return parentOpen(somSelf, hwndCnr, ulView, param);

  std::call_once(notifyClassRegistered, [hwndCnr] {
    WinRegisterClass(WinQueryAnchorBlock(hwndCnr), kNotifyClass, notifyWindowProc, 0,
                     sizeof(PVOID));
  });
  NotifyCreateData create{object, tempFile.c_str(), hwndCnr};
  const HWND hwndNotify = WinCreateWindow(HWND_OBJECT, kNotifyClass, "", 0, 0, 0, 0, 0, NULLHANDLE,
                                          HWND_BOTTOM, kNotifyWindowId, &create, nullptr);
  if (hwndNotify == NULLHANDLE) {
    DosDelete(tempFile.c_str());
    return NULLHANDLE;
  }

  static CHAR executable[] = "iconedit.exe";
  PROGDETAILS details{};
  details.Length = sizeof(PROGDETAILS);
  details.progt.progc = PROG_PM;
  details.progt.fbVisible = SHE_VISIBLE;
  details.pszExecutable = executable;
  if (WinStartApp(hwndNotify, &details, tempFile.c_str(), nullptr, 0) == NULLHANDLE) {
    // No end notice will ever come: undo the round trip now.
    DosDelete(tempFile.c_str());
    WinDestroyWindow(hwndNotify);
    return NULLHANDLE;
  }
  return hwndNotify;
}

void forgetEditorWatches(SOMObject* object) {
  std::lock_guard<std::recursive_mutex> held(watchLock);
  for (EditorWatch* watch : liveWatches) {
    if (watch->pObject == object) watch->pObject = nullptr;
  }
}

}  // namespace qrx
