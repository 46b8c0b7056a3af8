// The reader of saved desktops never crashes on any bytes, and what it reads it writes back so
// that it reads the same again.
#include "platform/shell_saved.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto saved = tessaly::shell::parseSavedDesktop(text);
  if (!saved) return 0;
  auto again = tessaly::shell::parseSavedDesktop(tessaly::shell::formatSavedDesktop(*saved));
  if (!again || !(*again == *saved)) std::abort();
  return 0;
}
