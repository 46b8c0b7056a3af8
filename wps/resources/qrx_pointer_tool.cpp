// qrx_pointer_tool: turns a pointer drawn as text (32 rows of 32 characters) into an OS/2 colour
// icon file, the form in which the module carries its pointers.
//
//   qrx_pointer_tool IN.txt OUT.ico
//
// The icon written is a bare colour icon ("CI"): a 1-bit AND/XOR mask of 32 by 64 with its
// two-entry colour table, then a 4-bit colour bitmap of 32 by 32 with the 16-colour table below,
// both headers in the 12-byte form, rows bottom-up and padded to four bytes. 874 bytes in all.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "library/display_palette.h"

namespace {

constexpr int kSide = 32;

constexpr int kTransparent = -1;

struct Drawing {
  int hotX = kSide / 2;
  int hotY = kSide / 2;
  std::vector<std::array<int, kSide>> rows;  // top row first; colour index or kTransparent
};

int pixelValue(char c) {
  if (c == '.') return kTransparent;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -2;
}

bool parse(std::istream& in, const std::string& name, Drawing& d) {
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("hotspot", 0) == 0) {
      std::istringstream fields(line.substr(7));
      if (!(fields >> d.hotX >> d.hotY) || d.hotX < 0 || d.hotX >= kSide || d.hotY < 0 ||
          d.hotY >= kSide) {
        std::cerr << name << ":" << lineNo << ": hotspot needs two numbers from 0 to 31\n";
        return false;
      }
      continue;
    }
    if (line.size() != kSide) {
      std::cerr << name << ":" << lineNo << ": a row has " << kSide << " pixels, this one "
                << line.size() << "\n";
      return false;
    }
    std::array<int, kSide> row{};
    for (int x = 0; x < kSide; ++x) {
      row[x] = pixelValue(line[x]);
      if (row[x] == -2) {
        std::cerr << name << ":" << lineNo << ": '" << line[x]
                  << "' is not a colour (0-9, A-F) or '.'\n";
        return false;
      }
    }
    if (d.rows.size() == kSide) {
      std::cerr << name << ":" << lineNo << ": more than " << kSide << " rows\n";
      return false;
    }
    d.rows.push_back(row);
  }
  if (d.rows.size() != kSide) {
    std::cerr << name << ": " << d.rows.size() << " rows, " << kSide << " needed\n";
    return false;
  }
  return true;
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, unsigned v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void fileHeader(std::vector<std::uint8_t>& out, const Drawing& d, unsigned offBits, int cy,
                int bits) {
  out.push_back('C');
  out.push_back('I');
  put32(out, 26);
  put16(out, static_cast<unsigned>(d.hotX));
  put16(out, static_cast<unsigned>(d.hotY));
  put32(out, offBits);
  put32(out, 12);
  put16(out, kSide);
  put16(out, static_cast<unsigned>(cy));
  put16(out, 1);
  put16(out, static_cast<unsigned>(bits));
}

std::vector<std::uint8_t> encode(const Drawing& d) {
  constexpr unsigned kMaskHeaders = 26 + 2 * 3;
  constexpr unsigned kColourHeaders = 26 + 16 * 3;
  constexpr unsigned kMaskBytes = 4 * 2 * kSide;
  const unsigned maskBits = kMaskHeaders + kColourHeaders;
  const unsigned colourBits = maskBits + kMaskBytes;

  std::vector<std::uint8_t> out;
  fileHeader(out, d, maskBits, 2 * kSide, 1);
  for (std::uint8_t v : {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}) out.push_back(v);
  fileHeader(out, d, colourBits, kSide, 4);
  // The 16 colours in their usual order in OS/2 icons, so that the text sources name the colours
  // an icon editor shows under the same numbers.
  for (const tessaly::PaletteColour& colour : tessaly::DisplayPalette)
    out.insert(out.end(), {colour.blue, colour.green, colour.red});

  // Rows are stored bottom-up; the XOR half comes first, the AND half above it. A transparent
  // pixel is AND 1, XOR 0 (the screen shows through); every other pixel is AND 0, XOR 0 and
  // takes its colour from the colour bitmap.
  for (int half = 0; half < 2; ++half) {
    for (int r = kSide - 1; r >= 0; --r) {
      for (int byte = 0; byte < 4; ++byte) {
        std::uint8_t v = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const bool andBit = half == 1 && d.rows[r][byte * 8 + bit] == kTransparent;
          if (andBit) v |= static_cast<std::uint8_t>(0x80 >> bit);
        }
        out.push_back(v);
      }
    }
  }
  for (int r = kSide - 1; r >= 0; --r) {
    for (int x = 0; x < kSide; x += 2) {
      const int a = d.rows[r][x] == kTransparent ? 0 : d.rows[r][x];
      const int b = d.rows[r][x + 1] == kTransparent ? 0 : d.rows[r][x + 1];
      out.push_back(static_cast<std::uint8_t>((a << 4) | b));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qrx_pointer_tool IN.txt OUT.ico\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  Drawing drawing;
  if (!parse(in, argv[1], drawing)) return 1;
  const std::vector<std::uint8_t> bytes = encode(drawing);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
