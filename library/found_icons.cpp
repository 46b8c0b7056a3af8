#include "library/found_icons.h"

#include "library/little_endian.h"
#include "library/os2_icon.h"

namespace tessaly {
namespace {

// A Windows cursor resource: the hot spot (2 + 2), then a bitmap information header of 40 bytes
// with one plane, whose height counts the colour and mask bitmaps together.
bool isWindowsCursor(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHotspot = 4;
  constexpr std::uint32_t kInfoSize = 40;
  if (bytes.size() < kHotspot + kInfoSize) return false;
  const std::uint8_t* info = bytes.data() + kHotspot;
  const std::uint32_t width = readLe32(info + 4);
  const std::uint32_t height = readLe32(info + 8);
  return readLe32(info) == kInfoSize && width != 0 && height == 2 * std::uint64_t{width} &&
         readLe16(info + 12) == 1;
}

}  // namespace

IconBytesKind classifyIconBytes(std::span<const std::uint8_t> bytes) {
  const Os2IconScan scan = scanOs2Icon(bytes);
  if (!scan.members.empty()) return {FoundIconKind::Os2Icon, {}};
  if (isWindowsCursor(bytes)) return {FoundIconKind::WindowsCursor, {}};
  if (scan.problems.empty() || scan.problems.front().error == Os2IconError::NotAnIcon) {
    return {FoundIconKind::Damaged, "not an OS/2 icon or pointer file"};
  }
  const Os2IconProblem& first = scan.problems.front();
  return {FoundIconKind::Damaged, std::string("an OS/2 icon file without a readable member: ") +
                                      describe(first.error) + " at byte " +
                                      std::to_string(first.offset)};
}

FoundIcon foundIcon(IconPlace place, std::vector<std::uint8_t> bytes) {
  IconBytesKind kind = classifyIconBytes(bytes);
  return FoundIcon{std::move(place), kind.kind, std::move(kind.fault), std::move(bytes)};
}

FoundIcon damagedIcon(IconPlace place, std::string fault) {
  return FoundIcon{std::move(place), FoundIconKind::Damaged, std::move(fault), {}};
}

FoundIcon notReachedIcon(IconPlace place, std::size_t after, const char* what) {
  return damagedIcon(std::move(place), "not read, nor the " + std::to_string(after) + " " + what +
                                           " after it: the file holds more than the reader "
                                           "allows for it");
}

std::size_t iconBytesLimit(std::size_t fileSize) {
  constexpr std::size_t kFactor = 16;
  constexpr std::size_t kFloor = std::size_t{1} << 20;
  return fileSize > (SIZE_MAX - kFloor) / kFactor ? SIZE_MAX : fileSize * kFactor + kFloor;
}

}  // namespace tessaly
