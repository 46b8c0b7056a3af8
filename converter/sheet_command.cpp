// os2icon sheet: the contact sheet of libraries and icon files.
#include "converter/command_table.h"
#include "converter/contact_sheet.h"
#include "converter/icon_pictures.h"
#include "converter/icon_sources.h"
#include "converter/text_drawing.h"
#include "library/terminal_text.h"

namespace tessaly::converter {

int runSheet(CommandRun& command, const Options& options) {
  if (options.operands.empty()) return command.usage("sheet needs a library or icon files");
  if (!options.has("-o")) return command.usage("sheet needs -o SHEET.png");
  SheetOptions sheet;
  if (options.has("--columns")) {
    const auto columns = numberIn(options.values.at("--columns"), 1, kMaxSheetColumns);
    if (!columns) {
      return command.usage("--columns takes 1 to " + std::to_string(kMaxSheetColumns));
    }
    sheet.columns = *columns;
  }
  if (options.has("--size")) {
    const std::string& side = options.values.at("--size");
    if (side != "16" && side != "20" && side != "32" && side != "40" && side != "64") {
      return command.usage("--size takes 16, 20, 32, 40 or 64");
    }
    sheet.side = std::stoi(side);
  }
  if (options.has("--scale")) {
    const auto scale = numberIn(options.values.at("--scale"), 1, kMaxSheetScale);
    if (!scale) return command.usage("--scale takes 1 to " + std::to_string(kMaxSheetScale));
    sheet.scale = *scale;
  }

  if (command.refuseOverInput(options.values.at("-o"))) return command.status();
  std::vector<IconSource> sources;
  for (const std::string& path : options.operands) {
    auto opened = openIconSource(path);
    if (!opened) {
      command.problem(path, opened.error());
      continue;
    }
    sources.push_back(std::move(opened).value());
    if (!sources.back().fault.empty()) {
      command.problem(path, "damaged library: " + sources.back().fault);
    }
  }
  const std::string& out = options.values.at("-o");
  std::vector<SheetIcon> icons;
  for (const IconSource& source : sources) {
    for (const IconInput& input : source.icons) {
      const IconInput* icon = &input;
      // A sheet shows OS/2 icons; a program's Windows cursors are left out.
      if (icon->found != nullptr && icon->found->kind == FoundIconKind::WindowsCursor) continue;
      const bool found = icon->found != nullptr;
      icons.push_back(SheetIcon{found ? icon->label : icon->name,
                                [icon](int side) -> Result<SheetPicture, std::string> {
                                  auto bytes = iconBytes(*icon);
                                  if (!bytes) return bytes.error();
                                  return sheetPicture(bytes.value(), side);
                                },
                                found ? icon->heading : std::string()});
    }
  }
  if (icons.empty()) {
    command.problem(out, "not written: no icons to show");
    return command.status();
  }
  auto drawer = TextDrawer::open(kSheetFontSize * sheet.scale);
  if (!drawer) {
    command.problem(out, "not written: " + drawer.error());
    return command.status();
  }
  TextDrawer& text = *drawer.value();
  const SheetLayout layout = layoutSheet(icons.size(), sheet, text.lineHeight());
  if (const std::string tooLarge = sheetSizeProblem(layout); !tooLarge.empty()) {
    command.problem(out, "not written: " + tooLarge);
    return command.status();
  }
  std::vector<std::string> problems;
  const bool written = command.writeFile(out, [&](ContentSink& sink) {
    return writeSheet(
        icons, sheet, text,
        [&sink](std::span<const std::uint8_t> bytes) { return sink.put(bytes); }, problems);
  });
  for (const std::string& p : problems) {
    command.problem(out, "shows no picture for " + printable(p));
  }
  if (written) {
    command.out() << printable(out) << ": " << icons.size()
                  << (icons.size() == 1 ? " icon, " : " icons, ") << layout.width << "x"
                  << layout.height << " pixels\n";
  }
  return command.status();
}

}  // namespace tessaly::converter
