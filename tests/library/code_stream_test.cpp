#include "library/code_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec_test_support.h"

namespace tessaly {
namespace {

using test::Bytes;

TEST(CodeStream, AnyRequestedWidthGivesNineBitCodes) {
  for (int requested : {-3, 0, 1, 8, 9, 10, 12, 16, 31}) {
    CodeStream stream(requested);
    EXPECT_EQ(stream.codeWidth, 9) << requested;
    EXPECT_EQ(stream.slotCount, 256) << requested;
    EXPECT_EQ(stream.entryCount, 0);
    EXPECT_EQ(stream.freeBitCount, 16);
    EXPECT_EQ(stream.pendingBits, 0);
  }
}

TEST(CodeStream, WritesCodesMostSignificantBitFirstAndDropsAnIncompleteByte) {
  Bytes out(4, 0xAA);
  CodeStream stream;
  stream.startWriting(out);
  stream.writeCode(511);
  stream.writeCode(0);
  EXPECT_EQ(stream.byteCount, 2);
  EXPECT_EQ(out, (Bytes{0xFF, 0x80, 0xAA, 0xAA}));  // the flush code's last two bits stay behind
}

TEST(CodeStream, EightCodesFillExactlyNineBytes) {
  const std::vector<int> codes = {0x1A5, 0x05A, 0x1FF, 0x000, 0x123, 0x0F0, 0x10F, 0x0AA};
  Bytes out(16, 0xEE);
  CodeStream stream;
  stream.startWriting(out);
  for (int code : codes) stream.writeCode(code);
  EXPECT_EQ(stream.byteCount, 9);
  EXPECT_EQ(stream.freeBitCount, 16);
  EXPECT_EQ(stream.pendingBits, 0);
  EXPECT_EQ(out[9], 0xEE);

  // The same 72 bits, laid out by hand.
  std::vector<bool> bits;
  for (int code : codes) {
    for (int b = 8; b >= 0; --b) bits.push_back((code >> b) & 1);
  }
  for (std::size_t k = 0; k < 9; ++k) {
    int expected = 0;
    for (int b = 0; b < 8; ++b) expected = (expected << 1) | bits[8 * k + b];
    EXPECT_EQ(out[k], expected) << "byte " << k;
  }
}

TEST(CodeStream, ReadsWhatWasWrittenAndCountsBytesTakenAhead) {
  const Bytes packed = {0xFF, 0x80};
  CodeStream stream;
  stream.startReading(packed);
  EXPECT_EQ(stream.readCode(), 511);
  EXPECT_EQ(stream.byteCount, 0);
  // Past the end zero bytes come in, and the count goes on below zero.
  EXPECT_EQ(stream.readCode(), 0);
  EXPECT_EQ(stream.byteCount, -1);
  EXPECT_EQ(stream.readCode(), 0);
  EXPECT_EQ(stream.byteCount, -2);
}

TEST(CodeStream, ReadCodeInvertsWriteCode) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> code(0, 511);
  std::vector<int> codes(1000);
  for (int& c : codes) c = code(rng);
  codes.push_back(0);  // flush
  const Bytes packed = test::packCodes(codes);

  CodeStream stream;
  stream.startReading(packed);
  for (std::size_t i = 0; i + 1 < codes.size(); ++i) ASSERT_EQ(stream.readCode(), codes[i]) << i;
}

// The decoder reads codes by position; that must take the same codes, stop after the same count
// and leave the same reading state as calls of readCode, at every length and every code.
TEST(CodeStream, ReadingByPositionMatchesReadCode) {
  std::mt19937 rng(5);
  for (std::size_t size = 0; size <= 40; ++size) {
    Bytes input(size);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng());
    CodeStream stepwise;
    stepwise.startReading(input);
    std::size_t reads = 0;
    // A few codes past the end, where zero bytes come in.
    while (stepwise.byteCount > -3) {
      ASSERT_EQ(CodeStream::codeAt(input, reads), stepwise.readCode()) << size << "/" << reads;
      ++reads;
      CodeStream positioned;
      positioned.startReading(input);
      positioned.finishReading(input, reads);
      ASSERT_EQ(positioned.byteCount, stepwise.byteCount) << size << "/" << reads;
      ASSERT_EQ(positioned.nextByte, stepwise.nextByte) << size << "/" << reads;
      ASSERT_EQ(positioned.freeBitCount, stepwise.freeBitCount) << size << "/" << reads;
      ASSERT_EQ(positioned.pendingBits, stepwise.pendingBits) << size << "/" << reads;
    }
    CodeStream counting;
    counting.startReading(input);
    std::size_t untilEnd = 0;
    while (counting.byteCount > 0) {
      counting.readCode();
      ++untilEnd;
    }
    EXPECT_EQ(CodeStream::codesUntilEnd(size), untilEnd) << size;
  }
}

