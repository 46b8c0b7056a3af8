#include "library/lx_module.h"

#include <algorithm>

#include "library/little_endian.h"
#include "library/module_header.h"
#include "library/page_unpacking.h"

namespace tessaly {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Text = std::string;

constexpr std::size_t kLxHeaderSize = 0x84;  // up to and including the data pages offset
constexpr std::size_t kObjectSize = 24;
constexpr std::size_t kPageSize = 8;
constexpr std::size_t kLxResourceSize = 14;
// Page data sizes are 16-bit, and OS/2 itself uses 4 KiB pages.
constexpr std::uint32_t kLargestPage = 0x10000;
constexpr std::uint32_t kLxLargestShift = 31;

std::uint32_t headerField(Bytes file, std::size_t header, std::size_t field) {
  return readLe32(file.data() + header + field);
}

// Where a table of count entries of the given size lies, or why it does not fit.
Result<std::size_t, Text> locateTable(Bytes file, std::size_t header, std::uint32_t offset,
                                      std::uint64_t count, std::size_t entrySize,
                                      const char* what) {
  const std::uint64_t start = std::uint64_t{header} + offset;
  if (!insideBytes(file, start, count * entrySize)) {
    return Text("the ") + what + " lies outside the file";
  }
  return static_cast<std::size_t>(start);
}

Text pageText(std::uint32_t page) { return "page " + std::to_string(page); }

}  // namespace

Result<LxModule, Text> readLxModule(Bytes file) {
  const ModuleHeader found = findModuleHeader(file);
  if (found.format != ModuleFormat::Lx) return Text("not a 32-bit OS/2 module");
  const std::size_t lx = found.offset;
  if (!insideBytes(file, lx, kLxHeaderSize)) return Text("the module header is cut short");
  if (file[lx + 2] != 0 || file[lx + 3] != 0) return Text("a big-endian module");

  LxModule module;
  module.pageSize = headerField(file, lx, 0x28);
  const std::uint32_t shift = headerField(file, lx, 0x2C);
  if (module.pageSize == 0 || module.pageSize > kLargestPage) {
    return "a page size of " + std::to_string(module.pageSize) + " bytes";
  }
  if (shift > kLxLargestShift) return "a page offset shift of " + std::to_string(shift);

  const std::uint32_t objectCount = headerField(file, lx, 0x44);
  auto objects =
      locateTable(file, lx, headerField(file, lx, 0x40), objectCount, kObjectSize, "object table");
  if (!objects) return objects.error();
  const std::uint32_t pageCount = headerField(file, lx, 0x14);
  auto pages =
      locateTable(file, lx, headerField(file, lx, 0x48), pageCount, kPageSize, "object page table");
  if (!pages) return pages.error();
  const std::uint32_t resourceCount = headerField(file, lx, 0x54);
  auto resources = locateTable(file, lx, headerField(file, lx, 0x50), resourceCount,
                               kLxResourceSize, "resource table");
  if (!resources) return resources.error();

  const std::uint64_t iteratedPages = headerField(file, lx, 0x4C);
  const std::uint64_t dataPages = headerField(file, lx, 0x80);
  // Every count is bounded by the file's size now, since its table lies inside the file.
  module.objects.reserve(objectCount);
  for (std::uint32_t i = 0; i < objectCount; ++i) {
    const std::uint8_t* entry = file.data() + *objects + i * kObjectSize;
    module.objects.push_back({readLe32(entry), readLe32(entry + 12), readLe32(entry + 16)});
  }
  module.pages.reserve(pageCount);
  for (std::uint32_t i = 0; i < pageCount; ++i) {
    const std::uint8_t* entry = file.data() + *pages + i * kPageSize;
    LxPage page;
    page.dataSize = readLe16(entry + 4);
    page.kind = readLe16(entry + 6);
    const std::uint64_t base =
        page.kind == static_cast<std::uint16_t>(LxPageKind::Iterated) ? iteratedPages : dataPages;
    page.fileOffset = base + (std::uint64_t{readLe32(entry)} << shift);
    module.pages.push_back(page);
  }
  module.resources.reserve(resourceCount);
  for (std::uint32_t i = 0; i < resourceCount; ++i) {
    const std::uint8_t* entry = file.data() + *resources + i * kLxResourceSize;
    module.resources.push_back({readLe16(entry), readLe16(entry + 2), readLe32(entry + 4),
                                readLe16(entry + 8), readLe32(entry + 10)});
  }
  return module;
}

