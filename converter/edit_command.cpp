// os2icon edit: the editor round trip of icon_editing, on an icon file or a library's entry.
#include "converter/command_table.h"
#include "converter/icon_editing.h"
#include "converter/icon_sources.h"

namespace tessaly::converter {

int runEdit(CommandRun& command, const Options& options) {
  const std::vector<std::string>& operands = options.operands;
  if (operands.empty() || operands.size() > 2) {
    return command.usage("edit takes an icon file, or a library and the name of its entry");
  }
  if (operands.size() == 1 && startsAsLibrary(operands[0])) {
    return command.usage("edit takes a library and the name of its entry: os2icon edit " +
                         operands[0] + " NAME");
  }
  EditOptions edit;
  edit.dither = options.has("--dither");
  edit.all = options.has("--all");
  edit.redraw = options.has("--redraw");
  if (options.has("--editor")) edit.editor = options.values.at("--editor");
  if (options.has("--size")) {
    edit.side = numberIn(options.values.at("--size"), 1, 1024);
    if (!edit.side) return command.usage("--size takes a side of 1 to 1024 pixels");
  }
  if (options.has("--member")) {
    edit.member = numberIn(options.values.at("--member"), 1, 100000);
    if (!edit.member) return command.usage("--member takes a member number, from 1");
  }
  if (int(edit.all) + int(edit.side.has_value()) + int(edit.member.has_value()) > 1) {
    return command.usage(
        "--size, --member and --all choose the pictures in different ways; give one of them");
  }
  const std::optional<std::string> entry =
      operands.size() == 2 ? std::optional(operands[1]) : std::nullopt;
  return editIcon(operands[0], entry, edit, command.out(), command.err());
}

}  // namespace tessaly::converter
