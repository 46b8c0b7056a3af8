#pragma once
// OS/2 modules written from the published LX and NE descriptions, for the tests of the module
// readers: small programs with just the tables a resource reader looks at, each field placed
// by hand, so that iterated pages and 16-bit modules (which no real file at hand has) and every
// kind of damage can be made.

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::tests {

using ModuleBytes = std::vector<std::uint8_t>;

// One stored page: its kind (0 plain, 1 iterated, 3 zero-filled, 5 compressed, ...) and its data
// as it lies in the file (records or tokens for packed pages).
struct LxPageSpec {
  std::uint16_t kind = 0;
  ModuleBytes data;
};

struct LxObjectSpec {
  std::vector<LxPageSpec> pages;
};

struct LxResourceSpec {
  std::uint16_t type = 1;
  std::uint16_t id = 1;
  std::uint16_t object = 1;  // counted from 1
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

struct LxModuleSpec {
  bool dosStub = true;
  std::uint32_t pageSize = 4096;
  std::uint32_t pageShift = 2;  // pages start on 4-byte boundaries
  std::vector<LxObjectSpec> objects;
  std::vector<LxResourceSpec> resources;
};

// The header lies behind a 64-byte DOS stub (or at 0); the object, page and resource tables
// follow it; then the iterated pages and after them the other pages, in separate sections.
ModuleBytes writeLxModule(const LxModuleSpec& spec);

// Where writeLxModule puts the LX header, and its fields that tests damage.
std::size_t lxHeaderOffset(const LxModuleSpec& spec);
inline constexpr std::size_t kLxPageCountField = 0x14;
inline constexpr std::size_t kLxPageSizeField = 0x28;
inline constexpr std::size_t kLxObjectCountField = 0x44;
inline constexpr std::size_t kLxPageTableField = 0x48;
inline constexpr std::size_t kLxResourceTableField = 0x50;
inline constexpr std::size_t kLxResourceCountField = 0x54;

// Iteration records of an iterated page: each a count and its pattern.
struct IterationRecord {
  std::uint16_t count = 1;
  ModuleBytes pattern;
};
ModuleBytes iteratedPageData(const std::vector<IterationRecord>& records);

struct NeResourceSpec {
  std::uint16_t type = 1;
  std::uint16_t id = 1;
  ModuleBytes bytes;
};

struct NeModuleSpec {
  std::uint8_t targetSystem = 1;  // OS/2
  std::uint16_t alignmentShift = 4;
  int codeSegments = 1;  // segments before the resources
  std::vector<NeResourceSpec> resources;
};

// A DOS stub, the NE header at 0x40, the segment table, OS/2's resource table of (type, id),
// then each segment's data on an alignment boundary: the code segments, then one segment per
// resource in the resource table's order.
ModuleBytes writeNeModule(const NeModuleSpec& spec);
inline constexpr std::size_t kNeHeaderOffset = 0x40;
inline constexpr std::size_t kNeSegmentTableOffset = kNeHeaderOffset + 0x40;

}  // namespace tessaly::tests
