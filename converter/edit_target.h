#pragma once
// What `os2icon edit` works on: an icon file, or one live entry of a library, which is edited in
// place: the entry keeps its name and its place among the others.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/result.h"

namespace tessaly::converter {

class EditTarget {
 public:
  // The icon file at `path`, or with `entry` the live entry of that name in the library there
  // (found as glyphbox finds entries, whatever the case of the letters A to Z).
  static Result<EditTarget, std::string> open(const std::string& path,
                                              const std::optional<std::string>& entry);

  // For messages: "icon.ico", or "lib.qrx, entry "disk"".
  const std::string& shown() const { return shown_; }
  // What the pictures are named after: the file's name without ".ico", or the entry's made safe.
  const std::string& pictureName() const { return pictureName_; }
  const std::vector<std::uint8_t>& icon() const { return icon_; }

  // Puts the new icon where the old one was, in one step (a new file renamed over the old). An
  // icon file must still be as it was read; a library is read again first, so that what else
  // changed in it meanwhile stays, and the entry must still be there as it was (it may have
  // moved). The bytes written, or why nothing was.
  Result<std::size_t, std::string> writeBack(const std::vector<std::uint8_t>& icon) const;

 private:
  std::string path_;
  std::optional<std::string> entry_;  // the entry's name as the library spells it
  std::string shown_;
  std::string pictureName_;
  std::vector<std::uint8_t> icon_;
  std::uint64_t recordOffset_ = 0;
  std::vector<std::uint8_t> packed_;  // the entry's packed data as it was read
};

}  // namespace tessaly::converter
