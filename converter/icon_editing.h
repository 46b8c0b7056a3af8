#pragma once
// `os2icon edit`: the icon editor round trip on Linux. The member to edit goes to an image editor
// as a PNG in a private temporary folder (with --all, every member, each a PNG of its own); when
// the editor is done, the members whose pictures changed are drawn from them and the icon is
// written back in one step, so it is either the old one or the new one, never half of each. The
// other members stay byte for byte. What the editor saved besides the pictures, and a picture
// that could not be used, are the user's work: they are kept, and a message says where.

#include <iosfwd>
#include <optional>
#include <string>

#include "converter/editor_process.h"

namespace tessaly::converter {

struct EditOptions {
  std::optional<std::string> editor;  // --editor
  std::optional<int> member;          // --member K, from 1
  std::optional<int> side;            // --size N: the member a desktop shows at N x N
  bool all = false;                   // --all: every member
  bool redraw = false;                // --redraw: every other member drawn from the edited one
  bool dither = false;
};

// The whole round trip on the icon file at `path`, or on the library entry named `entry` of the
// library at `path`; messages go to `out` and `err`. The exit status of os2icon: 0 when the icon
// was written back or did not change, 1 otherwise.
int editIcon(const std::string& path, const std::optional<std::string>& entry,
             const EditOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tessaly::converter
