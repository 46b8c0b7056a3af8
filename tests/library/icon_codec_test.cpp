#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "library/code_stream.h"
#include "library/header_template.h"
#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "tests/support/test_files.h"

namespace tessaly {
namespace {

using tessaly::tests::textBytes;
using test::Bytes;
using test::concat;

const Bytes kSingle = test::bytesOf(SingleIconTemplate.bytes);
const Bytes kArray = test::bytesOf(IconArrayTemplate.bytes);

Bytes compress(const Bytes& input) { return compressIcon(input); }

// The decoder output together with its status, the output area sized as a library entry's.
DecompressResult decompressInto(const Bytes& packed, Bytes& out, std::size_t capacity) {
  out.assign(capacity, 0xCD);
  CodeStream stream;
  const DecompressResult result = decompressIcon(stream, packed, out);
  return result;
}

// --- References ---------------------------------------------------------------------------
// The compressor with the plain dictionary scan, and the decoder that walks prefix chains
// backwards through a work area, both step by step as docs/format.md tells them. The codec's
// own versions are faster and must give the same bytes.

Bytes referenceCompress(const Bytes& input) {
  Bytes out(compressedBound(input.size()));
  CodeStream stream;
  stream.startWriting(out);
  std::size_t pos = 0;
  if (const HeaderTemplate* t = matchTemplate(input)) {
    stream.writeCode(t->code);
    pos = t->bytes.size();
  }
  int current = input[pos++];
  for (; pos < input.size(); ++pos) {
    const int found = stream.findEntryByScan(current, input[pos]);
    if (found < 256 + stream.entryCount) {
      current = found;
    } else {
      stream.addEntry(current, input[pos]);
      stream.writeCode(current);
      current = input[pos];
    }
  }
  stream.writeCode(current);
  stream.writeCode(0);
  out.resize(static_cast<std::size_t>(stream.byteCount));
  return out;
}

DecompressResult referenceDecompress(const Bytes& packed, Bytes& out, std::size_t capacity) {
  out.assign(capacity, 0xCD);
  std::size_t written = 0;
  auto put = [&](std::uint8_t b) {
    if (written == capacity) return false;
    out[written++] = b;
    return true;
  };
  CodeStream s;
  s.startReading(packed);
  int code = s.readCode();
  if (const HeaderTemplate* t = templateForCode(code)) {
    for (std::uint8_t b : t->bytes) {
      if (!put(b)) return {written, DecompressStatus::OutputFull};
    }
    code = s.readCode();
  }
  if (code >= 256) return {written, DecompressStatus::DamagedStream};
  if (!put(static_cast<std::uint8_t>(code))) return {written, DecompressStatus::OutputFull};
  int previous = code;
  std::uint8_t previousFirst = static_cast<std::uint8_t>(code);
  std::array<std::uint8_t, 256> work{};
  while (s.byteCount > 0) {
    code = s.readCode();
    const int next = 256 + s.entryCount;
    const bool stores = s.entryCount < 255;
    if (code > next || (code == next && !stores) || (stores && previous >= next)) {
      return {written, DecompressStatus::DamagedStream};
    }
    int carried = code;
    std::size_t length = 0;
    if (code >= next) {
      work[length++] = previousFirst;
      code = previous;
      carried = s.findEntryByScan(previous, previousFirst);
    }
    while (code >= 256) {
      work[length++] = s.suffixTable[code - 256];
      code = s.prefixTable[code - 256];
    }
    work[length++] = static_cast<std::uint8_t>(code);
    for (std::size_t i = length; i-- > 0;) {
      if (!put(work[i])) return {written, DecompressStatus::OutputFull};
    }
    previousFirst = static_cast<std::uint8_t>(code);
    s.addEntry(previous, previousFirst);
    previous = carried;
  }
  return {written, DecompressStatus::Ok};
}

// Expands `packed` (of an icon of `input.size()` bytes) and checks it gives the input back,
// with the one trailing zero exactly where the code count says so.
void expectRoundTrip(const Bytes& input, const Bytes& packed, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_LE(packed.size(), compressedBound(input.size()));
  Bytes out;
  const DecompressResult result = decompressInto(packed, out, input.size() + 1);
  ASSERT_TRUE(result.ok()) << describe(result.status);
  ASSERT_TRUE(std::equal(input.begin(), input.end(), out.begin()));

  const std::size_t codesBeforeFlush = test::codesInStream(packed.size()) - 1;
  ASSERT_EQ(9 * (codesBeforeFlush + 1) / 8, packed.size());
  const bool extraByte = codesBeforeFlush % 8 == 0 || codesBeforeFlush % 8 == 7;
  ASSERT_EQ(result.size, input.size() + (extraByte ? 1 : 0)) << codesBeforeFlush << " codes";
  if (extraByte) {
    ASSERT_EQ(out[input.size()], 0);
  }
}

// --- Worked examples ----------------------------------------------------------------------

struct Example {
  const char* name;
  Bytes icon;
  Bytes packed;
};

std::vector<Example> workedExamples() {
  return {
      {"one byte", textBytes("A"), {0x20, 0x80}},
      {"run uses the entry just made", textBytes("aaaa"), {0x30, 0xC0, 0x0C, 0x20}},
      {"single-icon template", concat(kSingle, textBytes("A")), {0xFF, 0x90, 0x40}},
      {"icon-array template", concat(kArray, textBytes("A")), {0xFF, 0x10, 0x40}},
  };
}

TEST(IconCodec, WorkedExamplesPackAndExpandExactly) {
  for (const Example& e : workedExamples()) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(compress(e.icon), e.packed);
    Bytes out;
    const DecompressResult result = decompressInto(e.packed, out, e.icon.size() + 1);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.size, e.icon.size());
    EXPECT_TRUE(std::equal(e.icon.begin(), e.icon.end(), out.begin()));
  }
}

