// Drag records: one piece of memory, the DRAGINFO followed by its items.
#include "platform/drg.h"

#include <cstdlib>

extern "C" {

PDRAGINFO DrgAllocDraginfo(ULONG cditem) {
  if (cditem > 0xFFFF) return nullptr;
  std::size_t size = sizeof(DRAGINFO) + static_cast<std::size_t>(cditem) * sizeof(DRAGITEM);
  auto* info = static_cast<PDRAGINFO>(std::calloc(1, size));
  if (!info) return nullptr;
  info->cbDraginfo = static_cast<ULONG>(size);
  info->cbDragitem = sizeof(DRAGITEM);
  info->usOperation = DO_DEFAULT;
  info->cditem = static_cast<USHORT>(cditem);
  return info;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
  if (!pdinfo) return FALSE;
  std::free(pdinfo);
  return TRUE;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG ulIndex) {
  if (!pdinfo || ulIndex >= pdinfo->cditem) return nullptr;
  // Items lie right behind the record; cbDraginfo says how far the memory reaches.
  std::size_t end = sizeof(DRAGINFO) + (static_cast<std::size_t>(ulIndex) + 1) * sizeof(DRAGITEM);
  if (end > pdinfo->cbDraginfo) return nullptr;
  return reinterpret_cast<PDRAGITEM>(reinterpret_cast<char*>(pdinfo + 1) +
                                     ulIndex * sizeof(DRAGITEM));
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo) { return pdinfo ? pdinfo->cditem : 0; }

}  // extern "C"
