#pragma once
// A line of text laid out as its scripts want it, for text_drawing: in reading order by the
// Unicode bidirectional algorithm (FriBiDi), so that Hebrew and Arabic run right to left, inside
// a left-to-right name too; and shaped by HarfBuzz, so that Arabic letters join, marks sit on
// their letters and emoji sequences become one picture. Each run of characters is shaped in the
// font that has them; a mark, joiner or variation selector stays in the font of the character
// before it.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstddef>
#include <string_view>

#include "converter/text_drawing.h"

namespace tessaly::converter {

// The fonts a line is laid out in, by number.
class LineFonts {
 public:
  virtual ~LineFonts() = default;
  // The font that draws `c`.
  virtual int fontFor(char32_t c) = 0;
  // Whether font `font` has a glyph of its own for `c`.
  virtual bool has(int font, char32_t c) = 0;
  // HarfBuzz's view of font `font`, sized as it is drawn; and how much larger its positions
  // are than the pixels drawn (1 but for fonts of fixed sizes, such as colour emoji).
  virtual hb_font_t* shaper(int font) = 0;
  virtual double scale(int font) = 0;
};

TextLine shapeLine(std::u32string_view text, LineFonts& fonts);

// Whether a line may be cut before text[i] without parting a character from the marks,
// joiners and selectors that belong to it.
bool cutsCleanlyBefore(std::u32string_view text, std::size_t i);

}  // namespace tessaly::converter
