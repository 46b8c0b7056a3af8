#pragma once
// The working state of one compression or one decompression of one icon: a packer and
// unpacker of 9-bit codes and the codec's dictionary.
//
// Bit layout: codes are concatenated most significant bit first into one bit string; byte k
// of the stream holds bits 8k..8k+7, bit 8k in the byte's top bit. Only whole bytes are ever
// written, so the bits of a last incomplete byte are dropped (the compressor ends every stream
// with a code 0 that pushes the last real code out). The stream has no header, no length and no
// end marker; its byte length is stored by the caller.
//
// Codes: 0..255 are literal bytes; 256..510 name dictionary entries 0..254. As the first code
// of a stream, 511 and 510 stand for the two header templates (header_template.h).
//
// Dictionary: entry i is the string of its prefix code followed by one suffix byte. Entries
// fill from index 0; at most 255 are in use (slot 255 is never filled). The 256th addEntry of a
// fill stores nothing and empties the dictionary instead; the compressor calls addEntry once per
// code it writes, and the decompressor takes the same steps one code later (keeping its entries
// as places in its output rather than in these tables), so both empty the dictionary at the same
// step without any code saying so.
//
// One CodeStream serves exactly one run: entryCount, freeBitCount and pendingBits start from
// the values the constructor gives them, and a second run would continue the first one's
// state. Make a fresh stream for every icon.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessaly {

class CodeStream {
 public:
  // The only code width of the stored format.
  static constexpr int kStoredCodeWidth = 9;
  static constexpr int kSlotCount = 1 << (kStoredCodeWidth - 1);

  // A requested width below 9 is raised to 9, and one above 9 is lowered to 9: no reader could
  // expand a stream of wider codes, so none is ever produced.
  explicit CodeStream(int requestedWidth = kStoredCodeWidth);

  CodeStream(const CodeStream&) = delete;
  CodeStream& operator=(const CodeStream&) = delete;

  // Start of a run: where writeByte stores (compression) and where readCode takes its bytes
  // (decompression). startWriting sets byteCount to 0; startReading sets it to the input size.
  // The caller keeps the buffer alive for the run; the stream never owns it.
  void startWriting(std::span<std::uint8_t> output);
  void startReading(std::span<const std::uint8_t> input);

  // Appends one code. The caller guarantees room: at most one byte per 8 bits written.
  void writeCode(int code) {
    freeBitCount -= codeWidth;
    pendingBits = static_cast<std::uint16_t>(pendingBits | (code << freeBitCount));
    if (freeBitCount > 8) return;
    writeByte(static_cast<std::uint8_t>(pendingBits >> 8));
    if (freeBitCount > 8) {
      pendingBits = static_cast<std::uint16_t>(pendingBits << 8);
      return;
    }
    writeByte(static_cast<std::uint8_t>(pendingBits));
    pendingBits = static_cast<std::uint16_t>(code << freeBitCount);
  }

  // Takes the next code. Past the end of the input it takes zero bytes instead of reading, and
  // byteCount keeps counting down below 0; the decompressor's loop relies on that count.
  int readCode() {
    while (freeBitCount >= 8) {
      std::uint8_t byte = 0;
      if (byteCount > 0) byte = *nextByte++;
      freeBitCount -= 8;
      --byteCount;
      pendingBits = static_cast<std::uint16_t>(pendingBits | (byte << freeBitCount));
    }
    const int code = pendingBits >> (16 - codeWidth);
    pendingBits = static_cast<std::uint16_t>(pendingBits << codeWidth);
    freeBitCount += codeWidth;
    return code;
  }

  // Reading by position, for a decoder that takes its codes straight from the input instead of
  // through the window: code number `index` of `input` (its bits 9 * index to 9 * index + 8), bytes
  // past the end read as zero. The same code as the (index + 1)th readCode of a run over `input`.
  static int codeAt(std::span<const std::uint8_t> input, std::size_t index) {
    const std::size_t bit = index * kStoredCodeWidth;
    const std::size_t at = bit >> 3;
    unsigned window = 0;
    if (at + 1 < input.size()) {
      window = (static_cast<unsigned>(input[at]) << 8) | input[at + 1];
    } else if (at < input.size()) {
      window = static_cast<unsigned>(input[at]) << 8;
    }
    return static_cast<int>((window >> (16 - kStoredCodeWidth - (bit & 7))) & (2 * kSlotCount - 1));
  }

  // How many calls of readCode over `size` input bytes it takes until byteCount is no longer above
  // 0: each call takes bytes into the window only until it holds a whole code.
  static std::size_t codesUntilEnd(std::size_t size) {
    return size == 0 ? 0 : 8 * (size - 1) / kStoredCodeWidth + 1;
  }

