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

}  // namespace

namespace tessaly::pm {

namespace internal {

HPOINTER buildPointer(const void* bytes, ULONG count) {
  if (bytes == nullptr || count == 0) return NULLHANDLE;
  // A pointer shows the member a desktop shows at the system icon size.
  const std::span<const std::uint8_t> file(static_cast<const std::uint8_t*>(bytes), count);
  const auto members = listOs2IconMembers(file);
  if (!members) return NULLHANDLE;
  const Os2IconMember* shown = shownOs2IconMember(members.value());
  if (shown == nullptr) return NULLHANDLE;
  auto decoded = decodeOs2IconMember(file, *shown);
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
