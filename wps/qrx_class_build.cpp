#include "wps/qrx_class_build.h"

namespace qrx {

somMToken addMethod(SOMClass* cls, const char* name, somMethodPtr body) {
  // The object model dispatches every method through its own tables; it takes no redispatch or
  // apply stubs.
  return _somAddStaticMethod(cls, somIdFromString(name), somIdFromString("----"), body, nullptr,
                             nullptr);
}

void overrideMethod(SOMClass* cls, const char* name, somMethodPtr body) {
  _somOverrideSMethod(cls, somIdFromString(name), body);
}

}  // namespace qrx
