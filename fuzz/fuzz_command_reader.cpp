// The desktop host's command reader on arbitrary lines: splitting and parsing never crash, and
// text quoted for the command language (as the host writes its settings) splits back unchanged.
#include "desktop/quoted_words.h"
#include "desktop/script_parser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)tessaly::desktop::parseLine(text);

  if (text.find('\n') == std::string::npos) {
    const tessaly::desktop::SplitWords split =
        tessaly::desktop::splitWords("set " + tessaly::desktop::quoted(text));
    if (!split || split.value().size() != 2 || split.value()[1].text != text) std::abort();
  }
  return 0;
}
