// Builds OS/2 icon files (bitmap arrays of colour icons) from the text drawings in samples/sources.
//
//   sample_icon_builder OUTDIR SOURCE.txt...    writes OUTDIR/<source name>.ico for each source
//
// A source is a list of directives, one per line; "#" starts a comment line:
//   form 1|2            header form: 1 = 12-byte information headers and 3-byte colours,
//                       2 = 64-byte information headers and 4-byte colours (whole file)
//   icon W H            starts a member of W x H pixels (W and H at most 64)
//   hotspot X Y         hot spot of the member (default 0 0)
//   palette vga         the sixteen standard text colours, or
//   palette #RRGGBB x16 sixteen colours of the member's colour table
//   bits-at N           place the member's bitmap bits at file offset N (zero bytes fill the gap)
//   pixels              followed by H lines of W characters, top line first:
//                       "0"-"9", "A"-"F" = opaque pixel of that colour, "." = transparent
//
// File layout: every member's headers first, one after the other (each member's array header points
// at the next member), then every member's mask bits and colour bits. The mask is 2 x H rows of 1
// bit: the lower half (stored first) is the XOR mask, the upper half the AND mask; a transparent
// pixel has AND 1, XOR 0 and colour 0. Rows are stored bottom row first and padded to 32 bits.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "library/display_palette.h"

namespace {

using Colour = std::array<std::uint8_t, 3>;  // red, green, blue

// "palette vga": the 16-colour screen's own colours, which the console display shows exactly.
std::array<Colour, 16> textColours() {
  std::array<Colour, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const tessaly::PaletteColour& c = tessaly::DisplayPalette[i];
    colours[i] = {c.red, c.green, c.blue};
  }
  return colours;
}
const std::array<Colour, 16> kTextColours = textColours();

struct Member {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::array<Colour, 16> palette = kTextColours;
  long bitsAt = -1;
  std::vector<std::string> rows;  // top row first
};

struct Drawing {
  int form = 1;
  std::vector<Member> members;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  std::exit(1);
}

Colour parseColour(const std::string& where, const std::string& text) {
  if (text.size() != 7 || text[0] != '#') fail(where, "colour must be #RRGGBB: " + text);
  Colour c{};
  for (int i = 0; i < 3; ++i)
    c[i] = static_cast<std::uint8_t>(std::stoul(text.substr(1 + 2 * i, 2), nullptr, 16));
  return c;
}

Drawing parse(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) fail(file.string(), "cannot open");
  Drawing d;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = file.string() + ":" + std::to_string(lineNo);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "form") {
      words >> d.form;
      if (d.form != 1 && d.form != 2) fail(where, "form must be 1 or 2");
    } else if (key == "icon") {
      Member m;
      words >> m.width >> m.height;
      if (m.width < 1 || m.width > 64 || m.height < 1 || m.height > 64)
        fail(where, "bad icon size");
      d.members.push_back(m);
    } else if (d.members.empty()) {
      fail(where, "\"" + key + "\" before the first \"icon\"");
    } else if (key == "hotspot") {
      words >> d.members.back().hotX >> d.members.back().hotY;
    } else if (key == "palette") {
      std::vector<std::string> colours;
      for (std::string c; words >> c;) colours.push_back(c);
      if (colours.size() == 1 && colours[0] == "vga") {
        d.members.back().palette = kTextColours;
      } else if (colours.size() == 16) {
        for (int i = 0; i < 16; ++i) d.members.back().palette[i] = parseColour(where, colours[i]);
      } else {
        fail(where, "palette needs \"vga\" or sixteen colours");
      }
    } else if (key == "bits-at") {
      words >> d.members.back().bitsAt;
    } else if (key == "pixels") {
      Member& m = d.members.back();
      while (static_cast<int>(m.rows.size()) < m.height && std::getline(in, line)) {
        ++lineNo;
        if (static_cast<int>(line.size()) != m.width)
          fail(file.string() + ":" + std::to_string(lineNo),
               "pixel row must have " + std::to_string(m.width) + " characters");
        for (char ch : line)
          if (ch != '.' && !std::isxdigit(static_cast<unsigned char>(ch)))
            fail(file.string() + ":" + std::to_string(lineNo),
                 std::string("bad pixel character ") + ch);
        m.rows.push_back(line);
      }
      if (static_cast<int>(m.rows.size()) != m.height) fail(where, "too few pixel rows");
    } else {
      fail(where, "unknown directive " + key);
    }
  }
  if (d.members.empty()) fail(file.string(), "no icon");
  for (const Member& m : d.members)
    if (m.rows.empty()) fail(file.string(), "an icon without pixels");
  return d;
}

