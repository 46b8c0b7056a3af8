#include "library/icon_decompressor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include "library/header_template.h"
#include "library/library_format.h"

namespace tessaly {

const char* describe(DecompressStatus status) {
  switch (status) {
    case DecompressStatus::Ok: return "ok";
    case DecompressStatus::DamagedStream: return "packed data is damaged";
    case DecompressStatus::OutputFull: return "packed data expands beyond the icon's size";
    case DecompressStatus::ShortOutput: return "packed data expands to less than the icon's size";
  }
  return "unknown status";
}

namespace {

constexpr int kSlotCount = CodeStream::kSlotCount;
constexpr int kCodeCount = 2 * kSlotCount;
constexpr int kLastStoredEntry = kSlotCount - 2;  // slot 255 is never filled

// Strings are copied in blocks of this many bytes, which may run past a string's end into room the
// expansion area keeps for it. One block covers most strings, with no branch on their length.
constexpr std::size_t kBlock = 16;

// The expansion area: the 256 one-byte strings of the literals, room for a block read from the
// last of them, the output, and room for a block written at its end. A literal and a dictionary
// entry are then alike, a place and a length in the area.
constexpr std::size_t kOutputAt = kSlotCount + kBlock;
constexpr std::size_t areaSize(std::size_t capacity) { return kOutputAt + capacity + kBlock; }

constexpr auto kLiteralBytes = [] {
  std::array<std::uint8_t, kSlotCount> bytes{};
  for (std::size_t c = 0; c < bytes.size(); ++c) bytes[c] = static_cast<std::uint8_t>(c);
  return bytes;
}();

// A string of the expansion area: where it starts, how long it is.
template <typename Offset>
struct Piece {
  Offset at;
  Offset length;
};

template <typename Offset>
constexpr auto kLiteralPieces = [] {
  std::array<Piece<Offset>, kSlotCount> pieces{};
  for (std::size_t c = 0; c < pieces.size(); ++c) pieces[c] = {static_cast<Offset>(c), 1};
  return pieces;
}();

// Copies `length` bytes (at least 1) in whole blocks. The source lies wholly before the target,
// as every string copied from earlier output does; each block is read before it is written, so
// bytes read past the source's end never matter.
inline void copyBlocks(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
  std::uint8_t block[kBlock];
  std::memcpy(block, from, kBlock);
  std::memcpy(to, block, kBlock);
  for (std::size_t done = kBlock; done < length; done += kBlock) {
    std::memcpy(block, from + done, kBlock);
    std::memcpy(to + done, block, kBlock);
  }
}

// What one run leaves: the result, how many codes it read, how many entries are in use.
struct Run {
  DecompressResult result;
  std::size_t codesRead = 0;
  int entryCount = 0;
};

// Expands `packed` into area[kOutputAt...], at most `capacity` bytes; `Offset` holds any place in
// the area.
//
// The decoder keeps the compressor's dictionary as places in its own output: an entry's string is
// the string of one code followed by the first byte of the next one, and both already lie there
// side by side. The entry that the compressor made last, which this side completes only once it
// knows that first byte, is the same place and one byte longer; it is in the table before the next
// code is read, since that code may name it. Its last byte then lies where the code's own string
// goes, and is the first byte of the previous string: the byte after each string is set to the
// string's first byte, where the next string overwrites it unless it needs it.
template <typename Offset>
Run expandInto(std::span<const std::uint8_t> packed, std::uint8_t* area, Offset capacity) {
  std::uint8_t* const out = area + kOutputAt;
  std::uint8_t* const outEnd = out + capacity;
  std::uint8_t* to = out;  // where the next string goes
  int nextCode = kSlotCount;
  std::size_t codesRead = 0;
  auto stop = [&](DecompressStatus status) {
    return Run{{static_cast<std::size_t>(to - out), status}, codesRead, nextCode - kSlotCount};
  };

  int code = CodeStream::codeAt(packed, codesRead++);
  if (const HeaderTemplate* prefix = templateForCode(code)) {
    const std::size_t length = std::min<std::size_t>(prefix->bytes.size(), capacity);
    std::memcpy(out, prefix->bytes.data(), length);
    to += length;
    if (length < prefix->bytes.size()) return stop(DecompressStatus::OutputFull);
    code = CodeStream::codeAt(packed, codesRead++);
  }
  if (code >= kSlotCount) return stop(DecompressStatus::DamagedStream);
  if (to == outEnd) return stop(DecompressStatus::OutputFull);
  to[0] = static_cast<std::uint8_t>(code);
  to[1] = static_cast<std::uint8_t>(code);

  std::memcpy(area, kLiteralBytes.data(), kLiteralBytes.size());
  std::array<Piece<Offset>, kCodeCount> pieces;
  std::copy(kLiteralPieces<Offset>.begin(), kLiteralPieces<Offset>.end(), pieces.begin());
  pieces[kSlotCount] = {static_cast<Offset>(to - area), 2};
  ++to;
  // The compressor never writes a code beyond the entry it has just made, none for slot 255, and
  // right after emptying its dictionary it makes its first entry from a literal. Any other code
  // would lead the expansion through slots that hold no string.
  int highest = nextCode;

  // One code's string; false when the expansion stops at the code.
  DecompressStatus status = DecompressStatus::Ok;
  auto expand = [&](int code) {
    if (code > highest) {
      ++codesRead;
      status = DecompressStatus::DamagedStream;
      return false;
    }
    const Piece<Offset> piece = pieces[static_cast<std::size_t>(code)];
    const std::uint8_t* const from = area + piece.at;
    if (piece.length > static_cast<std::size_t>(outEnd - to)) {
      // Only what fits: bytes that lie before the target, also for the newest entry.
      for (const std::uint8_t* source = from; to < outEnd;) *to++ = *source++;
      ++codesRead;
      status = DecompressStatus::OutputFull;
      return false;
    }
    const std::uint8_t first = from[0];
    copyBlocks(to, from, piece.length);
    const auto at = static_cast<Offset>(to - area);
    to += piece.length;
    *to = first;

    // The entry the compressor made one code earlier is now complete, or the dictionary is
    // emptied at the same step as the compressor's.
    if (nextCode < kSlotCount + kLastStoredEntry) {
      highest = ++nextCode;
    } else if (nextCode == kSlotCount + kLastStoredEntry) {
      ++nextCode;
      highest = kCodeCount - 2;
    } else {
      nextCode = kSlotCount;
      highest = code < kSlotCount ? nextCode : -1;
    }
    pieces[static_cast<std::size_t>(nextCode)] = {at, static_cast<Offset>(piece.length + 1)};
    ++codesRead;
    return true;
  };

  // Eight codes take nine bytes. Codes are read a group of eight at a time while whole groups
  // remain, one at a time before the first group (after a template code) and after the last.
  const std::size_t end = std::max(codesRead, CodeStream::codesUntilEnd(packed.size()));
  while (codesRead < end && codesRead % 8 != 0) {
    if (!expand(CodeStream::codeAt(packed, codesRead))) return stop(status);
  }
  constexpr std::size_t kGroupBytes = CodeStream::kStoredCodeWidth;
  // Counted in bytes, not pointers: an empty stream may have no data pointer at all.
  for (std::size_t at = codesRead / 8 * kGroupBytes; at + kGroupBytes <= packed.size();
       at += kGroupBytes) {
    const std::uint8_t* const group = packed.data() + at;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) bits = (bits << 8) | group[i];
    constexpr std::uint64_t kMask = kCodeCount - 1;
    if (!expand(static_cast<int>(bits >> 55)) || !expand(static_cast<int>((bits >> 46) & kMask)) ||
        !expand(static_cast<int>((bits >> 37) & kMask)) ||
        !expand(static_cast<int>((bits >> 28) & kMask)) ||
        !expand(static_cast<int>((bits >> 19) & kMask)) ||
        !expand(static_cast<int>((bits >> 10) & kMask)) ||
        !expand(static_cast<int>((bits >> 1) & kMask)) ||
        !expand(static_cast<int>(((bits << 8) | group[8]) & kMask))) {
      return stop(status);
    }
  }
  while (codesRead < end) {
    if (!expand(CodeStream::codeAt(packed, codesRead))) return stop(status);
  }
  return stop(status);
}

// Expands into an area of its own with room to spare, then hands over the first bytes of what came
// out, as many as `output` holds.
template <typename Offset>
Run expandThroughArea(std::span<const std::uint8_t> packed, std::span<std::uint8_t> output,
                      std::size_t capacity) {
  Run run;
  if (areaSize(capacity) <= areaSize(MaxIconSize + 1)) {
    std::array<std::uint8_t, areaSize(MaxIconSize + 1)> area;
    run = expandInto<Offset>(packed, area.data(), static_cast<Offset>(capacity));
    std::copy_n(area.data() + kOutputAt, std::min(run.result.size, output.size()), output.data());
  } else {
    const auto area = std::make_unique_for_overwrite<std::uint8_t[]>(areaSize(capacity));
    run = expandInto<Offset>(packed, area.get(), static_cast<Offset>(capacity));
    std::copy_n(area.get() + kOutputAt, std::min(run.result.size, output.size()), output.data());
  }
  return run;
}

// Expands into an output area of `capacity` bytes, of which `output` gets the first.
Run expandPacked(std::span<const std::uint8_t> packed, std::span<std::uint8_t> output,
                 std::size_t capacity) {
  // No stream expands to more than 256 bytes a code; a larger output area needs no more room.
  const std::size_t most =
      IconArrayTemplate.bytes.size() +
      static_cast<std::size_t>(kSlotCount) * (packed.size() * 8 / CodeStream::kStoredCodeWidth + 2);
  capacity = std::min(capacity, most);
  // Places in the area fit 32 bits unless the stream is hundreds of megabytes long.
  return areaSize(capacity) <= std::numeric_limits<std::uint32_t>::max()
             ? expandThroughArea<std::uint32_t>(packed, output, capacity)
             : expandThroughArea<std::size_t>(packed, output, capacity);
}

}  // namespace

