#include "converter/text_drawing.h"

#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "converter/text_shaping.h"
#include "library/little_endian.h"
#include "library/picture_scaling.h"

namespace tessaly::converter {
namespace {

constexpr char32_t kEllipsis = U'\u2026';
// Where Debian's fonts-dejavu-core puts the font, for a system whose fontconfig finds nothing.
constexpr const char* kDebianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The characters of `text` in the given encoding, or nothing when the bytes are not valid in it.
std::optional<std::u32string> decoded(std::string_view text, const char* encoding) {
  iconv_t convert = ::iconv_open("UTF-32LE", encoding);
  if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(text);
  std::vector<char> out(4 * text.size() + 4);
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const bool ok = ::iconv(convert, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1);
  ::iconv_close(convert);
  if (!ok) return std::nullopt;
  std::u32string characters;
  for (const char* p = out.data(); p + 4 <= to; p += 4) {
    characters.push_back(static_cast<char32_t>(readLe32(reinterpret_cast<const std::uint8_t*>(p))));
  }
  return characters;
}

// A font file, and which face of it.
using FontFace = std::pair<std::string, int>;

// The fonts fontconfig would use for the names, best first: the first is the names' own font,
// the others are where characters it lacks come from (fontconfig's own fallback order, which
// puts the fonts covering other scripts after it). Empty when fontconfig has none. Only the
// files are kept: fontconfig's own data goes with FcFini.
std::vector<FontFace> namesFonts() {
  std::vector<FontFace> faces;
  if (!FcInit()) return faces;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kNameFontFamily))) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
      for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        faces.emplace_back(reinterpret_cast<const char*>(file), index);
      }
      FcFontSetDestroy(fonts);
    }
    FcPatternDestroy(pattern);
  }
  FcFini();
  return faces;
}

}  // namespace

std::u32string nameCharacters(std::string_view bytes) {
  std::optional<std::u32string> found = decoded(bytes, "UTF-8");
  if (!found) found = decoded(bytes, "IBM850");
  std::u32string characters;
  if (found) {
    characters = std::move(*found);
  } else {
    for (char c : bytes) characters.push_back(static_cast<unsigned char>(c) < 0x80 ? c : U'?');
  }
  // Control characters have no picture; a name may hold them all the same.
  for (char32_t& c : characters) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = U'?';
  }
  return characters;
}

struct TextDrawer::Library final : LineFonts {
  struct Font {
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    double scale = 1;  // drawn pixels per pixel of the font's own size
  };

  FT_Library library = nullptr;
  int pixelSize = 0;
  std::vector<Font> opened;          // 0: the names' font, then those opened for characters
  std::vector<FontFace> fonts;       // fontconfig's order, for the characters font 0 lacks
  std::map<FontFace, int> openedAs;  // -1 for one that cannot be used
  std::map<char32_t, int> fontOfCharacter;