Result<std::vector<std::uint8_t>, Text> cutLxResource(Bytes file, const LxModule& module,
                                                      const LxResource& resource, std::size_t limit,
                                                      LxUnpacking& unpacking) {
  if (resource.object == 0 || resource.object > module.objects.size()) {
    return "object " + std::to_string(resource.object) + " is not in the module";
  }
  const LxObject& object = module.objects[resource.object - 1];
  const std::uint64_t firstPage = object.firstPage;
  if (firstPage == 0 || firstPage - 1 + object.pageCount > module.pages.size()) {
    return "the pages of object " + std::to_string(resource.object) + " are not in the page table";
  }
  const std::uint64_t pageSize = module.pageSize;
  const std::uint64_t end = std::uint64_t{resource.offset} + resource.size;
  if (end > object.pageCount * pageSize) {
    return "it lies outside the pages of object " + std::to_string(resource.object);
  }
  if (resource.size > limit) {
    return "it would unpack to " + std::to_string(resource.size) +
           " bytes, more than the reader allows for this file";
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(resource.size);
  for (std::uint64_t at = resource.offset; at < end;) {
    const std::uint64_t inObject = at / pageSize;
    const std::uint32_t number = static_cast<std::uint32_t>(firstPage + inObject);
    const LxPage& page = module.pages[number - 1];
    const std::uint64_t from = at % pageSize;
    const std::uint64_t take = std::min(pageSize - from, end - at);
    at += take;

    Bytes data;
    const auto kind = static_cast<LxPageKind>(page.kind);
    if (kind == LxPageKind::Plain || kind == LxPageKind::Iterated ||
        kind == LxPageKind::Compressed) {
      if (!insideBytes(file, page.fileOffset, page.dataSize)) {
        return pageText(number) + " lies outside the file";
      }
      data = file.subspan(static_cast<std::size_t>(page.fileOffset), page.dataSize);
    }
    switch (kind) {
      case LxPageKind::Plain:
        if (page.dataSize > pageSize) return pageText(number) + " is larger than a page";
        break;
      case LxPageKind::ZeroFilled: break;
      case LxPageKind::Iterated:
      case LxPageKind::Compressed: {
        if (unpacking.page != number) {
          // Reading the packed data costs as much as writing the page: 64 KiB of records that
          // write nothing would otherwise be scanned for every page of 1 byte that names them.
          const std::uint64_t cost = pageSize + page.dataSize;
          if (unpacking.budget < cost) {
            return "unpacking " + pageText(number) +
                   " would take more than the reader allows for this file";
          }
          unpacking.budget -= static_cast<std::size_t>(cost);
          unpacking.page = 0;
          auto expanded = kind == LxPageKind::Iterated ? unpackIteratedPage(data, pageSize)
                                                       : unpackCompressedPage(data, pageSize);
          if (!expanded) {
            return pageText(number) + ": " + describe(expanded.error().fault) + " (at byte " +
                   std::to_string(expanded.error().offset) + " of its data)";
          }
          unpacking.bytes = std::move(expanded).value();
          unpacking.page = number;
        }
        data = unpacking.bytes;
        break;
      }
      case LxPageKind::Invalid: return pageText(number) + " is marked invalid";
      default:
        return pageText(number) + " is of kind " + std::to_string(page.kind) +
               ", which is not read";
    }
    // The page's bytes are `data` followed by zeros up to the page size.
    const std::uint64_t present =
        from < data.size() ? std::min<std::uint64_t>(take, data.size() - from) : 0;
    if (present != 0) {
      const Bytes part =
          data.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(present));
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.insert(bytes.end(), static_cast<std::size_t>(take - present), 0);
  }
  return bytes;
}

}  // namespace tessaly