Bytes fromHex(const std::string& hex) {
  Bytes out;
  std::istringstream in(hex);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoi(byte, nullptr, 16)));
  return out;
}

// Every stored icon that starts with code 511 or 510 depends on these bytes, so they are
// written out here a second time, as docs/format.md lists them.
TEST(IconCodec, TemplatesAreTheFormatsConstants) {
  EXPECT_EQ(SingleIconTemplate.code, 511);
  EXPECT_EQ(kSingle, fromHex("42 41 28 00 00 00 00 00 00 00 00 00 00 00 43 49"
                             " 1A 00 00 00 00 00 00 00 78 00 00 00 0C 00 00 00"
                             " 20 00 40 00 01 00 01 00 00 00 00 FF FF FF 43 49"
                             " 1A 00 00 00 00 00 00 00 78 01 00 00 0C 00 00 00"
                             " 20 00 20 00 01 00 04 00 00 00 00"));
  EXPECT_EQ(IconArrayTemplate.code, 510);
  EXPECT_EQ(kArray, fromHex("42 41 28 00 00 00 78 00 00 00 00 00 00 00 43 49"
                            " 1A 00 00 00 10 00 10 00 DA 01 00 00 0C 00 00 00"
                            " 20 00 40 00 01 00 01 00 00 00 00 FF FF FF 43 49"
                            " 1A 00 00 00 10 00 10 00 DA 02 00 00 0C 00 00 00"
                            " 20 00 20 00 01 00 04 00 00 00 00 3F 3F 3F 80 80"
                            " 80 C0 C0 C0 FF FF FF 00"));
  EXPECT_EQ(templateForCode(511), &SingleIconTemplate);
  EXPECT_EQ(templateForCode(510), &IconArrayTemplate);
  EXPECT_EQ(templateForCode(509), nullptr);
}

