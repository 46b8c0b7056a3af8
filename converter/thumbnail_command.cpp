// os2icon thumbnail: the picture a file manager shows for an OS/2 icon, library or program, as
// the freedesktop thumbnailer convention runs it ("os2icon thumbnail %i %o %s").
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>

#include "converter/command_table.h"
#include "converter/icon_sources.h"
#include "converter/png_file.h"
#include "converter/thumbnails.h"
#include "files/file_replace.h"

namespace tessaly::converter {

int runThumbnail(CommandRun& command, const Options& options) {
  if (options.operands.size() != 3) {
    return command.usage("thumbnail takes an input, an output and a size");
  }
  const std::string& input = options.operands[0];
  const std::string& output = options.operands[1];
  command.noteInputs({input});
  const auto size = numberIn(options.operands[2], 1, kMaxPngSide);
  if (!size) return command.usage("the size of a thumbnail is 1 to " + std::to_string(kMaxPngSide));
  auto source = openIconSource(input);
  if (!source) {
    command.problem(input, source.error());
    return command.status();
  }
  auto picture = sourceThumbnail(source.value(), *size);
  if (!picture) {
    command.problem(input, picture.error());
    return command.status();
  }
  // Written into the output file itself, not through a new file renamed over it: a file
  // manager makes the output and may read it through the descriptor it keeps (tumbler does).
  if (command.refuseOverInput(output)) return command.status();
  struct stat before {};
  const bool existed = ::stat(output.c_str(), &before) == 0;
  if (const auto written = writeNewFile(output, pngBytes(picture.value()), FileOutput::system());
      !written) {
    if (written.error().created && !existed) ::unlink(output.c_str());
    command.problem(output,
                    std::string("cannot be written: ") + std::strerror(written.error().error));
  }
  return command.status();
}

}  // namespace tessaly::converter