DecompressResult decompressIcon(CodeStream& stream, std::span<const std::uint8_t> packed,
                                std::span<std::uint8_t> output) {
  stream.startReading(packed);
  const Run run = expandPacked(packed, output, output.size());
  stream.finishReading(packed, run.codesRead);
  stream.entryCount = run.entryCount;
  return run.result;
}

DecompressStatus expandIconInto(std::span<const std::uint8_t> packed,
                                std::span<std::uint8_t> icon) {
  // Room for the one byte the stream may give beyond the icon, which is not handed over.
  const DecompressResult result = expandPacked(packed, icon, expansionAreaSize(icon.size())).result;
  if (result.size < icon.size())
    std::fill(icon.begin() + static_cast<std::ptrdiff_t>(result.size), icon.end(), 0);
  if (result.ok() && result.size < icon.size()) return DecompressStatus::ShortOutput;
  return result.status;
}

ExpandedIcon expandIcon(std::span<const std::uint8_t> packed, std::size_t iconSize,
                        int /*requestedWidth*/) {
  // Every requested width reads 9-bit codes, and nothing here needs a stream's state afterwards.
  ExpandedIcon icon;
  icon.bytes.resize(iconSize);
  icon.status = expandIconInto(packed, icon.bytes);
  return icon;
}

}  // namespace tessaly
