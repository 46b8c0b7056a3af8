#pragma once
// Expands the packed form of one icon (icon_compressor.h) back into the icon file's bytes.
//
// The decoder rebuilds the compressor's dictionary from the codes it reads, one entry behind
// the compressor: the one case where a code names an entry not stored yet is the string of the
// previous code followed by its own first byte. A first code of 511 or 510 puts back the
// matching header template.
//
// End of the stream: the stream has no end marker, and decoding stops as soon as the last
// input byte has been taken into the bit window. The reader takes up to two bytes ahead, so the
// compressor's flush code 0 is sometimes decoded as well and one extra byte 0 follows the icon:
// exactly when the number of codes written before the flush (a template code included) leaves
// a remainder of 0 or 7 divided by 8. The icon's true length is the entry's iconSize; the
// output area needs iconSize + 1 bytes for that extra byte.
//
// Damaged streams: a stream the compressor cannot have written (a first data code of 256 or
// more, a code beyond the next entry, a code naming an entry from before the last reset) stops
// the decoding at that code with DamagedStream; what was written before it stays. A stream that
// wants more room than the output area stops with OutputFull. Nothing is ever written outside
// the output area, and decoding always ends. Well-formed streams expand exactly as ever.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "library/code_stream.h"

namespace tessaly {

enum class DecompressStatus : std::uint8_t {
  Ok,
  DamagedStream,  // a code the compressor cannot have written; decoding stopped there
  OutputFull,     // the stream expands to more bytes than the output area holds
  ShortOutput,    // (expandIcon only) fewer bytes than the entry's iconSize came out
};

// Short English text of a status, for tools that report it.
const char* describe(DecompressStatus status);

struct DecompressResult {
  std::size_t size = 0;  // bytes written to the output area, the extra byte 0 included
  DecompressStatus status = DecompressStatus::Ok;

  bool ok() const { return status == DecompressStatus::Ok; }
};

// The output area that an icon of iconSize bytes needs.
constexpr std::size_t expansionAreaSize(std::size_t iconSize) { return iconSize + 1; }

// Expands `packed` through a fresh `stream` into `output` (iconSize + 1 bytes for a library
// entry). The size is what was written, which is iconSize or iconSize + 1 for a sound entry.
// Afterwards the stream's reading state and entryCount are what reading the codes one by one
// through readCode and addEntry would have left; its tables are not used.
DecompressResult decompressIcon(CodeStream& stream, std::span<const std::uint8_t> packed,
                                std::span<std::uint8_t> output);

struct ExpandedIcon {
  std::vector<std::uint8_t> bytes;  // exactly iconSize bytes; zeros where nothing came out
  DecompressStatus status = DecompressStatus::Ok;

  bool ok() const { return status == DecompressStatus::Ok; }
};

// Expands a library entry's packed data to exactly its iconSize bytes, with the requested code
// width (the entry's coding >> 1; always 9 in effect).
ExpandedIcon expandIcon(std::span<const std::uint8_t> packed, std::size_t iconSize,
                        int requestedWidth = CodeStream::kStoredCodeWidth);

// The same into `icon`, which is the entry's iconSize bytes long.
DecompressStatus expandIconInto(std::span<const std::uint8_t> packed, std::span<std::uint8_t> icon);

}  // namespace tessaly