  // Leaves the reading state (nextByte, byteCount, freeBitCount, pendingBits) as `codesRead` calls
  // of readCode after startReading(input) leave it.
  void finishReading(std::span<const std::uint8_t> input, std::size_t codesRead);

  void writeByte(std::uint8_t byte) {
    *nextByte++ = byte;
    freeBitCount += 8;
    ++byteCount;
  }

  // The code of the first entry i (lowest index) holding the pair, 256 + i; or 256 + entryCount
  // when no entry in use holds it: the code the pair would get if it were stored next.
  // Answers exactly what findEntryByScan answers, through an index that addEntry keeps.
  int findEntry(int prefixCode, std::uint8_t byte) const {
    if (static_cast<std::uint32_t>(prefixCode) > kMaxIndexedCode) {
      return findEntryByScan(prefixCode, byte);
    }
    const std::uint32_t key = pairKey(prefixCode, byte);
    const std::uint32_t wanted = fillTag_ | key;
    for (std::uint32_t slot = indexSlot(key);; slot = (slot + 1) & (kIndexSize - 1)) {
      const std::uint32_t held = indexKeys_[slot];
      if (held == wanted) return slotCount + indexEntries_[slot];
      if (held < fillTag_) return slotCount + entryCount;
    }
  }

  // The reference answer of findEntry: a straight scan of entries 0..entryCount-1.
  int findEntryByScan(int prefixCode, std::uint8_t byte) const;

  // Stores the pair as entry entryCount, or, when 255 entries are in use, empties the
  // dictionary and stores nothing.
  void addEntry(int prefixCode, std::uint8_t byte) {
    if (entryCount >= slotCount - 1) {
      entryCount = 0;
      startNewFill();
      return;
    }
    prefixTable[entryCount] = prefixCode;
    suffixTable[entryCount] = byte;
    indexEntry(entryCount);
    ++entryCount;
  }

  // The stream's state, open to the compressor, the decompressor and their tests.
  std::int32_t codeWidth;
  std::array<std::int32_t, kSlotCount> prefixTable{};  // entry i: the code that it extends
  std::array<std::uint8_t, kSlotCount> suffixTable{};  // entry i: the byte that it appends
  // Compression: bytes written so far. Decompression: input bytes not yet taken into the
  // window; it counts down, below 0 once zero bytes are taken past the end.
  std::int32_t byteCount = 0;
  std::int32_t entryCount = 0;     // entries in use; the index of the next entry stored
  std::int32_t freeBitCount = 16;  // empty bit positions at the low end of pendingBits
  std::int32_t slotCount;          // 2 to the power (codeWidth - 1): 256
  // Next byte to write or to read. Reading never writes through it.
  std::uint8_t* nextByte = nullptr;
  std::uint16_t pendingBits = 0;  // the bit window; its used bits are the high ones

 private:
  // Open addressing over the entries of the current fill. A slot holds the pair (bits 0..16)
  // tagged with the number of its fill (bits 17 and up); every slot of an older fill compares
  // below the current tag and counts as empty, so emptying the dictionary is one addition.
  // At most 255 of 1024 slots are in use, which keeps probes short. Pairs whose prefix is no
  // code at all never occur in a stream; they are left to the scan.
  static constexpr std::uint32_t kIndexSize = 1024;
  static constexpr std::uint32_t kMaxIndexedCode = 511;
  static constexpr int kFillShift = 17;

  static std::uint32_t pairKey(int prefixCode, std::uint8_t byte) {
    return (static_cast<std::uint32_t>(prefixCode) << 8) | byte;
  }
  static std::uint32_t indexSlot(std::uint32_t key) { return (key * 0x9E3779B1u) >> 22; }

  void indexEntry(int entry) {
    const int prefixCode = prefixTable[entry];
    if (static_cast<std::uint32_t>(prefixCode) > kMaxIndexedCode) return;
    const std::uint32_t key = pairKey(prefixCode, suffixTable[entry]);
    const std::uint32_t wanted = fillTag_ | key;
    for (std::uint32_t slot = indexSlot(key);; slot = (slot + 1) & (kIndexSize - 1)) {
      const std::uint32_t held = indexKeys_[slot];
      if (held < fillTag_) {
        indexKeys_[slot] = wanted;
        indexEntries_[slot] = static_cast<std::uint8_t>(entry);
        return;
      }
      // The same pair stored twice keeps its first entry: findEntry answers the first match.
      if (held == wanted) return;
    }
  }
  void startNewFill();

  std::array<std::uint32_t, kIndexSize> indexKeys_{};
  std::array<std::uint8_t, kIndexSize> indexEntries_{};
  std::uint32_t fillTag_ = 1u << kFillShift;
};

}  // namespace tessaly