TEST(IconCodec, OnlyACompleteTemplateIsReplaced) {
  struct Case {
    const char* name;
    Bytes icon;
    int firstCode;
  };
  Bytes singleLastByteChanged = concat(kSingle, textBytes("A"));
  singleLastByteChanged[74] ^= 1;
  const std::vector<Case> cases = {
      {"single template", concat(kSingle, textBytes("A")), 511},
      {"array template", concat(kArray, textBytes("A")), 510},
      {"last template byte differs", singleLastByteChanged, 'B'},
      {"shorter than the template", Bytes(kSingle.begin(), kSingle.end() - 1), 'B'},
      {"array cut short", Bytes(kArray.begin(), kArray.end() - 1), 'B'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = compress(c.icon);
    CodeStream stream;
    stream.startReading(packed);
    EXPECT_EQ(stream.readCode(), c.firstCode);
    expectRoundTrip(c.icon, packed, c.name);
  }
}

TEST(IconCodec, TrailingZeroByteFollowsTheCodeCount) {
  // Bytes with no repeated pair each take one code, so the code count before the flush is the
  // input length (plus one for a template code).
  for (std::size_t codes = 1; codes <= 17; ++codes) {
    const bool extra = codes % 8 == 0 || codes % 8 == 7;
    struct Variant {
      const char* name;
      Bytes icon;
    };
    std::vector<Variant> variants = {{"plain", test::noRepeatedPair(codes)}};
    if (codes > 1) {
      variants.push_back({"single template", concat(kSingle, test::noRepeatedPair(codes - 1))});
      variants.push_back({"array template", concat(kArray, test::noRepeatedPair(codes - 1))});
    }
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(v.name) + ", codes " + std::to_string(codes));
      const Bytes packed = compress(v.icon);
      EXPECT_EQ(packed.size(), 9 * (codes + 1) / 8);
      Bytes out;
      const DecompressResult result = decompressInto(packed, out, v.icon.size() + 1);
      EXPECT_TRUE(result.ok());
      EXPECT_EQ(result.size, v.icon.size() + (extra ? 1 : 0));
      EXPECT_TRUE(std::equal(v.icon.begin(), v.icon.end(), out.begin()));
      if (extra) {
        EXPECT_EQ(out[v.icon.size()], 0);
      }
    }
  }
}

TEST(IconCodec, LargestIconWithoutRepeatedPairsReachesTheBound) {
  const Bytes icon = test::noRepeatedPair(MaxIconSize);
  const Bytes packed = compress(icon);
  EXPECT_EQ(packed.size(), static_cast<std::size_t>(kMaxPackedSize));
  EXPECT_EQ(compressedBound(MaxIconSize), static_cast<std::size_t>(kMaxPackedSize));
  expectRoundTrip(icon, packed, "no repeated pair");

  const Bytes runs(MaxIconSize, 0x00);
  EXPECT_LT(compress(runs).size(), 1000u);  // far below one code per byte
  expectRoundTrip(runs, compress(runs), "one long run");
}

