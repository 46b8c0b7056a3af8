// Reads the shell's objects through the shell's own inside view (platform/shell_object.h).
#include "tests/support/shell_testing.h"

#include "platform/shell_object.h"

namespace tessaly::shell {

int lockCountOf(WPObject* obj) {
  WPObjectData* data = objectData(obj);
  return data ? data->locks : 0;
}

std::string objectIdOf(WPObject* obj) { return registrationOf(obj).objectId; }

std::string filePathOf(WPObject* obj) { return fileObjectPath(obj); }

std::vector<BYTE> ownIconBytesOf(WPObject* obj, ULONG index) {
  WPObjectData* data = objectData(obj);
  if (!data || index > 1) return {};
  return index == 0 ? data->icon : data->icon1;
}

MRESULT dragOverRecord(PDRAGINFO pdinfo, WPObject* target) {
  return offerDragRecord(pdinfo, target);
}

bool dropRecord(PDRAGINFO pdinfo, WPObject* target) { return dropDragRecord(pdinfo, target); }

}  // namespace tessaly::shell