  ~Library() override {
    for (Font& font : opened) {
      if (font.shaper != nullptr) hb_font_destroy(font.shaper);
      if (font.face != nullptr) FT_Done_Face(font.face);
    }
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // Opens a font at the names' size: an outline font scaled to it, or a font of fixed sizes
  // (colour emoji) at the size closest above it, scaled down when drawn. Its number, or -1.
  int open(const std::string& file, int index) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) return -1;
    Font font;
    font.face = face;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
      if (!FT_HAS_FIXED_SIZES(face) || face->num_fixed_sizes < 1) {
        FT_Done_Face(face);
        return -1;
      }
      int best = 0;
      for (int i = 1; i < face->num_fixed_sizes; ++i) {
        const FT_Pos size = face->available_sizes[i].y_ppem;
        const FT_Pos chosen = face->available_sizes[best].y_ppem;
        if ((chosen < pixelSize * 64 && size > chosen) ||
            (size >= pixelSize * 64 && size < chosen)) {
          best = i;
        }
      }
      if (FT_Select_Size(face, best) != 0 || face->size->metrics.y_ppem == 0) {
        FT_Done_Face(face);
        return -1;
      }
      font.scale = static_cast<double>(pixelSize) / face->size->metrics.y_ppem;
    }
    font.shaper = hb_ft_font_create_referenced(face);
    opened.push_back(font);
    return static_cast<int>(opened.size()) - 1;
  }

  // The names' font when it has the character, else the first font fontconfig lists that has
  // it (each opened when first asked), else the names' font again (which draws its sign for a
  // missing character).
  int fontFor(char32_t c) override {
    if (const auto known = fontOfCharacter.find(c); known != fontOfCharacter.end()) {
      return known->second;
    }
    int found = 0;
    if (!has(0, c)) {
      for (const FontFace& file : fonts) {
        auto [at, added] = openedAs.emplace(file, -1);
        if (added) at->second = open(file.first, file.second);
        if (at->second > 0 && has(at->second, c)) {
          found = at->second;
          break;
        }
      }
    }
    return fontOfCharacter[c] = found;
  }
  bool has(int font, char32_t c) override {
    return FT_Get_Char_Index(opened[static_cast<std::size_t>(font)].face, c) != 0;
  }
  hb_font_t* shaper(int font) override { return opened[static_cast<std::size_t>(font)].shaper; }
  double scale(int font) override { return opened[static_cast<std::size_t>(font)].scale; }
};

TextDrawer::~TextDrawer() = default;

Result<std::unique_ptr<TextDrawer>, std::string> TextDrawer::open(int pixelSize) {
  std::unique_ptr<TextDrawer> drawer(new TextDrawer);
  drawer->library_ = std::make_unique<Library>();
  Library& lib = *drawer->library_;
  if (FT_Init_FreeType(&lib.library) != 0) return std::string("FreeType could not start");
  lib.pixelSize = pixelSize;
  lib.fonts = namesFonts();

  std::vector<std::string> candidates;
  const char* chosen = std::getenv(kFontVariable);
  if (chosen != nullptr && *chosen != '\0') {
    candidates.push_back(chosen);
  } else {
    if (!lib.fonts.empty()) candidates.push_back(lib.fonts.front().first);
    candidates.push_back(kDebianFont);
  }
  for (const std::string& file : candidates) {
    if (lib.open(file, 0) == 0 && lib.opened[0].scale == 1) {
      drawer->fontFile_ = file;
      break;
    }
    for (Library::Font& font : lib.opened) {
      hb_font_destroy(font.shaper);
      FT_Done_Face(font.face);
    }
    lib.opened.clear();
  }
  if (lib.opened.empty()) {
    if (chosen != nullptr && *chosen != '\0') {
      return std::string("the font ") + chosen + " named by " + kFontVariable + " cannot be read";
    }
    return std::string("no font for the names: install the fonts-dejavu-core package, or set ") +
           kFontVariable + " to a TrueType font file";
  }
  const FT_Size_Metrics& metrics = lib.opened[0].face->size->metrics;
  drawer->ascent_ = static_cast<int>((metrics.ascender + 63) >> 6);
  drawer->lineHeight_ = static_cast<int>((metrics.height + 63) >> 6);
  return drawer;
}

