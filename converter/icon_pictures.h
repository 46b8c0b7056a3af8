#pragma once
// The pictures os2icon takes out of icon files: how a member's PNG is named, and how an icon is
// drawn into a sheet's cell (the member a desktop shows: shownOs2IconMember).

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "library/os2_icon.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

// "NAME-WxH-Bbpp.png", the name --all gives each member's picture.
std::string memberPictureName(const std::string& name, const Os2IconMember& member);

// `fileName` when it is not in `taken`, else the same with "-2", "-3" ... before its ending;
// the name given is added to `taken`. Two entries of one name do not overwrite each other.
std::string uniqueFileName(const std::string& fileName, std::set<std::string>& taken);

// What a sheet's cell shows: a picture of side x side, and for a member of exactly that size
// the pixels that invert the screen (empty otherwise).
struct SheetPicture {
  Picture picture;
  std::vector<bool> inverting;
};

// The picture a sheet shows for an icon file at side x side: the shown member, scaled when it
// has another size; or why there is none: the bytes hold no icon, or it is not sound.
Result<SheetPicture, std::string> sheetPicture(std::span<const std::uint8_t> icon, int side);

}  // namespace tessaly::converter
