// The desktop host's command reader on arbitrary lines: lexing and parsing never crash, and text
// quoted for the command language (as the host writes its settings) lexes back unchanged.
#include "desktop/command_lexer.h"
#include "desktop/command_parser.h"
#include "desktop/host_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)tessaly::desktop::parseLine(text);

  if (text.find('\n') == std::string::npos) {
    const tessaly::desktop::LexResult lexed =
        tessaly::desktop::lexLine("set " + tessaly::desktop::quoted(text));
    if (lexed.error || lexed.words.size() != 2 || lexed.words[1].text != text) std::abort();
  }
  return 0;
}
