#pragma once
// The resources of 32-bit OS/2 modules (LX): bytes in, a resource's bytes out. Every table,
// page and resource is checked against the file before it is read.
//
// Layout (little-endian; offsets marked "header" count from the "LX" signature, the others from
// the file's start):
//   header 0x28  page size (4)             header 0x2C  page offset shift (4)
//   header 0x14  number of pages (4)
//   header 0x40  object table (4, header)  header 0x44  number of objects (4)
//   header 0x48  object page table (4, header)
//   header 0x4C  iterated pages (4, file)
//   header 0x50  resource table (4, header) header 0x54 number of resources (4)
//   header 0x80  data pages (4, file)
// An object (24 bytes): virtual size (4), base address (4), flags (4), first page (4, counted
// from 1), number of pages (4), reserved (4). Its pages follow each other in memory.
// A page (8 bytes): data offset (4, shifted left by the page offset shift, from the data pages or,
// for iterated pages, from the iterated pages), data size (2), kind (2): 0 plain (the rest of
// the page is zeros), 1 iterated, 2 invalid, 3 zero-filled, 4 a range of pages, 5 compressed.
// A resource (14 bytes): type (2), id (2), size (4), object (2, counted from 1), offset in the
// object (4). Its bytes are the object's memory from that offset on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/result.h"

namespace tessaly {

struct LxObject {
  std::uint32_t virtualSize = 0;
  std::uint32_t firstPage = 0;  // counted from 1, as stored
  std::uint32_t pageCount = 0;
};

enum class LxPageKind : std::uint16_t {
  Plain = 0,
  Iterated = 1,
  Invalid = 2,
  ZeroFilled = 3,
  Range = 4,
  Compressed = 5,
};

struct LxPage {
  std::uint64_t fileOffset = 0;  // where its data starts (shift and section applied)
  std::uint16_t dataSize = 0;
  std::uint16_t kind = 0;  // an LxPageKind, or another value a damaged file holds
};

struct LxResource {
  std::uint16_t type = 0;
  std::uint16_t id = 0;
  std::uint32_t size = 0;
  std::uint16_t object = 0;  // counted from 1, as stored
  std::uint32_t offset = 0;
};

struct LxModule {
  std::uint32_t pageSize = 0;
  std::vector<LxObject> objects;
  std::vector<LxPage> pages;
  std::vector<LxResource> resources;  // in the order of the resource table
};

// The module's tables, or why they cannot be read (English text).
Result<LxModule, std::string> readLxModule(std::span<const std::uint8_t> file);

// What cutting the resources of one module has unpacked: the packed page unpacked last, which
// the next resource mostly starts in, and how many bytes unpacking pages may still read and
// write (each page counts its size and its packed data). Many resources could name the same
// packed page (a few bytes of resource table each), and so could many pages of a few bytes:
// without a budget a small file would cost hours of unpacking.
struct LxUnpacking {
  explicit LxUnpacking(std::size_t budget) : budget(budget) {}
  std::size_t budget;
  std::uint32_t page = 0;  // counted from 1; 0 before the first
  std::vector<std::uint8_t> bytes;
};

// A resource's bytes, cut from its object's pages and unpacking those that are packed; or why
// it cannot be (English text, naming the page). A resource larger than `limit` is refused
// before anything is unpacked, and so is a packed page once `unpacking`'s budget is spent.
Result<std::vector<std::uint8_t>, std::string> cutLxResource(std::span<const std::uint8_t> file,
                                                             const LxModule& module,
                                                             const LxResource& resource,
                                                             std::size_t limit,
                                                             LxUnpacking& unpacking);

}  // namespace tessaly
