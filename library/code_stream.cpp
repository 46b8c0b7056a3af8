#include "library/code_stream.h"

namespace tessaly {

CodeStream::CodeStream(int /*requestedWidth*/)
    // Every request becomes 9: narrower codes cannot hold the dictionary's codes, and wider
    // ones would make a stream that no reader of the format can expand.
    : codeWidth(StoredCodeWidth), slotCount(1 << (StoredCodeWidth - 1)) {}

void CodeStream::startWriting(std::span<std::uint8_t> output) {
  nextByte = output.data();
  byteCount = 0;
}

void CodeStream::startReading(std::span<const std::uint8_t> input) {
  // readCode only ever reads through nextByte, so dropping const here writes nothing.
  nextByte = const_cast<std::uint8_t*>(input.data());
  byteCount = static_cast<std::int32_t>(input.size());
}

int CodeStream::findEntryByScan(int prefixCode, std::uint8_t byte) const {
  for (int i = 0; i < entryCount; ++i) {
    if (prefixTable[i] == prefixCode && suffixTable[i] == byte) return slotCount + i;
  }
  return slotCount + entryCount;
}

void CodeStream::startNewFill() {
  fillTag_ += 1u << FillShift;
  // After 32767 fills the tag would wrap and old slots would look current again: start over
  // from a cleared index instead.
  if (fillTag_ == 0) {
    indexKeys_.fill(0);
    fillTag_ = 1u << FillShift;
  }
}

}  // namespace tessaly
