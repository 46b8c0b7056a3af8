#pragma once
// `os2icon edit`: the icon editor round trip on Linux. The icon goes to an image editor as a PNG
// in a private temporary folder; when the editor ends and the picture changed, the icon is rebuilt
// from it and written back in one step (a new file renamed over the old one), so the icon is
// either the old one or the new one, never half of each.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "library/os2_icon.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

inline constexpr const char* kEditorVariable = "OS2ICON_EDITOR";

struct EditOptions {
  std::optional<std::string> editor;  // --editor
  bool dither = false;
};

// The editor's command: --editor, else OS2ICON_EDITOR, else GIMP when it is on the PATH. Split
// into words by library/command_words.h (as a shell splits them), but never run by one.
// When no editor is known: what to set, or what is wrong with the command.
Result<std::vector<std::string>, std::string> editorCommand(const EditOptions& options);

// The file's icon rebuilt from an edited picture: every member the file has keeps its kind,
// size, depth, colour table, hot spot and screen, and takes its pixels from the picture (fitted
// to its size). Pixels that inverted the screen stay so in members of the picture's size where
// the picture still shows them black. The text of the fault otherwise.
Result<std::vector<std::uint8_t>, std::string> rebuildIcon(std::span<const std::uint8_t> original,
                                                           const Picture& edited, bool dither);

// The whole round trip on the icon file at `path`; messages go to `out` and `err`. The exit
// status of os2icon: 0 when the icon was written back or did not change, 1 otherwise.
int editIcon(const std::string& path, const EditOptions& options, std::ostream& out,
             std::ostream& err);

}  // namespace tessaly::converter
