#pragma once
// Icons made again from edited pictures. Each member keeps its kind, size, depth, colour table,
// hot spot and screen, and takes its pixels from a picture (fitted to its size, colours reduced
// to its own table). Pixels that inverted the screen stay so where the picture, at the member's
// size, still shows them black.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/os2_icon.h"
#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

// The file with one member drawn from the picture, and every other byte as it was: the other
// members are the artist's own drawing.
Result<std::vector<std::uint8_t>, std::string> replaceMember(std::span<const std::uint8_t> original,
                                                             const Os2IconMember& member,
                                                             const Picture& edited, bool dither);

// The file's icon with every member drawn from the one picture (os2icon edit --redraw).
Result<std::vector<std::uint8_t>, std::string> rebuildIcon(std::span<const std::uint8_t> original,
                                                           const Picture& edited, bool dither);

}  // namespace tessaly::converter
