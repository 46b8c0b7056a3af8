// WPObject's icons: the icon-file bytes an object keeps of its own (index 0, and index 1 such as
// a folder's open icon), the class icon when it has none, and the pointer built from them.
#include "platform/dos_calls.h"
#include "platform/pm_resource.h"
#include "platform/shell_object.h"
#include "platform/win_calls.h"
#include "platform/wpobject_parts.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace tessaly::shell {

namespace {

// Icon files larger than this are not taken as an object's icon.
constexpr std::size_t kLargestIconFile = 4u << 20;

}  // namespace

ULONG answerIconData(PICONINFO p, std::span<const BYTE> bytes) {
  ULONG need = static_cast<ULONG>(sizeof(ICONINFO) + bytes.size());
  if (!p) return need;
  p->fFormat = ICON_DATA;
  p->pszFileName = nullptr;
  p->hmod = NULLHANDLE;
  p->resid = 0;
  p->cbIconData = static_cast<ULONG>(bytes.size());
  if (p->cb < need) return 0;
  p->pIconData = reinterpret_cast<BYTE*>(p) + sizeof(ICONINFO);
  if (!bytes.empty()) std::memcpy(p->pIconData, bytes.data(), bytes.size());
  return need;
}

BOOL WPObject_wpSetIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  if (!pIconInfo) return FALSE;
  std::vector<BYTE> bytes = readIconSource(*pIconInfo);
  if (bytes.empty()) return FALSE;
  WPObjectData* data = objectData(somSelf);
  data->icon = std::move(bytes);
  dropBuiltPointer(data);
  data->style |= OBJSTYLE_NOTDEFAULTICON;
  iconChanged(somSelf);
  return TRUE;
}

ULONG WPObject_wpQueryIconData(WPObject* somSelf, PICONINFO pIconInfo) {
  WPObjectData* data = objectData(somSelf);
  if (!data->icon.empty()) return answerIconData(pIconInfo, data->icon);
  // No icon of its own: the class icon, in whatever form the class describes it.
  ICONINFO cls{};
  cls.cb = sizeof(ICONINFO);
  ULONG answer = _wpclsQueryIconData(_somGetClass(somSelf), &cls);
  if (answer != 0 && (cls.fFormat == ICON_RESOURCE || cls.fFormat == ICON_FILE)) {
    if (!pIconInfo) return sizeof(ICONINFO);
    pIconInfo->fFormat = cls.fFormat;
    pIconInfo->pszFileName = cls.pszFileName;
    pIconInfo->hmod = cls.hmod;
    pIconInfo->resid = cls.resid;
    pIconInfo->cbIconData = 0;
    pIconInfo->pIconData = nullptr;
    return sizeof(ICONINFO);
  }
  return answerIconData(pIconInfo, {});
}

BOOL WPObject_wpSetIconDataN(WPObject* somSelf, PICONINFO pIconInfo, ULONG ulIndex) {
  if (ulIndex == 0) return _wpSetIconData(somSelf, pIconInfo);
  if (ulIndex != 1 || !pIconInfo) return FALSE;
  std::vector<BYTE> bytes = readIconSource(*pIconInfo);
  if (bytes.empty()) return FALSE;
  objectData(somSelf)->icon1 = std::move(bytes);
  iconChanged(somSelf);
  return TRUE;
}

ULONG WPObject_wpQueryIconDataN(WPObject* somSelf, PICONINFO pIconInfo, ULONG ulIndex) {
  WPObjectData* data = objectData(somSelf);
  if (ulIndex == 1 && !data->icon1.empty()) return answerIconData(pIconInfo, data->icon1);
  if (ulIndex == 0 || ulIndex == 1) return _wpQueryIconData(somSelf, pIconInfo);
  return 0;
}

BOOL WPObject_wpSetIcon(WPObject* somSelf, HPOINTER hptrNewIcon) {
  objectData(somSelf)->shown = hptrNewIcon;
  iconChanged(somSelf);
  return TRUE;
}

