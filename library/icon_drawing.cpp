#include "library/icon_drawing.h"

#include <algorithm>
#include <charconv>

#include "library/display_palette.h"

namespace tessaly {
namespace {

constexpr int kMaxSide = 64;
constexpr std::size_t kPaletteSize = 16;

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

template <typename T>
std::optional<T> number(std::string_view word, int base = 10) {
  T value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<PaletteColour> colourOf(std::string_view word) {
  if (word.size() != 7 || word[0] != '#') return std::nullopt;
  const auto value = number<std::uint32_t>(word.substr(1), 16);
  if (!value) return std::nullopt;
  return PaletteColour{static_cast<std::uint8_t>(*value), static_cast<std::uint8_t>(*value >> 8),
                       static_cast<std::uint8_t>(*value >> 16)};
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<IconDrawing, IconDrawingError> read() {
    std::string_view line;
    while (next(line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string_view> words = wordsOf(line);
      if (words.empty()) continue;
      if (!directive(words)) return *error_;
    }
    if (drawing_.members.empty()) return IconDrawingError{0, "no icon"};
    if (!drawn_) return IconDrawingError{0, "the last icon has no pixels"};
    return std::move(drawing_);
  }

 private:
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', at_), text_.size());
    line = text_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at_ = end + 1;
    ++lineNo_;
    return true;
  }

  bool fail(std::string message) {
    error_ = IconDrawingError{lineNo_, std::move(message)};
    return false;
  }

  bool directive(const std::vector<std::string_view>& words) {
    const std::string_view key = words[0];
    const std::size_t arguments = words.size() - 1;
    if (key == "form") {
      const auto form = arguments == 1 ? number<int>(words[1]) : std::nullopt;
      if (form != 1 && form != 2) return fail("form must be 1 or 2");
      drawing_.form.infoHeaderSize = *form == 1 ? 12 : 64;
      return true;
    }
    if (key == "bare") {
      if (arguments != 0) return fail("\"bare\" takes nothing after it");
      drawing_.form.bitmapArray = false;
      return true;
    }
    if (key == "icon") {
      const auto width = arguments == 2 ? number<int>(words[1]) : std::nullopt;
      const auto height = arguments == 2 ? number<int>(words[2]) : std::nullopt;
      if (!width || !height || *width < 1 || *width > kMaxSide || *height < 1 ||
          *height > kMaxSide) {
        return fail("an icon needs a width and a height from 1 to 64");
      }
      if (!drawing_.members.empty() && !drawn_) return fail("the icon before has no pixels");
      Os2IconDrawing member;
      member.width = *width;
      member.height = *height;
      member.palette.assign(DisplayPalette.begin(), DisplayPalette.end());
      drawing_.members.push_back(std::move(member));
      drawn_ = false;
      return true;
    }
    if (drawing_.members.empty()) {
      std::string message = "\"";
      message.append(key).append("\" before the first \"icon\"");
      return fail(std::move(message));
    }
    Os2IconDrawing& member = drawing_.members.back();
    if (key == "hotspot") {
      const auto x = arguments == 2 ? number<int>(words[1]) : std::nullopt;
      const auto y = arguments == 2 ? number<int>(words[2]) : std::nullopt;
      if (!x || !y || *x < 0 || *x >= member.width || *y < 0 || *y >= member.height) {
        return fail("the hot spot must lie inside the icon");
      }
      member.hotspotX = *x;
      member.hotspotY = *y;
      return true;
    }
    if (key == "palette") {
      if (arguments == 1 && words[1] == "vga") {
        member.palette.assign(DisplayPalette.begin(), DisplayPalette.end());
        return true;
      }
      if (arguments != kPaletteSize) return fail("a palette is \"vga\" or sixteen colours");
      for (std::size_t i = 0; i < kPaletteSize; ++i) {
        const auto colour = colourOf(words[i + 1]);
        if (!colour) return fail("a colour is #RRGGBB: " + std::string(words[i + 1]));
        member.palette[i] = *colour;
      }
      return true;
    }
    if (key == "bits-at") {
      const auto offset = arguments == 1 ? number<std::size_t>(words[1]) : std::nullopt;
      if (!offset) return fail("\"bits-at\" needs a file offset");
      member.bitsOffset = *offset;
      return true;
    }
    if (key == "pixels") {
      if (arguments != 0) return fail("\"pixels\" takes nothing after it");
      if (drawn_) return fail("the icon has its pixels already");
      return pixels(member);
    }
    std::string message = "unknown directive \"";
    message.append(key).append("\"");
    return fail(std::move(message));
  }

  bool pixels(Os2IconDrawing& member) {
    const std::size_t width = static_cast<std::size_t>(member.width);
    std::string_view row;
    for (int y = 0; y < member.height; ++y) {
      if (!next(row)) {
        return fail("the drawing ends after " + std::to_string(y) + " of " +
                    std::to_string(member.height) + " pixel rows");
      }
      if (row.size() != width) {
        return fail("a pixel row has " + std::to_string(width) + " characters, this one " +
                    std::to_string(row.size()));
      }
      for (const char c : row) {
        const auto pixel = readDrawnPixel(c);
        if (!pixel) return fail(std::string("'") + c + "' is not a pixel (0-9, A-F, '.', '~')");
        member.mask.push_back(pixel->mask);
        member.indices.push_back(pixel->index);
      }
    }
    drawn_ = true;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int lineNo_ = 0;
  IconDrawing drawing_;
  bool drawn_ = false;
  std::optional<IconDrawingError> error_;
};

}  // namespace

std::optional<DrawnPixel> readDrawnPixel(char c) {
  if (c == '.') return DrawnPixel{Os2MaskPixel::Transparent, 0};
  if (c == '~') return DrawnPixel{Os2MaskPixel::Inverting, 0};
  if (c >= '0' && c <= '9')
    return DrawnPixel{Os2MaskPixel::Opaque, static_cast<std::uint8_t>(c - '0')};
  if (c >= 'A' && c <= 'F') {
    return DrawnPixel{Os2MaskPixel::Opaque, static_cast<std::uint8_t>(c - 'A' + 10)};
  }
  if (c >= 'a' && c <= 'f') {
    return DrawnPixel{Os2MaskPixel::Opaque, static_cast<std::uint8_t>(c - 'a' + 10)};
  }
  return std::nullopt;
}

Result<IconDrawing, IconDrawingError> readIconDrawing(std::string_view text) {
  return Reader(text).read();
}

Result<std::vector<std::uint8_t>, IconDrawingError> encodeIconDrawing(std::string_view text) {
  auto drawing = readIconDrawing(text);
  if (!drawing) return drawing.error();
  auto bytes = encodeOs2Icon(drawing->members, drawing->form);
  if (!bytes) return IconDrawingError{0, describe(bytes.error())};
  return std::move(bytes).value();
}

}  // namespace tessaly
