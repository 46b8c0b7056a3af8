#pragma once
// The sixteen colours of a 16-colour screen, in text colour order: the colour table that icons
// drawn for such a screen carry, so that every system shows them exactly. The console display
// matches icon colours against it, and the icon converter writes it into 16-colour members.

#include <array>
#include <cstdint>

namespace tessaly {

// One colour as an icon's colour table stores it.
struct PaletteColour {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  friend bool operator==(const PaletteColour&, const PaletteColour&) = default;
};

// The icon colour each text colour stands for, in text colour order.
inline constexpr std::array<PaletteColour, 16> DisplayPalette{{
    {0x00, 0x00, 0x00},
    {0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80},
    {0x80, 0x00, 0x80},
    {0x00, 0x80, 0x80},
    {0x80, 0x80, 0x80},
    {0xCC, 0xCC, 0xCC},
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

}  // namespace tessaly