class Bytes {
 public:
  void u8(unsigned v) { data_.push_back(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(unsigned long v) {
    u16(v & 0xFFFF);
    u16((v >> 16) & 0xFFFF);
  }
  void text(const char* two) {
    u8(two[0]);
    u8(two[1]);
  }
  void zeros(std::size_t n) { data_.insert(data_.end(), n, 0); }
  std::size_t size() const { return data_.size(); }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

int pixelIndex(char ch) { return ch == '.' ? 0 : std::stoi(std::string(1, ch), nullptr, 16); }
std::size_t rowBytes(int width, int bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32) * 4;
}

std::vector<std::uint8_t> build(const Drawing& d) {
  const bool form2 = d.form == 2;
  const std::size_t bitmapHeader = form2 ? 78 : 26;  // file header plus information header
  const std::size_t colourBytes = form2 ? 4 : 3;
  const std::size_t memberHeaders = 14 + 2 * bitmapHeader + (2 + 16) * colourBytes;

  // Where each member's bits go.
  std::vector<std::size_t> maskAt, colourAt;
  std::size_t cursor = memberHeaders * d.members.size();
  for (const Member& m : d.members) {
    if (m.bitsAt >= 0) {
      if (static_cast<std::size_t>(m.bitsAt) < cursor)
        fail("layout", "bits-at overlaps earlier data");
      cursor = static_cast<std::size_t>(m.bitsAt);
    }
    maskAt.push_back(cursor);
    cursor += rowBytes(m.width, 1) * 2 * m.height;
    colourAt.push_back(cursor);
    cursor += rowBytes(m.width, 4) * m.height;
  }

  Bytes out;
  auto infoHeader = [&](int width, int height, int bits, std::size_t imageBytes) {
    if (!form2) {
      out.u32(12);
      out.u16(width);
      out.u16(height);
      out.u16(1);
      out.u16(bits);
      return;
    }
    out.u32(64);
    out.u32(width);
    out.u32(height);
    out.u16(1);
    out.u16(bits);
    out.u32(0);  // uncompressed
    out.u32(imageBytes);
    out.zeros(64 - 24);  // resolution, colour counts, units and the rest: defaults
  };
  auto colour = [&](const Colour& c) {
    out.u8(c[2]);
    out.u8(c[1]);
    out.u8(c[0]);
    if (form2) out.u8(0);
  };

  for (std::size_t k = 0; k < d.members.size(); ++k) {
    const Member& m = d.members[k];
    const bool last = k + 1 == d.members.size();
    out.text("BA");
    out.u32(14 + bitmapHeader);
    out.u32(last ? 0 : memberHeaders * (k + 1));
    out.u16(0);
    out.u16(0);  // any display

    out.text("CI");
    out.u32(bitmapHeader);
    out.u16(m.hotX);
    out.u16(m.hotY);
    out.u32(maskAt[k]);
    infoHeader(m.width, 2 * m.height, 1, rowBytes(m.width, 1) * 2 * m.height);
    colour({0, 0, 0});
    colour({0xFF, 0xFF, 0xFF});

    out.text("CI");
    out.u32(bitmapHeader);
    out.u16(m.hotX);
    out.u16(m.hotY);
    out.u32(colourAt[k]);
    infoHeader(m.width, m.height, 4, rowBytes(m.width, 4) * m.height);
    for (const Colour& c : m.palette) colour(c);
  }

  for (std::size_t k = 0; k < d.members.size(); ++k) {
    const Member& m = d.members[k];
    out.zeros(maskAt[k] - out.size());
    // XOR half: all zero (a transparent pixel shows the screen, an opaque one its colour).
    out.zeros(rowBytes(m.width, 1) * m.height);
    for (int y = 0; y < m.height; ++y) {  // AND half, bottom row first
      const std::string& row = m.rows[m.height - 1 - y];
      std::vector<std::uint8_t> bits(rowBytes(m.width, 1), 0);
      for (int x = 0; x < m.width; ++x)
        if (row[x] == '.') bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      for (auto b : bits) out.u8(b);
    }
    for (int y = 0; y < m.height; ++y) {
      const std::string& row = m.rows[m.height - 1 - y];
      std::vector<std::uint8_t> bits(rowBytes(m.width, 4), 0);
      for (int x = 0; x < m.width; ++x)
        bits[x / 2] |= static_cast<std::uint8_t>(pixelIndex(row[x]) << (x % 2 == 0 ? 4 : 0));
      for (auto b : bits) out.u8(b);
    }
  }
  return out.data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: sample_icon_builder OUTDIR SOURCE.txt...\n";
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path source = argv[i];
    const std::vector<std::uint8_t> bytes = build(parse(source));
    const std::filesystem::path target = outDir / (source.stem().string() + ".ico");
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) fail(target.string(), "cannot write");
  }
  return 0;
}
