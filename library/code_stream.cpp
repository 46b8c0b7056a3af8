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

void CodeStream::addEntry(int prefixCode, std::uint8_t byte) {
  if (entryCount >= slotCount - 1) {
    entryCount = 0;
    indexedCount_ = 0;
    ++generation_;
    return;
  }
  prefixTable[entryCount] = prefixCode;
  suffixTable[entryCount] = byte;
  ++entryCount;
}

void CodeStream::indexEntry(int entry) const {
  const int prefixCode = prefixTable[entry];
  if (static_cast<std::uint32_t>(prefixCode) > MaxIndexedCode) return;
  const std::uint32_t key = pairKey(prefixCode, suffixTable[entry]);
  const std::uint64_t current = static_cast<std::uint64_t>(generation_) << 32;
  for (std::uint32_t slot = indexSlot(key);; slot = (slot + 1) & (IndexSize - 1)) {
    const std::uint64_t held = index_[slot];
    if ((held >> 32) != generation_) {
      index_[slot] = current | (static_cast<std::uint64_t>(entry) << 17) | key;
      return;
    }
    // The same pair stored twice keeps its first entry: findEntry answers the first match.
    if ((held & ~EntryBits) == (current | key)) return;
  }
}

}  // namespace tessaly
