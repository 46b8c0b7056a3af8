#include "library/icon_compressor.h"

#include "library/header_template.h"

namespace tessaly {

bool isCompressibleIcon(std::span<const std::uint8_t> input) {
  const HeaderTemplate* prefix = matchTemplate(input);
  const std::size_t skipped = prefix ? prefix->bytes.size() : 0;
  return input.size() > skipped;
}

std::size_t compressIcon(CodeStream& stream, std::span<const std::uint8_t> input,
                         std::span<std::uint8_t> output) {
  if (!isCompressibleIcon(input) || output.size() < compressedBound(input.size())) return 0;

  stream.startWriting(output);
  std::size_t position = 0;
  if (const HeaderTemplate* prefix = matchTemplate(input)) {
    stream.writeCode(prefix->code);
    position = prefix->bytes.size();
  }

  int current = input[position++];
  for (; position < input.size(); ++position) {
    const std::uint8_t byte = input[position];
    const int found = stream.findEntry(current, byte);
    if (found < stream.slotCount + stream.entryCount) {
      current = found;
      continue;
    }
    // Stored (or, with a full dictionary, the reset) before the code goes out: the decoder
    // takes the same step one code later, when it has seen the byte that follows.
    stream.addEntry(current, byte);
    stream.writeCode(current);
    current = byte;
  }
  stream.writeCode(current);
  // Pushes the last code's remaining bits into whole bytes; its own bits may be cut off.
  stream.writeCode(0);
  return static_cast<std::size_t>(stream.byteCount);
}

std::vector<std::uint8_t> compressIcon(std::span<const std::uint8_t> input, int requestedWidth) {
  std::vector<std::uint8_t> packed(compressedBound(input.size()));
  CodeStream stream(requestedWidth);
  packed.resize(compressIcon(stream, input, packed));
  return packed;
}

}  // namespace tessaly
