// icon_drawing_tool: builds icon files from icons drawn as text (the form is described in
// library/icon_drawing.h). The build runs it for QRX's pointers and the sample icons.
//
//   icon_drawing_tool OUTDIR DRAWING.txt...    writes OUTDIR/<drawing name>.ico for each drawing
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "files/file_replace.h"
#include "library/icon_drawing.h"

namespace {

bool build(const std::filesystem::path& drawing, const std::filesystem::path& outDir) {
  std::ifstream in(drawing, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in) {
    std::cerr << drawing.string() << ": cannot be read\n";
    return false;
  }
  const auto bytes = tessaly::encodeIconDrawing(text);
  if (!bytes) {
    std::cerr << drawing.string();
    if (bytes.error().line != 0) std::cerr << ":" << bytes.error().line;
    std::cerr << ": " << bytes.error().message << "\n";
    return false;
  }
  const std::filesystem::path target = outDir / (drawing.stem().string() + ".ico");
  const std::string_view contents(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (const auto written = tessaly::replaceFile(target.string(), contents); !written) {
    std::cerr << written.error() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: icon_drawing_tool OUTDIR DRAWING.txt...\n";
    return 2;
  }
  bool allBuilt = true;
  for (int i = 2; i < argc; ++i) allBuilt = build(argv[i], argv[1]) && allBuilt;
  return allBuilt ? 0 : 1;
}
