// os2icon edit: the editor round trip of icon_editing.
#include "converter/command_table.h"
#include "converter/icon_editing.h"

namespace tessaly::converter {

int runEdit(Command& command, const Options& options) {
  if (options.operands.size() != 1) return command.usage("edit takes one icon file");
  EditOptions edit;
  edit.dither = options.has("--dither");
  if (options.has("--editor")) edit.editor = options.values.at("--editor");
  return editIcon(options.operands[0], edit, command.out(), command.err());
}

}  // namespace tessaly::converter