TEST(IconCodec, RandomInputsRoundTripAndMatchTheReference) {
  std::mt19937 rng(2024);
  std::vector<std::size_t> lengths = {
      1, 2, 3, 7, 8, 9, 15, 16, 17, 255, 256, 257, 511, 4096, MaxIconSize - 89, MaxIconSize - 75};
  std::uniform_int_distribution<std::size_t> anyLength(1, MaxIconSize - 88);
  for (int i = 0; i < 4; ++i) lengths.push_back(anyLength(rng));

  const std::vector<std::pair<const char*, Bytes>> prefixes = {
      {"no template", {}}, {"single template", kSingle}, {"array template", kArray}};
  for (auto shape : {test::Shape::Random, test::Shape::FewValues, test::Shape::Runs}) {
    for (std::size_t length : lengths) {
      for (const auto& [prefixName, prefix] : prefixes) {
        const Bytes icon = concat(prefix, test::makeInput(length, shape, rng));
        const std::string what = std::string(prefixName) + ", shape " +
                                 std::to_string(static_cast<int>(shape)) + ", " +
                                 std::to_string(icon.size()) + " bytes";
        const Bytes packed = compress(icon);
        ASSERT_EQ(packed, referenceCompress(icon)) << what;
        expectRoundTrip(icon, packed, what);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Enough literal codes to fill the dictionary and empty it: the decoder must take the reset at
// the same step, or every later entry is off by one.
TEST(IconCodec, BothSidesEmptyTheDictionaryAtTheSameStep) {
  for (std::size_t length : {256u, 257u, 258u, 259u, 600u, 2000u}) {
    const Bytes icon = test::noRepeatedPair(length);
    // Repeat the whole input once: the second half finds pairs of a fill the reset dropped.
    const Bytes twice = concat(icon, icon);
    expectRoundTrip(icon, compress(icon), "once " + std::to_string(length));
    expectRoundTrip(twice, compress(twice), "twice " + std::to_string(length));
  }
}

TEST(IconCodec, CompressRefusesInputItCannotPack) {
  struct Case {
    const char* name;
    Bytes icon;
    std::size_t area;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 8},
      {"only the single template", kSingle, compressedBound(75)},
      {"only the array template", kArray, compressedBound(88)},
      {"area below the bound", textBytes("abc"), compressedBound(3) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes area(c.area, 0xAB);
    CodeStream stream;
    EXPECT_EQ(compressIcon(stream, c.icon, area), 0u);
    EXPECT_EQ(area, Bytes(c.area, 0xAB));
  }
  for (const Bytes& icon : {Bytes{}, kSingle, kArray}) {
    EXPECT_FALSE(isCompressibleIcon(icon));
    EXPECT_TRUE(compressIcon(icon).empty());
  }
  for (const Bytes& icon :
       {textBytes("a"), concat(kSingle, textBytes("a")), concat(kArray, textBytes("a"))}) {
    EXPECT_TRUE(isCompressibleIcon(icon));
  }
}

std::vector<std::filesystem::path> realIcons() {
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(TESSALY_OS2_ICONS_DIR)) {
    std::string ext = item.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (item.is_regular_file() && ext == ".ico") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(IconCodec, EveryRealIconRoundTrips) {
  const auto files = realIcons();
  ASSERT_GE(files.size(), 30u);
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const Bytes icon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(icon.empty()) << file;
    if (icon.size() > static_cast<std::size_t>(MaxIconSize)) continue;
    const Bytes packed = compress(icon);
    ASSERT_EQ(packed, referenceCompress(icon)) << file;
    expectRoundTrip(icon, packed, file.string());

    const ExpandedIcon expanded = expandIcon(packed, icon.size());
    EXPECT_TRUE(expanded.ok()) << file;
    EXPECT_EQ(expanded.bytes, icon) << file;
  }
}

// --- Damaged streams ----------------------------------------------------------------------

std::vector<int> literals(int count) {
  std::vector<int> codes;
  for (int i = 0; i < count; ++i) codes.push_back(i % 256);
  return codes;
}

TEST(IconCodec, DamagedStreamsStopWhereTheDamageIs) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::size_t bytesBeforeDamage;
  };
  auto with = [](std::vector<int> codes, std::initializer_list<int> more) {
    codes.insert(codes.end(), more);
    return codes;
  };
  const std::vector<Case> cases = {
      {"first data code is an entry", {300, 65, 0}, 0},
      {"template, then an entry as first data code", {511, 256, 65, 0}, 75},
      {"code beyond the next entry", {65, 66, 258, 0}, 2},
      {"template code later in the stream", {65, 511, 66, 0}, 1},
      // 257 literals: the reading of the 257th empties the dictionary.
      {"entry from before the reset", with(literals(257), {300, 65, 0}), 257},
      {"reset, then an entry of the old fill as prefix", with(literals(256), {300, 65, 0}),
       256 + 2},
      {"slot 255 named with a full dictionary", with(literals(256), {511, 0}), 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = test::packCodes(c.codes);
    for (auto decode : {&decompressInto, &referenceDecompress}) {
      Bytes out;
      const DecompressResult result = decode(packed, out, 1000);
      EXPECT_EQ(result.status, DecompressStatus::DamagedStream);
      EXPECT_EQ(result.size, c.bytesBeforeDamage);
      EXPECT_TRUE(
          std::all_of(out.begin() + result.size, out.end(), [](auto b) { return b == 0xCD; }));
    }
  }
}

TEST(IconCodec, OutputAreaIsNeverOverrun) {
  const Bytes icon = concat(kArray, test::noRepeatedPair(500));
  const Bytes packed = compress(icon);
  for (std::size_t capacity : {0u, 1u, 50u, 88u, 89u, 300u, 587u}) {
    SCOPED_TRACE(capacity);
    Bytes out;
    const DecompressResult result = decompressInto(packed, out, capacity);
    EXPECT_EQ(result.status, DecompressStatus::OutputFull);
    EXPECT_EQ(result.size, capacity);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), icon.begin()));
  }
  const Bytes runs(2000, 'r');
  Bytes out;
  const DecompressResult result = decompressInto(compress(runs), out, 1500);
  EXPECT_EQ(result.status, DecompressStatus::OutputFull);
  EXPECT_EQ(out, Bytes(1500, 'r'));
}

