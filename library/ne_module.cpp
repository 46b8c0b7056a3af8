#include "library/ne_module.h"

#include "library/little_endian.h"
#include "library/module_header.h"

namespace tessaly {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Text = std::string;

constexpr std::size_t kNeHeaderSize = 0x38;  // up to and including the target system
constexpr std::size_t kSegmentSize = 8;
constexpr std::size_t kNeResourceSize = 4;
constexpr std::uint8_t kTargetOs2 = 1;
constexpr std::uint16_t kDefaultShift = 9;
constexpr std::uint16_t kNeLargestShift = 16;

}  // namespace

Result<NeModule, Text> readNeModule(Bytes file) {
  const ModuleHeader found = findModuleHeader(file);
  if (found.format != ModuleFormat::Ne) return Text("not a 16-bit module");
  const std::size_t ne = found.offset;
  if (!insideBytes(file, ne, kNeHeaderSize)) return Text("the module header is cut short");
  const std::uint8_t target = file[ne + 0x36];
  if (target != kTargetOs2) {
    return "a 16-bit module for another system (target " + std::to_string(target) + ")";
  }
  std::uint16_t shift = readLe16(file.data() + ne + 0x32);
  if (shift == 0) shift = kDefaultShift;
  if (shift > kNeLargestShift) return "an alignment shift of " + std::to_string(shift);

  const std::uint16_t segmentCount = readLe16(file.data() + ne + 0x1C);
  const std::uint16_t resourceCount = readLe16(file.data() + ne + 0x34);
  const std::uint64_t segments = std::uint64_t{ne} + readLe16(file.data() + ne + 0x22);
  const std::uint64_t resources = std::uint64_t{ne} + readLe16(file.data() + ne + 0x24);
  if (!insideBytes(file, segments, std::uint64_t{segmentCount} * kSegmentSize)) {
    return Text("the segment table lies outside the file");
  }
  if (!insideBytes(file, resources, std::uint64_t{resourceCount} * kNeResourceSize)) {
    return Text("the resource table lies outside the file");
  }
  if (resourceCount > segmentCount) {
    return std::to_string(resourceCount) + " resources but only " + std::to_string(segmentCount) +
           " segments";
  }

  NeModule module;
  module.segments.reserve(segmentCount);
  for (std::size_t i = 0; i < segmentCount; ++i) {
    const std::uint8_t* entry = file.data() + segments + i * kSegmentSize;
    const std::uint16_t sector = readLe16(entry);
    const std::uint16_t length = readLe16(entry + 2);
    NeSegment segment;
    segment.fileOffset = std::uint64_t{sector} << shift;
    segment.length = sector == 0 ? 0 : (length == 0 ? 0x10000 : length);
    module.segments.push_back(segment);
  }
  const std::uint32_t firstResourceSegment = segmentCount - resourceCount + 1;
  module.resources.reserve(resourceCount);
  for (std::size_t i = 0; i < resourceCount; ++i) {
    const std::uint8_t* entry = file.data() + resources + i * kNeResourceSize;
    module.resources.push_back({readLe16(entry), readLe16(entry + 2),
                                static_cast<std::uint32_t>(firstResourceSegment + i)});
  }
  return module;
}

Result<std::vector<std::uint8_t>, Text> cutNeResource(Bytes file, const NeModule& module,
                                                      const NeResource& resource,
                                                      std::size_t limit) {
  if (resource.segment == 0 || resource.segment > module.segments.size()) {
    return "segment " + std::to_string(resource.segment) + " is not in the module";
  }
  const NeSegment& segment = module.segments[resource.segment - 1];
  const Text name = "segment " + std::to_string(resource.segment);
  if (segment.fileOffset == 0) return name + " has no data in the file";
  if (!insideBytes(file, segment.fileOffset, segment.length)) {
    return name + " lies outside the file";
  }
  if (segment.length > limit) {
    return "its " + std::to_string(segment.length) +
           " bytes are more than the reader allows for this file";
  }
  const auto begin = file.begin() + static_cast<std::ptrdiff_t>(segment.fileOffset);
  return std::vector<std::uint8_t>(begin, begin + segment.length);
}

}  // namespace tessaly
