#include "tests/support/os2_module_writer.h"

#include <stdexcept>

#include "library/little_endian.h"

namespace tessaly::tests {
namespace {

constexpr std::size_t kStubSize = 0x40;
constexpr std::size_t kLxHeaderSize = 0xC4;

void put16(ModuleBytes& bytes, std::size_t at, std::uint32_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  writeLe16(bytes.data() + at, static_cast<std::uint16_t>(value));
}
void put32(ModuleBytes& bytes, std::size_t at, std::uint64_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  writeLe32(bytes.data() + at, static_cast<std::uint32_t>(value));
}
void align(ModuleBytes& bytes, std::size_t boundary) {
  while (bytes.size() % boundary != 0) bytes.push_back(0xEE);  // never read: any value does
}
void append(ModuleBytes& bytes, const ModuleBytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

ModuleBytes dosStub(std::size_t newHeader) {
  ModuleBytes stub(kStubSize, 0);
  stub[0] = 'M';
  stub[1] = 'Z';
  put32(stub, 0x3C, newHeader);
  return stub;
}

}  // namespace

std::size_t lxHeaderOffset(const LxModuleSpec& spec) { return spec.dosStub ? kStubSize : 0; }

ModuleBytes writeLxModule(const LxModuleSpec& spec) {
  const std::size_t lx = lxHeaderOffset(spec);
  ModuleBytes file = spec.dosStub ? dosStub(lx) : ModuleBytes{};
  file.resize(lx + kLxHeaderSize, 0);
  file[lx] = 'L';
  file[lx + 1] = 'X';
  put16(file, lx + 0x08, 2);  // an 80386
  put16(file, lx + 0x0A, 1);  // for OS/2
  put32(file, lx + kLxPageSizeField, spec.pageSize);
  put32(file, lx + 0x2C, spec.pageShift);

  std::size_t pageCount = 0;
  for (const LxObjectSpec& object : spec.objects) pageCount += object.pages.size();
  const std::size_t objectTable = kLxHeaderSize;
  const std::size_t pageTable = objectTable + 24 * spec.objects.size();
  const std::size_t resourceTable = pageTable + 8 * pageCount;
  put32(file, lx + 0x40, objectTable);
  put32(file, lx + kLxObjectCountField, spec.objects.size());
  put32(file, lx + kLxPageTableField, pageTable);
  put32(file, lx + kLxPageCountField, pageCount);
  put32(file, lx + kLxResourceTableField, resourceTable);
  put32(file, lx + kLxResourceCountField, spec.resources.size());
  file.resize(lx + resourceTable + 14 * spec.resources.size(), 0);

  std::size_t firstPage = 1;
  for (std::size_t i = 0; i < spec.objects.size(); ++i) {
    const std::size_t entry = lx + objectTable + 24 * i;
    const std::size_t pages = spec.objects[i].pages.size();
    put32(file, entry, pages * spec.pageSize);
    put32(file, entry + 8, 0x2005);  // readable, executable, 32-bit
    put32(file, entry + 12, firstPage);
    put32(file, entry + 16, pages);
    firstPage += pages;
  }
  for (std::size_t i = 0; i < spec.resources.size(); ++i) {
    const LxResourceSpec& resource = spec.resources[i];
    const std::size_t entry = lx + resourceTable + 14 * i;
    put16(file, entry, resource.type);
    put16(file, entry + 2, resource.id);
    put32(file, entry + 4, resource.size);
    put16(file, entry + 8, resource.object);
    put32(file, entry + 10, resource.offset);
  }

  // The iterated pages' section first, then the others', each page on a shift boundary.
  const std::size_t boundary = std::size_t{1} << spec.pageShift;
  for (const bool iterated : {true, false}) {
    align(file, boundary);
    const std::size_t section = file.size();
    put32(file, lx + (iterated ? 0x4C : 0x80), section);
    std::size_t number = 0;
    for (const LxObjectSpec& object : spec.objects) {
      for (const LxPageSpec& page : object.pages) {
        const std::size_t entry = lx + pageTable + 8 * number++;
        if ((page.kind == 1) != iterated) continue;
        align(file, boundary);
        if (page.data.size() > 0xFFFF) throw std::invalid_argument("page data above 64 KiB");
        put32(file, entry, (file.size() - section) >> spec.pageShift);
        put16(file, entry + 4, page.data.size());
        put16(file, entry + 6, page.kind);
        append(file, page.data);
      }
    }
  }
  return file;
}

ModuleBytes iteratedPageData(const std::vector<IterationRecord>& records) {
  ModuleBytes data;
  for (const IterationRecord& record : records) {
    const std::size_t at = data.size();
    put16(data, at, record.count);
    put16(data, at + 2, record.pattern.size());
    append(data, record.pattern);
  }
  return data;
}

ModuleBytes writeNeModule(const NeModuleSpec& spec) {
  const std::size_t ne = kNeHeaderOffset;
  ModuleBytes file = dosStub(ne);
  file.resize(ne + 0x40, 0);
  file[ne] = 'N';
  file[ne + 1] = 'E';
  const std::size_t segmentCount = spec.codeSegments + spec.resources.size();
  const std::size_t segmentTable = 0x40;
  const std::size_t resourceTable = segmentTable + 8 * segmentCount;
  const std::size_t namesTable = resourceTable + 4 * spec.resources.size();
  put16(file, ne + 0x1C, segmentCount);
  put16(file, ne + 0x22, segmentTable);
  put16(file, ne + 0x24, resourceTable);
  put16(file, ne + 0x26, namesTable);
  put16(file, ne + 0x28, namesTable + 1);
  put16(file, ne + 0x2A, namesTable + 1);
  put16(file, ne + 0x32, spec.alignmentShift);
  put16(file, ne + 0x34, spec.resources.size());
  file[ne + 0x36] = spec.targetSystem;
  file.resize(ne + namesTable + 1, 0);  // an empty resident names table

  for (std::size_t i = 0; i < spec.resources.size(); ++i) {
    put16(file, ne + resourceTable + 4 * i, spec.resources[i].type);
    put16(file, ne + resourceTable + 4 * i + 2, spec.resources[i].id);
  }
  // A stored shift of 0 stands for 9.
  const int shift = spec.alignmentShift == 0 ? 9 : spec.alignmentShift;
  const std::size_t boundary = std::size_t{1} << shift;
  for (std::size_t i = 0; i < segmentCount; ++i) {
    const bool code = i < static_cast<std::size_t>(spec.codeSegments);
    const ModuleBytes data =
        code ? ModuleBytes(boundary + 3, 0xC3) : spec.resources[i - spec.codeSegments].bytes;
    align(file, boundary);
    const std::size_t entry = ne + segmentTable + 8 * i;
    put16(file, entry, file.size() >> shift);
    put16(file, entry + 2, data.size());  // 0 stands for 65536, which no test needs
    put16(file, entry + 4, code ? 0x0000 : 0x0C10);
    put16(file, entry + 6, data.size());
    append(file, data);
  }
  return file;
}

}  // namespace tessaly::tests