// The decoder takes its codes eight at a time, one at a time before the first eight (after a
// template code) and after the last; the end of the stream, a full output area and a damaged code
// can fall anywhere among them.
TEST(IconCodec, StopsWhereTheReferenceStopsAtEveryPlaceInTheStream) {
  std::mt19937 rng(17);
  for (const Bytes& prefix : {Bytes{}, kSingle, kArray}) {
    const Bytes icon = concat(prefix, test::makeInput(400, test::Shape::FewValues, rng));
    const Bytes packed = compress(icon);
    std::uniform_int_distribution<std::size_t> anyCapacity(0, icon.size());
    std::uniform_int_distribution<std::size_t> anyByte(0, packed.size() - 1);
    for (std::size_t cut = 0; cut < 24; ++cut) {
      Bytes stream(packed.begin(), packed.end() - static_cast<std::ptrdiff_t>(cut));
      if (cut % 2 == 1)
        stream[anyByte(rng) % stream.size()] ^= static_cast<std::uint8_t>(1 << cut % 8);
      for (std::size_t capacity : {icon.size() + 1, anyCapacity(rng)}) {
        const std::string what = std::to_string(prefix.size()) + "-byte template, " +
                                 std::to_string(cut) + " bytes cut, area " +
                                 std::to_string(capacity);
        Bytes out;
        Bytes expected;
        const DecompressResult result = decompressInto(stream, out, capacity);
        const DecompressResult reference = referenceDecompress(stream, expected, capacity);
        ASSERT_EQ(result.status, reference.status) << what;
        ASSERT_EQ(result.size, reference.size) << what;
        ASSERT_EQ(out, expected) << what;
      }
    }
  }
}

TEST(IconCodec, OutputAreasLargerThanTheLargestIcon) {
  std::mt19937 rng(23);
  const Bytes big = test::makeInput(3 * MaxIconSize, test::Shape::Runs, rng);
  const Bytes packed = compress(big);
  expectRoundTrip(big, packed, "three times the largest icon");
  Bytes out;
  const DecompressResult cut = decompressInto(packed, out, big.size() - 1000);
  EXPECT_EQ(cut.status, DecompressStatus::OutputFull);
  EXPECT_EQ(cut.size, big.size() - 1000);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), big.begin()));
}

TEST(IconCodec, ExpandIconTellsWhenTheEntryAndItsStreamDisagree) {
  const Bytes packed = compress(textBytes("hello"));
  EXPECT_EQ(expandIcon(packed, 5).bytes, textBytes("hello"));
  EXPECT_TRUE(expandIcon(packed, 5).ok());

  const ExpandedIcon longer = expandIcon(packed, 8);
  EXPECT_EQ(longer.status, DecompressStatus::ShortOutput);
  EXPECT_EQ(longer.bytes, concat(textBytes("hello"), Bytes(3, 0)));

  EXPECT_EQ(expandIcon(packed, 3).status, DecompressStatus::OutputFull);
  EXPECT_EQ(expandIcon(test::packCodes({400, 0}), 3).status, DecompressStatus::DamagedStream);
}

// Arbitrary bytes, and sound streams with a few bytes changed, must end, stay inside the output
// area and decode exactly as the step-by-step decoder does, whatever they say.
TEST(IconCodec, ArbitraryBytesDecodeLikeTheReference) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> length(0, 700);
  std::uniform_int_distribution<int> byte(0, 255);
  const Bytes sound = compress(test::makeInput(3000, test::Shape::FewValues, rng));
  int decodedToTheEnd = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes packed;
    if (round % 2 == 0) {
      packed.resize(static_cast<std::size_t>(length(rng)));
      for (auto& b : packed) b = static_cast<std::uint8_t>(byte(rng));
    } else {
      packed = sound;
      std::uniform_int_distribution<std::size_t> at(0, packed.size() - 1);
      for (int n = round % 3; n >= 0; --n)
        packed[at(rng)] ^= static_cast<std::uint8_t>(1 << (round % 8));
    }
    Bytes out;
    Bytes expected;
    const DecompressResult result = decompressInto(packed, out, 4000);
    const DecompressResult reference = referenceDecompress(packed, expected, 4000);
    ASSERT_EQ(result.status, reference.status) << "round " << round;
    ASSERT_EQ(result.size, reference.size) << "round " << round;
    ASSERT_EQ(out, expected) << "round " << round;
    if (result.ok()) ++decodedToTheEnd;
  }
  EXPECT_GT(decodedToTheEnd, 300);  // the comparison covered streams that decode to the end
}

}  // namespace
}  // namespace tessaly
