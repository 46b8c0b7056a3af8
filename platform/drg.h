// Direct manipulation: the drag record (DRAGINFO), its items (DRAGITEM) and the replies of a drop
// target. The shell's own objects travel as container records: an item's ulItemID is the address
// of the object's record, and the object sits in the pointer-sized word just in front of that
// record. OBJECT_FROM_PREC answers that object only for a record the shell made for a live object,
// so an item that did not come from the shell (or whose object is gone) gives null.
#pragma once

#include "platform/os2def.h"
#include "platform/wpobject.h"

// Drag operations (DRAGINFO.usOperation).
#define DO_DEFAULT 0xBFFE
#define DO_UNKNOWN 0xBFFF
#define DO_COPY 0x0010
#define DO_MOVE 0x0020
#define DO_LINK 0x0018

// Drop indicators, the low word of a drag-over reply; the high word is the default operation.
#define DOR_NODROP 0x0000
#define DOR_DROP 0x0001
#define DOR_NODROPOP 0x0002
#define DOR_NEVERDROP 0x0003
#define MRFROM2SHORT(s1, s2) \
  ((MRESULT)(std::uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))

using HSTR = LHANDLE;

struct DRAGITEM {
  HWND hwndItem;            // the window the item was dragged from
  std::uintptr_t ulItemID;  // shell objects: the address of the object's container record
  HSTR hstrType;
  HSTR hstrRMF;
  HSTR hstrContainerName;
  HSTR hstrSourceName;
  HSTR hstrTargetName;
  SHORT cxOffset;
  SHORT cyOffset;
  USHORT fsControl;
  USHORT fsSupportedOps;
};

struct DRAGINFO {
  ULONG cbDraginfo;    // sizeof(DRAGINFO) plus the items
  USHORT cbDragitem;   // sizeof(DRAGITEM)
  USHORT usOperation;  // DO_*
  HWND hwndSource;
  SHORT xDrop;
  SHORT yDrop;
  USHORT cditem;  // number of items behind this record
  USHORT usReserved;
};

extern "C" {
// A drag record with room for cditem items (cleared), as one piece of memory.
PDRAGINFO DrgAllocDraginfo(ULONG cditem);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
// The item of that index; null for a null record or an index at or past cditem.
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG ulIndex);
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);

// The container record of a shell object, for DRAGITEM.ulItemID; 0 for null.
std::uintptr_t wpRecordOfObject(WPObject* obj);
// The object of a container record made by the shell for a live object; null otherwise.
WPObject* wpObjectFromRecord(std::uintptr_t ulItemID);
}

#define OBJECT_FROM_PREC(prec) wpObjectFromRecord((std::uintptr_t)(prec))