const TextDrawer::Glyph& TextDrawer::glyph(int font, unsigned index) {
  const auto found = glyphs_.find({font, index});
  if (found != glyphs_.end()) return found->second;
  Glyph g;
  const Library::Font& f = library_->opened[static_cast<std::size_t>(font)];
  const bool colour = f.scale != 1;
  if (FT_Load_Glyph(f.face, index,
                    FT_LOAD_RENDER | (colour ? FT_LOAD_COLOR : FT_LOAD_TARGET_LIGHT)) == 0) {
    const FT_Bitmap& bitmap = f.face->glyph->bitmap;
    g.left = static_cast<int>(std::lround(f.face->glyph->bitmap_left * f.scale));
    g.top = static_cast<int>(std::lround(f.face->glyph->bitmap_top * f.scale));
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && !colour) {
      g.width = static_cast<int>(bitmap.width);
      g.rows = static_cast<int>(bitmap.rows);
      g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
      for (int y = 0; y < g.rows; ++y) {
        std::memcpy(g.coverage.data() + static_cast<std::size_t>(y) * g.width,
                    bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch,
                    static_cast<std::size_t>(g.width));
      }
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA && bitmap.width > 0 && bitmap.rows > 0) {
      // FreeType's colour pixels carry their alpha already multiplied in.
      Picture strike;
      strike.width = static_cast<int>(bitmap.width);
      strike.height = static_cast<int>(bitmap.rows);
      for (int y = 0; y < strike.height; ++y) {
        const std::uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < strike.width; ++x) {
          const std::uint8_t* p = row + 4 * x;
          const unsigned a = p[3];
          const auto straight = [a](unsigned c) {
            return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
          };
          strike.pixels.push_back(
              Rgba{straight(p[2]), straight(p[1]), straight(p[0]), static_cast<std::uint8_t>(a)});
        }
      }
      g.width = std::max(1, static_cast<int>(std::lround(strike.width * f.scale)));
      g.rows = std::max(1, static_cast<int>(std::lround(strike.height * f.scale)));
      g.colours = fitPicture(strike, g.width, g.rows).pixels;
    }
  }
  return glyphs_.emplace(std::pair{font, index}, std::move(g)).first->second;
}

TextLine TextDrawer::line(std::u32string_view text) { return shapeLine(text, *library_); }

TextLine TextDrawer::fitted(std::u32string_view text, int maxWidth) {
  TextLine whole = line(text);
  if (whole.width <= maxWidth) return whole;
  // The longest start of the text that fits with the ellipsis after it.
  const auto cut = [text](std::size_t length) {
    std::u32string start(text.substr(0, length));
    while (!start.empty() && start.back() == U' ') start.pop_back();
    start.push_back(kEllipsis);
    return start;
  };
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (cutsCleanlyBefore(text, i)) places.push_back(i);
  }
  std::size_t low = 0;
  std::size_t high = places.size();  // places[low] fits (or is 0), places[high] does not
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    if (line(cut(places[middle])).width <= maxWidth) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return line(cut(places.empty() ? 0 : places[low]));
}

void TextDrawer::draw(const TextLine& line, int left, int baseline, Rgba colour, DrawingBand band) {
  for (const TextLine::Glyph& placed : line.glyphs) {
    const Glyph& g = glyph(placed.font, placed.index);
    const int originX = left + static_cast<int>(std::lround(placed.x / 64.0));
    const int originY = baseline - static_cast<int>(std::lround(placed.y / 64.0));
    // Only the glyph's rows inside the band: a sheet draws its names one row at a time.
    const int firstRow = std::max(0, band.top - (originY - g.top));
    const int endRow = std::min(g.rows, band.top + band.rows - (originY - g.top));
    for (int gy = firstRow; gy < endRow; ++gy) {
      const int y = originY - g.top + gy;
      for (int gx = 0; gx < g.width; ++gx) {
        const int x = originX + g.left + gx;
        if (x < 0 || x >= band.width) continue;
        const std::size_t at = static_cast<std::size_t>(gy) * g.width + gx;
        const Rgba over = g.colours.empty() ? colour : g.colours[at];
        const unsigned cover = g.colours.empty() ? g.coverage[at] : over.alpha;
        if (cover == 0) continue;
        Rgba& p = band.pixels[static_cast<std::size_t>(y - band.top) * band.width + x];
        const auto mix = [cover](std::uint8_t top, std::uint8_t under) {
          return static_cast<std::uint8_t>((top * cover + under * (255 - cover) + 127) / 255);
        };
        p = Rgba{mix(over.red, p.red), mix(over.green, p.green), mix(over.blue, p.blue),
                 std::max(p.alpha, static_cast<std::uint8_t>(cover))};
      }
    }
  }
}

}  // namespace tessaly::converter
