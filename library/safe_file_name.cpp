#include "library/safe_file_name.h"

namespace tessaly {

std::string safeFileNameFor(std::string_view storedName) {
  std::string safe(storedName);
  for (char& ch : safe)
    if (ch == '/' || ch == '\0') ch = '_';
  return safe;
}

}  // namespace tessaly
