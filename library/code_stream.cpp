#include "library/code_stream.h"

#include <algorithm>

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

void CodeStream::addEntry(int prefixCode, std::uint8_t byte) {
  if (entryCount >= slotCount - 1) {
    entryCount = 0;
    index_.fill(0);
    return;
  }
  prefixTable[entryCount] = prefixCode;
  suffixTable[entryCount] = byte;
  // A pair already indexed keeps its earlier entry: findEntry answers the first match.
  const std::uint32_t key = pairKey(prefixCode, byte);
  for (std::uint32_t slot = indexSlot(key);; slot = (slot + 1) & (IndexSize - 1)) {
    const int stored = index_[slot];
    if (stored == 0) {
      index_[slot] = static_cast<std::uint8_t>(entryCount + 1);
      break;
    }
    if (prefixTable[stored - 1] == prefixCode && suffixTable[stored - 1] == byte) break;
  }
  ++entryCount;
}

}  // namespace tessaly
