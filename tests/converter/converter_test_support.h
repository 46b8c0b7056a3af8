#pragma once
// What the os2icon tests share: running the real program in a scratch directory, and pictures
// made, written and read back in the test.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "converter/png_file.h"
#include "library/os2_icon.h"
#include "library/picture.h"
#include "tests/support/host_runner.h"
#include "tests/support/test_files.h"

namespace tessaly::converter::test_support {

using desktop::testing::linesOf;
using desktop::testing::RunOutput;
using desktop::testing::runProgram;
using desktop::testing::Scratch;
using tessaly::tests::Bytes;

// Puts an environment variable for the programs this test starts, and takes it away after.
class Environment {
 public:
  Environment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline RunOutput runOs2Icon(const Scratch& scratch, const std::vector<std::string>& args) {
  std::vector<std::string> argv{OS2ICON_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram({argv, scratch.path()});
}

inline Bytes bytesOf(const std::filesystem::path& path) { return tests::readBytes(path); }
using tests::writeBytes;

inline Picture pictureOf(int width, int height, const std::function<Rgba(int x, int y)>& pixel) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) p.pixels.push_back(pixel(x, y));
  }
  return p;
}

// The picture in a PNG file; an empty picture when it is none.
inline Picture readPicture(const std::filesystem::path& path) {
  PngRead read = readPng(bytesOf(path));
  return read ? read.value() : Picture{};
}

// Transparent pixels all alike, whatever colour they carried.
inline std::vector<Rgba> shown(const Picture& p) {
  std::vector<Rgba> pixels = p.pixels;
  for (Rgba& px : pixels) {
    if (px.alpha == 0) px = Rgba{};
  }
  return pixels;
}

// The picture of one member of an icon file, as the decoder gives it.
inline Picture memberPicture(const Bytes& icon, const Os2IconMember& member) {
  auto image = decodeOs2IconMember(icon, member);
  return image ? static_cast<const Picture&>(image.value()) : Picture{};
}

}  // namespace tessaly::converter::test_support