HPOINTER WPObject_wpQueryIcon(WPObject* somSelf) {
  WPObjectData* data = objectData(somSelf);
  if (data->shown) return data->shown;
  if (!data->built) data->built = buildPointer(iconBytesOf(somSelf));
  return data->built;
}

std::vector<BYTE> readIconSource(const ICONINFO& info) {
  switch (info.fFormat) {
    case ICON_DATA: {
      if (!info.pIconData || info.cbIconData == 0) return {};
      const BYTE* p = static_cast<const BYTE*>(info.pIconData);
      return std::vector<BYTE>(p, p + info.cbIconData);
    }
    case ICON_FILE: {
      if (!info.pszFileName) return {};
      std::ifstream in(info.pszFileName, std::ios::binary);
      if (!in) return {};
      std::vector<BYTE> bytes(kLargestIconFile + 1);
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      std::size_t n = static_cast<std::size_t>(in.gcount());
      if (n == 0 || n > kLargestIconFile) return {};
      bytes.resize(n);
      return bytes;
    }
    case ICON_RESOURCE: {
      ULONG size = 0;
      PVOID data = nullptr;
      if (DosQueryResourceSize(info.hmod, RT_POINTER, info.resid, &size) != NO_ERROR || size == 0)
        return {};
      if (DosGetResource(info.hmod, RT_POINTER, info.resid, &data) != NO_ERROR) return {};
      std::vector<BYTE> bytes(static_cast<const BYTE*>(data),
                              static_cast<const BYTE*>(data) + size);
      DosFreeResource(data);
      return bytes;
    }
    default: return {};
  }
}

HPOINTER buildPointer(const std::vector<BYTE>& bytes) {
  static PFNBUILDPTR builder = [] {
    HMODULE hmod = NULLHANDLE;
    char failed[256] = "";
    PFN fn = nullptr;
    if (DosLoadModule(failed, sizeof failed, "PMMERGE", &hmod) != NO_ERROR) return PFNBUILDPTR{};
    if (DosQueryProcAddr(hmod, 0, "WIN16BUILDPTRHANDLE", &fn) != NO_ERROR) return PFNBUILDPTR{};
    return reinterpret_cast<PFNBUILDPTR>(fn);
  }();
  if (!builder || bytes.empty()) return NULLHANDLE;
  return builder(bytes.data(), static_cast<ULONG>(bytes.size()));
}

void dropBuiltPointer(WPObjectData* data) {
  if (data->built) WinDestroyPointer(data->built);
  data->built = NULLHANDLE;
}

std::vector<BYTE> iconBytesOf(WPObject* obj) {
  if (!objectData(obj)) return {};
  // Asked the way a caller of wpQueryIconData asks: a buffer, its size in cb. The answer's bytes
  // are taken only from inside that buffer.
  std::size_t size =
      std::max<std::size_t>(_wpQueryIconData(obj, nullptr), sizeof(ICONINFO) + 65536);
  std::vector<std::uint64_t> buffer((size + 7) / 8, 0);
  auto* info = reinterpret_cast<PICONINFO>(buffer.data());
  info->cb = static_cast<ULONG>(size);
  if (_wpQueryIconData(obj, info) == 0) return {};
  if (info->fFormat == ICON_DATA) {
    auto* begin = reinterpret_cast<BYTE*>(buffer.data());
    auto* data = static_cast<BYTE*>(info->pIconData);
    if (!data || data < begin + sizeof(ICONINFO) || data > begin + size ||
        info->cbIconData > begin + size - data)
      return {};
  }
  return readIconSource(*info);
}

HPOINTER iconPointerOf(WPObject* obj) { return objectData(obj) ? _wpQueryIcon(obj) : NULLHANDLE; }

HPOINTER openIconPointerOf(WPObject* obj) {
  WPObjectData* data = objectData(obj);
  return data && !data->icon1.empty() ? buildPointer(data->icon1) : NULLHANDLE;
}
}  // namespace tessaly::shell
