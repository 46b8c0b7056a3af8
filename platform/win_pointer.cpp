// Pointers: the window manager's pointer builder, which turns the bytes of an OS/2 icon file into
// a pointer, and the table of live pointers whose pictures the host paints.
#include "library/os2_icon.h"
#include "platform/dos_calls.h"
#include "platform/pm_host.h"
#include "platform/win_calls.h"
#include "platform/win_internal.h"

#include <map>

namespace {

std::map<HPOINTER, tessaly::pm::PointerImage>& pointers() {
  static auto* table = new std::map<HPOINTER, tessaly::pm::PointerImage>;
  return *table;
}

// Pointers are shown at the size of a standard icon; a file with several members gives the one
// drawn closest to it.
constexpr tessaly::Os2IconRequest kPointerSize{32, 32, 24};

}  // namespace

namespace tessaly::pm {

namespace internal {

HPOINTER buildPointer(const void* bytes, ULONG count) {
  if (bytes == nullptr || count == 0) return NULLHANDLE;
  auto decoded = decodeOs2Icon({static_cast<const std::uint8_t*>(bytes), count}, kPointerSize);
  if (!decoded) return NULLHANDLE;
  PointerImage image;
  image.width = decoded->width;
  image.height = decoded->height;
  image.hotspotX = decoded->member.hotspotX;
  image.hotspotY = decoded->member.hotspotY;
  image.pixels = std::move(decoded.value().pixels);
  std::lock_guard<std::mutex> held(lock());
  HPOINTER hptr = newHandle();
  pointers().emplace(hptr, std::move(image));
  return hptr;
}

}  // namespace internal

std::optional<PointerImage> queryPointerImage(HPOINTER hptr) {
  std::lock_guard<std::mutex> held(internal::lock());
  auto it = pointers().find(hptr);
  if (it == pointers().end()) return std::nullopt;
  return it->second;
}

}  // namespace tessaly::pm

extern "C" {

BOOL APIENTRY WinDestroyPointer(HPOINTER hptr) {
  std::lock_guard<std::mutex> held(tessaly::pm::internal::lock());
  return pointers().erase(hptr) != 0 ? TRUE : FALSE;
}

}  // extern "C"
