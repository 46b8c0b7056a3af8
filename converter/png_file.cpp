#include "converter/png_file.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace tessaly::converter {
namespace {

static_assert(sizeof(Rgba) == 4, "a picture's pixels are passed to libpng as RGBA bytes");

// Text and metadata chunks beyond this are refused rather than held in memory.
constexpr png_alloc_size_t kChunkLimit = 1 << 20;

// Everything a read works on lives here, outside the frame that calls setjmp, so that nothing
// changed after setjmp is lost when libpng jumps back on an error.
struct ReadState {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  std::string error;
  Picture picture;
  std::vector<png_bytep> rows;
};

struct WriteState {
  const PngSink* put = nullptr;
  const PngRowSource* row = nullptr;
  std::vector<Rgba> line;
  std::string error;
};

void onReadError(png_structp png, png_const_charp message) {
  static_cast<ReadState*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void onWriteError(png_structp png, png_const_charp message) {
  static_cast<WriteState*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void readFromBytes(png_structp png, png_bytep to, png_size_t count) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (state->bytes.size() - state->at < count) png_error(png, "the file ends too early");
  std::memcpy(to, state->bytes.data() + state->at, count);
  state->at += count;
}

void writeToSink(png_structp png, png_bytep from, png_size_t count) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  if (!(*state->put)(std::span<const std::uint8_t>(from, count))) {
    png_error(png, "the file could not be written");
  }
}

void flushNothing(png_structp) {}

// Returns false with state.error set on a fault; libpng jumps back here from anywhere inside.
bool decode(png_structp png, png_infop info, ReadState& state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &state, readFromBytes);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_set_chunk_malloc_max(png, kChunkLimit);
  // libpng sizes the buffer of a text, profile or other variable-length chunk from the length the
  // chunk claims, before it reads the chunk and whatever the limit above says: a few bytes could
  // ask for gigabytes. None of them changes the pixels, so they are skipped unread.
  static const png_byte kUnusedChunks[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf\0pCAL\0sCAL\0";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks,
                              static_cast<int>(sizeof kUnusedChunks / 5));
  png_read_info(png, info);

  png_set_expand(png);  // palette and low-bit grey to 8 bits; a tRNS chunk to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != png_get_image_width(png, info) * sizeof(Rgba)) {
    png_error(png, "an unusual pixel format");
  }

  state.picture.width = static_cast<int>(png_get_image_width(png, info));
  state.picture.height = static_cast<int>(png_get_image_height(png, info));
  state.picture.pixels.resize(static_cast<std::size_t>(state.picture.width) * state.picture.height);
  state.rows.resize(static_cast<std::size_t>(state.picture.height));
  for (int y = 0; y < state.picture.height; ++y) {
    state.rows[y] = reinterpret_cast<png_bytep>(&state.picture.at(0, y));
  }
  png_read_image(png, state.rows.data());
  png_read_end(png, nullptr);
  return true;
}

bool encode(png_structp png, png_infop info, int width, int height, WriteState& state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &state, writeToSink, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  state.line.resize(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    (*state.row)(y, state.line);
    png_write_row(png, reinterpret_cast<png_const_bytep>(state.line.data()));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool startsAsPng(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

PngRead readPng(std::span<const std::uint8_t> bytes) {
  if (!startsAsPng(bytes)) return std::string("not a PNG");
  // The size, from the header chunk that must come first, so that a huge picture is named as
  // such rather than as a damaged one.
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    const auto big32 = [&bytes](std::size_t at) {
      return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
             std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    const std::uint32_t width = big32(16);
    const std::uint32_t height = big32(20);
    if (width > kMaxPngSide || height > kMaxPngSide) {
      return "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
             " pixels, larger than the " + std::to_string(kMaxPngSide) + "x" +
             std::to_string(kMaxPngSide) + " that os2icon reads";
    }
  }
  ReadState state;
  state.bytes = bytes;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onReadError, ignoreWarning);
  if (png == nullptr) return std::string("out of memory");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::string("out of memory");
  }
  const bool ok = decode(png, info, state);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return "a damaged PNG (" + state.error + ")";
  return std::move(state.picture);
}

bool writePngRows(int width, int height, const PngRowSource& row, const PngSink& put) {
  WriteState state;
  state.put = &put;
  state.row = &row;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onWriteError, ignoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  const bool ok = width > 0 && height > 0 && encode(png, info, width, height, state);
  png_destroy_write_struct(&png, &info);
  return ok;
}

std::vector<std::uint8_t> pngBytes(const Picture& picture) {
  std::vector<std::uint8_t> bytes;
  writePngRows(
      picture.width, picture.height,
      [&picture](int y, std::span<Rgba> line) {
        std::copy_n(&picture.at(0, y), line.size(), line.begin());
      },
      [&bytes](std::span<const std::uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
      });
  return bytes;
}

}  // namespace tessaly::converter
