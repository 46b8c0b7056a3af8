#include "converter/text_shaping.h"

#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tessaly::converter {
namespace {

// The joiners, variation selectors and tags that shape the character or emoji before them and
// show nothing of their own.
bool isJoiner(char32_t c) {
  return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Marks and emoji modifiers, drawn on or with the character before them.
bool isMark(char32_t c) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
    default: return c >= 0x1F3FB && c <= 0x1F3FF;
  }
}

bool belongsToThePrevious(char32_t c) { return isJoiner(c) || isMark(c); }

// Characters of one font and one direction, in reading order.
struct Run {
  std::size_t start = 0;
  std::size_t length = 0;
  int font = 0;
  FriBidiLevel level = 0;
};

struct BufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

}  // namespace

bool cutsCleanlyBefore(std::u32string_view text, std::size_t i) {
  if (i == 0 || i >= text.size()) return true;
  return !belongsToThePrevious(text[i]) && text[i - 1] != 0x200D;
}

TextLine shapeLine(std::u32string_view text, LineFonts& fonts) {
  TextLine line;
  if (text.empty()) return line;
  const auto length = static_cast<FriBidiStrIndex>(text.size());
  const std::vector<FriBidiChar> characters(text.begin(), text.end());

  // The direction of each character: the name's own from its first letter that has one.
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size(), 0);
  fribidi_get_bidi_types(characters.data(), length, types.data());
  fribidi_get_bracket_types(characters.data(), length, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                          levels.data()) == 0) {
    std::fill(levels.begin(), levels.end(), 0);
  }

  std::vector<Run> runs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A mark stays with its letter unless only another font has it; a joiner always does.
    int font = fonts.fontFor(text[i]);
    if (!runs.empty() &&
        (isJoiner(text[i]) || (isMark(text[i]) && (fonts.has(runs.back().font, text[i]) ||
                                                   !fonts.has(font, text[i]))))) {
      font = runs.back().font;
    }
    if (!runs.empty() && runs.back().font == font && runs.back().level == levels[i]) {
      ++runs.back().length;
    } else {
      runs.push_back(Run{i, 1, font, levels[i]});
    }
  }
  // From reading order to the order on the line: every stretch of runs at a level of at least
  // k is reversed, from the highest level down to the lowest odd one.
  const FriBidiLevel highest =
      std::max_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.level < b.level;
      })->level;
  FriBidiLevel lowestOdd = highest + 1;
  for (const Run& run : runs) {
    if (run.level % 2 == 1) lowestOdd = std::min(lowestOdd, run.level);
  }
  for (int k = highest; k >= static_cast<int>(lowestOdd); --k) {
    for (auto it = runs.begin(); it != runs.end();) {
      if (it->level < k) {
        ++it;
        continue;
      }
      auto end = std::find_if(it, runs.end(), [k](const Run& r) { return r.level < k; });
      std::reverse(it, end);
      it = end;
    }
  }

  double pen = 0;  // in 1/64 of a pixel
  std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
  for (const Run& run : runs) {
    hb_buffer_clear_contents(buffer.get());
    // The whole name as context, so that letters join across a change of font.
    hb_buffer_add_utf32(buffer.get(), reinterpret_cast<const std::uint32_t*>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                        static_cast<int>(run.length));
    hb_buffer_set_direction(buffer.get(), run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(fonts.shaper(run.font), buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* places = hb_buffer_get_glyph_positions(buffer.get(), &count);
    const double scale = fonts.scale(run.font);
    for (unsigned g = 0; g < count; ++g) {
      line.glyphs.push_back(TextLine::Glyph{run.font, infos[g].codepoint,
                                            std::lround(pen + places[g].x_offset * scale),
                                            std::lround(places[g].y_offset * scale)});
      pen += places[g].x_advance * scale;
    }
  }
  line.width = static_cast<int>(std::ceil(pen / 64));
  return line;
}

}  // namespace tessaly::converter
