#pragma once
// The resources of 16-bit OS/2 modules (NE whose target system is OS/2): bytes in, a resource's
// bytes out. Every table and segment is checked against the file before it is read.
//
// Layout (little-endian; offsets marked "header" count from the "NE" signature):
//   header 0x1C  number of segments (2)     header 0x22  segment table (2, header)
//   header 0x24  resource table (2, header)  header 0x32  alignment shift (2; 0 means 9)
//   header 0x34  number of resources (2)     header 0x36  target system (1; 1 is OS/2)
// A segment (8 bytes): data offset in alignment units (2; 0 for no data), length (2; 0 means
// 65536), flags (2), memory size (2).
// OS/2's resource table is an array of (type (2), id (2)); the resources are the last segments
// of the segment table, one each, in the order of the resource table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/result.h"

namespace tessaly {

struct NeSegment {
  std::uint64_t fileOffset = 0;  // shift applied; 0 for a segment without data in the file
  std::uint32_t length = 0;
};

struct NeResource {
  std::uint16_t type = 0;
  std::uint16_t id = 0;
  std::uint32_t segment = 0;  // counted from 1, as segments are
};

struct NeModule {
  std::vector<NeSegment> segments;
  std::vector<NeResource> resources;  // in the order of the resource table
};

// The module's tables, or why they cannot be read (English text).
Result<NeModule, std::string> readNeModule(std::span<const std::uint8_t> file);

// A resource's bytes: its segment's data; or why it cannot be read (English text). A segment of
// more than `limit` bytes is refused without copying it: each lies inside the file, but the
// segment table may name the same bytes many times over.
Result<std::vector<std::uint8_t>, std::string> cutNeResource(std::span<const std::uint8_t> file,
                                                             const NeModule& module,
                                                             const NeResource& resource,
                                                             std::size_t limit);

}  // namespace tessaly
