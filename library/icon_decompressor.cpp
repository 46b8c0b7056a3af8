#include "library/icon_decompressor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "library/header_template.h"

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

// Copies as much of `length` bytes from `from` to output[written] as the output holds.
// Answers false when something had to be cut off.
inline bool copyFitting(std::span<std::uint8_t> output, std::size_t& written,
                        const std::uint8_t* from, std::size_t length) {
  std::uint8_t* to = output.data() + written;
  const std::size_t room = output.size() - written;
  const std::size_t taken = length <= room ? length : room;
  // Most strings are a few bytes long, where a plain loop beats a call to memcpy.
  if (taken <= 16) {
    for (std::size_t i = 0; i < taken; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, taken);
  }
  written += taken;
  return taken == length;
}

}  // namespace

DecompressResult decompressIcon(CodeStream& stream, std::span<const std::uint8_t> packed,
                                std::span<std::uint8_t> output) {
  constexpr int SlotCount = CodeStream::SlotCount;
  stream.startReading(packed);
  std::size_t written = 0;

  int code = stream.readCode();
  if (const HeaderTemplate* prefix = templateForCode(code)) {
    if (!copyFitting(output, written, prefix->bytes.data(), prefix->bytes.size())) {
      return {written, DecompressStatus::OutputFull};
    }
    code = stream.readCode();
  }
  if (code >= SlotCount) return {written, DecompressStatus::DamagedStream};
  if (written == output.size()) return {written, DecompressStatus::OutputFull};
  output[written++] = static_cast<std::uint8_t>(code);

  // Every entry's string is already in the output: the previous string followed by the first
  // byte of the one after it. So an entry is expanded by copying it from where it was first
  // written, instead of walking its prefix chain backwards.
  std::array<std::uint32_t, SlotCount> entryStart;
  std::array<std::uint16_t, SlotCount> entryLength;

  int previous = code;
  std::size_t previousStart = written - 1;
  std::size_t previousLength = 1;

  while (stream.byteCount > 0) {
    code = stream.readCode();
    const int entryCount = stream.entryCount;
    const int nextCode = SlotCount + entryCount;
    const bool stores = entryCount < SlotCount - 1;
    // The compressor never writes a code beyond the entry it has just stored, never one for
    // slot 255, and every entry it stores extends a literal or an older entry of the same fill.
    // Anything else would lead the expansion through slots that hold no valid entry.
    if (code > nextCode || (code == nextCode && !stores) || (stores && previous >= nextCode)) {
      return {written, DecompressStatus::DamagedStream};
    }

    const std::size_t start = written;
    std::size_t length;
    int carried = code;
    if (code == nextCode) {
      // The entry the compressor has just made and this side has not stored yet: the previous
      // string followed by its own first byte.
      length = previousLength + 1;
      const std::uint8_t first = output[previousStart];
      if (!copyFitting(output, written, output.data() + previousStart, previousLength) ||
          !copyFitting(output, written, &first, 1)) {
        return {written, DecompressStatus::OutputFull};
      }
      carried = stream.findEntry(previous, first);
    } else if (code < SlotCount) {
      length = 1;
      if (written == output.size()) return {written, DecompressStatus::OutputFull};
      output[written++] = static_cast<std::uint8_t>(code);
    } else {
      const int entry = code - SlotCount;
      length = entryLength[entry];
      if (!copyFitting(output, written, output.data() + entryStart[entry], length)) {
        return {written, DecompressStatus::OutputFull};
      }
    }

    // The entry the compressor stored one code earlier, or the reset at the same step.
    stream.addEntry(previous, output[start]);
    if (stream.entryCount > entryCount) {
      entryStart[entryCount] = static_cast<std::uint32_t>(previousStart);
      entryLength[entryCount] = static_cast<std::uint16_t>(previousLength + 1);
    }
    previous = carried;
    previousStart = start;
    previousLength = length;
  }
  return {written, DecompressStatus::Ok};
}

ExpandedIcon expandIcon(std::span<const std::uint8_t> packed, std::size_t iconSize,
                        int requestedWidth) {
  ExpandedIcon icon;
  icon.bytes.assign(expansionAreaSize(iconSize), 0);
  CodeStream stream(requestedWidth);
  const DecompressResult result = decompressIcon(stream, packed, icon.bytes);
  icon.status = result.status;
  if (icon.ok() && result.size < iconSize) icon.status = DecompressStatus::ShortOutput;
  icon.bytes.resize(iconSize);
  return icon;
}

}  // namespace tessaly
