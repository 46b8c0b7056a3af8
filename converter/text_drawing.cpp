#include "converter/text_drawing.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "library/little_endian.h"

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

struct TextDrawer::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int pixelSize = 0;
  std::vector<FontFace> fonts;         // fontconfig's order, for the characters `face` lacks
  std::map<FontFace, FT_Face> others;  // those opened so far; null for one that cannot be
  ~Library() {
    for (auto& [file, other] : others) {
      if (other != nullptr) FT_Done_Face(other);
    }
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // The face to draw `c` with: the names' font, else the first font fontconfig lists that has
  // it (each opened when first asked), else the names' font again (which draws its sign for a
  // missing character).
  FT_Face faceFor(char32_t c) {
    if (FT_Get_Char_Index(face, c) != 0) return face;
    for (const FontFace& font : fonts) {
      auto [at, added] = others.emplace(font, nullptr);
      if (added) {
        FT_Face other = nullptr;
        if (FT_New_Face(library, font.first.c_str(), font.second, &other) == 0 &&
            FT_Set_Pixel_Sizes(other, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
          FT_Done_Face(other);
          other = nullptr;
        }
        at->second = other;
      }
      if (at->second != nullptr && FT_Get_Char_Index(at->second, c) != 0) return at->second;
    }
    return face;
  }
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
    if (FT_New_Face(lib.library, file.c_str(), 0, &lib.face) == 0) {
      if (FT_Set_Pixel_Sizes(lib.face, 0, static_cast<FT_UInt>(pixelSize)) == 0) {
        drawer->fontFile_ = file;
        break;
      }
      FT_Done_Face(lib.face);
      lib.face = nullptr;
    }
  }
  if (lib.face == nullptr) {
    if (chosen != nullptr && *chosen != '\0') {
      return std::string("the font ") + chosen + " named by " + kFontVariable + " cannot be read";
    }
    return std::string("no font for the names: install the fonts-dejavu-core package, or set ") +
           kFontVariable + " to a TrueType font file";
  }
  const FT_Size_Metrics& metrics = lib.face->size->metrics;
  drawer->ascent_ = static_cast<int>((metrics.ascender + 63) >> 6);
  drawer->lineHeight_ = static_cast<int>((metrics.height + 63) >> 6);
  return drawer;
}

const TextDrawer::Glyph& TextDrawer::glyph(char32_t c) {
  const auto found = glyphs_.find(c);
  if (found != glyphs_.end()) return found->second;
  Glyph g;
  FT_Face face = library_->faceFor(c);
  if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      g.width = static_cast<int>(bitmap.width);
      g.rows = static_cast<int>(bitmap.rows);
      g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
      for (int y = 0; y < g.rows; ++y) {
        std::memcpy(g.coverage.data() + static_cast<std::size_t>(y) * g.width,
                    bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch,
                    static_cast<std::size_t>(g.width));
      }
    }
  }
  return glyphs_.emplace(c, std::move(g)).first->second;
}

int TextDrawer::width(std::u32string_view text) {
  int total = 0;
  for (char32_t c : text) total += glyph(c).advance;
  return total;
}

std::u32string TextDrawer::fitted(std::u32string_view text, int maxWidth) {
  if (width(text) <= maxWidth) return std::u32string(text);
  const int ellipsis = glyph(kEllipsis).advance;
  std::u32string cut;
  int used = 0;
  for (char32_t c : text) {
    const int advance = glyph(c).advance;
    if (used + advance + ellipsis > maxWidth) break;
    cut.push_back(c);
    used += advance;
  }
  while (!cut.empty() && cut.back() == U' ') cut.pop_back();
  cut.push_back(kEllipsis);
  return cut;
}

void TextDrawer::draw(std::u32string_view text, int left, int baseline, Rgba colour,
                      DrawingBand band) {
  int pen = left;
  for (char32_t c : text) {
    const Glyph& g = glyph(c);
    // Only the glyph's rows inside the band: a sheet draws its names one row at a time.
    const int firstRow = std::max(0, band.top - (baseline - g.top));
    const int endRow = std::min(g.rows, band.top + band.rows - (baseline - g.top));
    for (int gy = firstRow; gy < endRow; ++gy) {
      const int y = baseline - g.top + gy;
      for (int gx = 0; gx < g.width; ++gx) {
        const int x = pen + g.left + gx;
        if (x < 0 || x >= band.width) continue;
        const unsigned cover = g.coverage[static_cast<std::size_t>(gy) * g.width + gx];
        if (cover == 0) continue;
        Rgba& p = band.pixels[static_cast<std::size_t>(y - band.top) * band.width + x];
        const auto mix = [cover](std::uint8_t over, std::uint8_t under) {
          return static_cast<std::uint8_t>((over * cover + under * (255 - cover) + 127) / 255);
        };
        p = Rgba{mix(colour.red, p.red), mix(colour.green, p.green), mix(colour.blue, p.blue),
                 std::max(p.alpha, static_cast<std::uint8_t>(cover))};
      }
    }
    pen += g.advance;
  }
}

}  // namespace tessaly::converter
