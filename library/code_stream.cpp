#include "library/code_stream.h"

#include <algorithm>

namespace tessaly {

CodeStream::CodeStream(int /*requestedWidth*/)
    // Every request becomes 9: narrower codes cannot hold the dictionary's codes, and wider
    // ones would make a stream that no reader of the format can expand.
    : codeWidth(kStoredCodeWidth), slotCount(1 << (kStoredCodeWidth - 1)) {}

void CodeStream::startWriting(std::span<std::uint8_t> output) {
  nextByte = output.data();
  byteCount = 0;
}

void CodeStream::startReading(std::span<const std::uint8_t> input) {
  // readCode only ever reads through nextByte, so dropping const here writes nothing.
  nextByte = const_cast<std::uint8_t*>(input.data());
  byteCount = static_cast<std::int32_t>(input.size());
}

void CodeStream::finishReading(std::span<const std::uint8_t> input, std::size_t codesRead) {
  const std::size_t bits = codesRead * kStoredCodeWidth;
  const std::size_t taken = (bits + 7) / 8;
  const std::size_t kept = taken * 8 - bits;  // bits taken in but not yet returned, 0 to 7
  nextByte = const_cast<std::uint8_t*>(input.data()) + std::min(taken, input.size());
  byteCount = static_cast<std::int32_t>(static_cast<std::int64_t>(input.size()) -
                                        static_cast<std::int64_t>(taken));
  freeBitCount = static_cast<std::int32_t>(16 - kept);
  const unsigned last = taken > 0 && taken <= input.size() ? input[taken - 1] : 0;
  pendingBits = static_cast<std::uint16_t>((last & ((1u << kept) - 1)) << (16 - kept));
}

int CodeStream::findEntryByScan(int prefixCode, std::uint8_t byte) const {
  for (int i = 0; i < entryCount; ++i) {
    if (prefixTable[i] == prefixCode && suffixTable[i] == byte) return slotCount + i;
  }
  return slotCount + entryCount;
}

void CodeStream::startNewFill() {
  fillTag_ += 1u << kFillShift;
  // After 32767 fills the tag would wrap and old slots would look current again: start over
  // from a cleared index instead.
  if (fillTag_ == 0) {
    indexKeys_.fill(0);
    fillTag_ = 1u << kFillShift;
  }
}

}  // namespace tessaly