TEST(CodeStream, FindEntryAnswersTheNextCodeWhenThePairIsMissing) {
  CodeStream stream;
  EXPECT_EQ(stream.findEntry(65, 66), 256);
  for (int i = 0; i < 10; ++i) stream.addEntry(i, static_cast<std::uint8_t>(i));
  EXPECT_EQ(stream.findEntry(65, 66), 266);
  EXPECT_EQ(stream.findEntry(3, 3), 259);
  EXPECT_EQ(stream.findEntry(3, 4), 266);
}

TEST(CodeStream, TheTwoHundredFiftySixthAddEmptiesTheDictionary) {
  CodeStream stream;
  for (int i = 0; i < 255; ++i) stream.addEntry(i, 'x');
  EXPECT_EQ(stream.entryCount, 255);
  EXPECT_EQ(stream.findEntry(254, 'x'), 510);

  stream.addEntry(300, 'y');  // stores nothing
  EXPECT_EQ(stream.entryCount, 0);
  EXPECT_EQ(stream.findEntry(0, 'x'), 256);  // entries of the old fill are not searched
  EXPECT_EQ(stream.findEntry(300, 'y'), 256);

  stream.addEntry(7, 'z');
  EXPECT_EQ(stream.entryCount, 1);
  EXPECT_EQ(stream.prefixTable[0], 7);
  EXPECT_EQ(stream.suffixTable[0], 'z');
  EXPECT_EQ(stream.findEntry(7, 'z'), 256);
  EXPECT_EQ(stream.findEntry(1, 'x'), 257);
}

// The index behind findEntry must answer exactly what the scan answers, also for dictionaries
// the compressor never builds (the same pair stored twice, prefixes that are no code) and
// across many resets.
TEST(CodeStream, FindEntryAgreesWithTheLinearScan) {
  std::mt19937 rng(11);
  const std::vector<int> oddPrefixes = {-1, 512, 600, 1 << 20, 5, 300};
  for (int alphabet : {2, 5, 40, 512, 0}) {
    auto prefix = [&] {
      if (alphabet == 0) return oddPrefixes[rng() % oddPrefixes.size()];
      return static_cast<int>(rng() % static_cast<unsigned>(alphabet));
    };
    auto byte = [&] {
      return static_cast<std::uint8_t>(
          rng() % static_cast<unsigned>(alphabet == 0 ? 3 : std::min(alphabet, 256)));
    };
    CodeStream stream;
    for (int step = 0; step < 5000; ++step) {
      const int p = prefix();
      const std::uint8_t b = byte();
      ASSERT_EQ(stream.findEntry(p, b), stream.findEntryByScan(p, b))
          << "alphabet " << alphabet << " step " << step;
      stream.addEntry(prefix(), byte());
    }
  }
}

// The index tells fills apart by a counter that wraps after 32767 fills.
TEST(CodeStream, FindEntryStaysRightOverThousandsOfFills) {
  CodeStream stream;
  for (int fill = 0; fill < 33000; ++fill) {
    const int shift = fill % 7;  // each fill stores different pairs from the one before
    for (int i = 0; i < 255; ++i) stream.addEntry(i + shift, static_cast<std::uint8_t>(i));
    if (fill % 1000 == 0 || (fill >= 32760 && fill <= 32775)) {
      for (int probe : {0, 3, 100, 254}) {
        ASSERT_EQ(stream.findEntry(probe, static_cast<std::uint8_t>(probe - shift)),
                  stream.findEntryByScan(probe, static_cast<std::uint8_t>(probe - shift)))
            << "fill " << fill;
        ASSERT_EQ(stream.findEntry(probe + 1, 7), stream.findEntryByScan(probe + 1, 7))
            << "fill " << fill;
      }
    }
    stream.addEntry(0, 0);  // empties the dictionary
    ASSERT_EQ(stream.findEntry(shift, 0), 256) << "fill " << fill;
  }
}

}  // namespace
}  // namespace tessaly
