// Packing and expanding icons, in MB/s of icon bytes.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTESSALY_BENCH=ON -DTESSALY_TESTS=OFF
//   cmake --build build/bench --target codec_bench && build/bench/bench/codec_bench
//
// "Typical" is every real icon file of a few hundred bytes to 2 KB plus a drawn 32x32
// sixteen-colour icon; "AllRealIcons" every real icon file; "LargeRealIcons" those above 4 KB
// (the icons of 8 and 24 bits a pixel); the 25000-byte inputs are the worst cases (no byte pair
// ever repeats; random bytes) and the best (one long run). The Scan
// variants pack with the plain dictionary scan instead of the index, for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "library/code_stream.h"
#include "library/header_template.h"
#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"

namespace {

using namespace tessaly;
using Bytes = std::vector<std::uint8_t>;
using IconSet = std::vector<Bytes>;

IconSet realIcons(std::size_t largest, std::size_t smallest = 0) {
  IconSet icons;
  for (const auto& item : std::filesystem::recursive_directory_iterator(TESSALY_OS2_ICONS_DIR)) {
    if (!item.is_regular_file() || item.file_size() > largest || item.file_size() < smallest)
      continue;
    const auto ext = item.path().extension().string();
    if (ext != ".ico" && ext != ".ICO") continue;
    std::ifstream in(item.path(), std::ios::binary);
    icons.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return icons;
}

// A 32x32 sixteen-colour icon after the single-icon prefix: a framed disc, drawn here.
Bytes drawnIcon() {
  Bytes icon(SingleIconTemplate.bytes.begin(), SingleIconTemplate.bytes.end());
  const std::uint8_t palette[] = {0x3F, 0x3F, 0x3F, 0x80, 0x80, 0x80, 0xC0, 0xC0,
                                  0xC0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80};
  icon.insert(icon.end(), std::begin(palette), std::end(palette));
  icon.resize(120, 0);
  for (int half = 0; half < 2; ++half) {  // XOR then AND mask, 4 bytes a row
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; x += 8) {
        std::uint8_t bits = 0;
        for (int b = 0; b < 8; ++b) {
          const int dx = x + b - 16, dy = y - 16;
          const bool inside = dx * dx + dy * dy < 196;
          bits = static_cast<std::uint8_t>((bits << 1) | (half == 1 && !inside));
        }
        icon.push_back(bits);
      }
    }
  }
  icon.resize(376, 0);
  for (int y = 0; y < 32; ++y) {  // colour bits, 16 bytes a row
    for (int x = 0; x < 32; x += 2) {
      auto colour = [&](int px) {
        const int dx = px - 16, dy = y - 16;
        const int d = dx * dx + dy * dy;
        return d < 100 ? 5 : (d < 196 ? 3 : 0);
      };
      icon.push_back(static_cast<std::uint8_t>((colour(x) << 4) | colour(x + 1)));
    }
  }
  return icon;
}

Bytes noRepeatedPair() {
  // Walks all byte pairs so that none comes twice: a, b, then the pair (a, b+1) and so on.
  Bytes out;
  for (int a = 0; a < 256 && out.size() < MaxIconSize; ++a) {
    for (int b = a + 1; b < 256 && out.size() + 1 < MaxIconSize; ++b) {
      out.push_back(static_cast<std::uint8_t>(a));
      out.push_back(static_cast<std::uint8_t>(b));
    }
  }
  out.resize(MaxIconSize, 0xFE);
  return out;
}

Bytes randomBytes() {
  std::mt19937 rng(1);
  Bytes out(MaxIconSize);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

const IconSet& iconSet(int which) {
  static const IconSet sets[] = {
      [] {
        IconSet s = realIcons(2048);
        s.push_back(drawnIcon());
        return s;
      }(),
      realIcons(MaxIconSize),
      {noRepeatedPair()},
      {randomBytes()},
      {Bytes(MaxIconSize, 0)},
      realIcons(MaxIconSize, 4097),
  };
  return sets[which];
}
const char* const kSetNames[] = {"Typical",     "AllRealIcons", "NoRepeatedPair25000",
                                 "Random25000", "OneRun25000",  "LargeRealIcons"};

std::size_t totalBytes(const IconSet& set) {
  std::size_t n = 0;
  for (const Bytes& icon : set) n += icon.size();
  return n;
}

// The same packing loop as compressIcon, with the dictionary scan in place of the index.
std::size_t compressByScan(CodeStream& stream, std::span<const std::uint8_t> input,
                           std::span<std::uint8_t> output) {
  stream.startWriting(output);
  std::size_t pos = 0;
  if (const HeaderTemplate* t = matchTemplate(input)) {
    stream.writeCode(t->code);
    pos = t->bytes.size();
  }
  int current = input[pos++];
  for (; pos < input.size(); ++pos) {
    const int found = stream.findEntryByScan(current, input[pos]);
    if (found < stream.slotCount + stream.entryCount) {
      current = found;
    } else {
      stream.addEntry(current, input[pos]);
      stream.writeCode(current);
      current = input[pos];
    }
  }
  stream.writeCode(current);
  stream.writeCode(0);
  return static_cast<std::size_t>(stream.byteCount);
}

template <bool UseScan>
void compressSet(benchmark::State& state) {
  const IconSet& set = iconSet(static_cast<int>(state.range(0)));
  state.SetLabel(kSetNames[state.range(0)]);
  Bytes out(compressedBound(MaxIconSize));
  for (auto _ : state) {
    for (const Bytes& icon : set) {
      CodeStream stream;
      const std::size_t n =
          UseScan ? compressByScan(stream, icon, out) : compressIcon(stream, icon, out);
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(set)));
}

void BM_Compress(benchmark::State& state) { compressSet<false>(state); }
void BM_CompressScan(benchmark::State& state) { compressSet<true>(state); }

void BM_Decompress(benchmark::State& state) {
  const IconSet& set = iconSet(static_cast<int>(state.range(0)));
  state.SetLabel(kSetNames[state.range(0)]);
  IconSet packed;
  for (const Bytes& icon : set) packed.push_back(compressIcon(icon));
  Bytes out(MaxIconSize + 1);
  for (auto _ : state) {
    for (const Bytes& p : packed) {
      CodeStream stream;
      const DecompressResult result = decompressIcon(stream, p, out);
      benchmark::DoNotOptimize(result);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(set)));
}

BENCHMARK(BM_Compress)->DenseRange(0, 5);
BENCHMARK(BM_CompressScan)->DenseRange(0, 5);
BENCHMARK(BM_Decompress)->DenseRange(0, 5);

}  // namespace

BENCHMARK_MAIN();
