#pragma once
// Names drawn into pictures with a real font: FreeType renders, fontconfig finds the font and
// those for the characters it lacks, FriBiDi and HarfBuzz lay the line out (text_shaping.h).

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/picture.h"
#include "library/result.h"

namespace tessaly::converter {

// The font asked for first, through fontconfig; OS2ICON_FONT, when set, names a font file that
// is used instead.
inline constexpr const char* kNameFontFamily = "DejaVu Sans";
inline constexpr const char* kFontVariable = "OS2ICON_FONT";

// The characters of an entry name: UTF-8 when the bytes are valid UTF-8, else the OS/2 code
// page 850 in which older libraries were written; control characters as "?".
std::u32string nameCharacters(std::string_view bytes);

// A view of pixels to draw on: `width` pixels a row, rows `top` to `top + rows - 1` of a larger
// picture, the first of them at `pixels[0]`.
struct DrawingBand {
  std::span<Rgba> pixels;
  int width = 0;
  int top = 0;
  int rows = 0;
};

// A line laid out for drawing: its glyphs left to right as they show, each at its place from
// the line's start (in 1/64 of a pixel, y upwards), and its width in pixels.
struct TextLine {
  struct Glyph {
    int font = 0;
    unsigned index = 0;  // in its font
    long x = 0;
    long y = 0;
  };
  std::vector<Glyph> glyphs;
  int width = 0;
};

class TextDrawer {
 public:
  ~TextDrawer();
  TextDrawer(const TextDrawer&) = delete;
  TextDrawer& operator=(const TextDrawer&) = delete;

  // A drawer at `pixelSize` pixels per em, or a message that says why no font could be had.
  static Result<std::unique_ptr<TextDrawer>, std::string> open(int pixelSize);

  const std::string& fontFile() const { return fontFile_; }
  int ascent() const { return ascent_; }
  int lineHeight() const { return lineHeight_; }

  TextLine line(std::u32string_view text);
  int width(std::u32string_view text) { return line(text).width; }
  // The line of the text as it is when it fits `maxWidth`; otherwise cut (never between a
  // character and its marks) and ended with an ellipsis.
  TextLine fitted(std::u32string_view text, int maxWidth);
  // Draws the line with its baseline at row `baseline` (in the whole picture's rows) from
  // column `left`, blending `colour` over what is there (colour glyphs, such as emoji, in their
  // own colours); only rows inside the band change.
  void draw(const TextLine& line, int left, int baseline, Rgba colour, DrawingBand band);
  void draw(std::u32string_view text, int left, int baseline, Rgba colour, DrawingBand band) {
    draw(line(text), left, baseline, colour, band);
  }

 private:
  struct Glyph {
    int left = 0;  // from the glyph's origin to the bitmap's left edge
    int top = 0;   // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;  // how much of each pixel the text colour covers
    std::vector<Rgba> colours;           // or, for a colour glyph, its pixels
  };
  struct Library;

  TextDrawer() = default;
  const Glyph& glyph(int font, unsigned index);

  std::unique_ptr<Library> library_;
  std::string fontFile_;
  int ascent_ = 0;
  int lineHeight_ = 0;
  std::map<std::pair<int, unsigned>, Glyph> glyphs_;
};

}  // namespace tessaly::converter
