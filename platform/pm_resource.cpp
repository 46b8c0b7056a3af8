// Reading module resources: the "os2res" section of a module file and the templates in it.
#include "platform/pm_resource.h"

#include <cstring>

namespace tessaly::pm {
namespace {

// Little-endian reads that never go past the end; a failed read leaves the reader failed.
class Reader {
 public:
  explicit Reader(std::span<const BYTE> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t left() const { return bytes_.size() - pos_; }

  std::uint64_t number(std::size_t width) {
    if (!ok_ || left() < width) {
      ok_ = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
      v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += width;
    return v;
  }
  USHORT u16() { return static_cast<USHORT>(number(2)); }
  SHORT s16() { return static_cast<SHORT>(u16()); }
  ULONG u32() { return static_cast<ULONG>(number(4)); }

  std::string string() {
    std::size_t n = u16();
    if (!ok_ || left() < n) {
      ok_ = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  std::span<const BYTE> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

constexpr int kMaxMenuDepth = 16;

bool readItems(Reader& in, std::vector<MenuItem>& items, int depth) {
  if (depth > kMaxMenuDepth) return false;
  std::size_t count = in.u16();
  for (std::size_t i = 0; i < count && in.ok(); ++i) {
    MenuItem item;
    item.style = in.u16();
    item.attribute = in.u16();
    item.id = in.u16();
    item.text = in.string();
    if (in.ok() && (item.style & MIS_SUBMENU) && !readItems(in, item.submenu, depth + 1))
      return false;
    items.push_back(std::move(item));
  }
  return in.ok();
}

std::uint64_t le(std::span<const BYTE> file, std::size_t offset, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i)
    v |= static_cast<std::uint64_t>(file[offset + i]) << (8 * i);
  return v;
}

// offset + size lies within a file of `total` bytes, without overflowing.
bool inside(std::uint64_t offset, std::uint64_t size, std::size_t total) {
  return offset <= total && size <= total - offset;
}

}  // namespace

std::vector<ResourceRecord> parseResourceSection(std::span<const BYTE> section) {
  std::vector<ResourceRecord> records;
  std::size_t pos = 0;
  while (pos < section.size()) {
    if (section[pos] == 0) {  // alignment between records
      ++pos;
      continue;
    }
    if (section.size() - pos < 16 || std::memcmp(section.data() + pos, "PMRS", 4) != 0) break;
    ResourceRecord record;
    record.type = static_cast<ULONG>(le(section, pos + 4, 4));
    record.id = static_cast<ULONG>(le(section, pos + 8, 4));
    std::uint64_t size = le(section, pos + 12, 4);
    if (!inside(pos + 16, size, section.size())) break;
    record.data.assign(section.begin() + static_cast<std::ptrdiff_t>(pos + 16),
                       section.begin() + static_cast<std::ptrdiff_t>(pos + 16 + size));
    records.push_back(std::move(record));
    pos += 16 + static_cast<std::size_t>(size);
  }
  return records;
}

std::optional<std::vector<BYTE>> readElfSection(std::span<const BYTE> file, std::string_view name) {
  // ELF identification: magic, 64-bit class (2), little-endian data (1).
  if (file.size() < 64 ||
      std::memcmp(file.data(),
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      file[4] != 2 || file[5] != 1) {
    return std::nullopt;
  }
  std::uint64_t shoff = le(file, 0x28, 8);
  std::uint64_t shentsize = le(file, 0x3A, 2);
  std::uint64_t shnum = le(file, 0x3C, 2);
  std::uint64_t shstrndx = le(file, 0x3E, 2);
  if (shentsize < 64 || shnum == 0 || shstrndx >= shnum || shnum > file.size() / shentsize ||
      !inside(shoff, shnum * shentsize, file.size())) {
    return std::nullopt;
  }
  auto header = [&](std::uint64_t index) {
    return static_cast<std::size_t>(shoff + index * shentsize);
  };
  std::size_t strings = header(shstrndx);
  std::uint64_t stringsOffset = le(file, strings + 0x18, 8);
  std::uint64_t stringsSize = le(file, strings + 0x20, 8);
  if (!inside(stringsOffset, stringsSize, file.size())) return std::nullopt;
  for (std::uint64_t i = 0; i < shnum; ++i) {
    std::size_t h = header(i);
    std::uint64_t nameOffset = le(file, h, 4);
    if (nameOffset >= stringsSize) continue;
    std::size_t maxLength = static_cast<std::size_t>(stringsSize - nameOffset);
    const char* start = reinterpret_cast<const char*>(file.data() + stringsOffset + nameOffset);
    std::size_t length = strnlen(start, maxLength);
    if (length == maxLength || std::string_view(start, length) != name) continue;
    constexpr std::uint64_t kNoBits = 8;  // a section that takes no room in the file
    if (le(file, h + 4, 4) == kNoBits) return std::vector<BYTE>{};
    std::uint64_t offset = le(file, h + 0x18, 8);
    std::uint64_t size = le(file, h + 0x20, 8);
    if (!inside(offset, size, file.size())) return std::nullopt;
    return std::vector<BYTE>(file.begin() + static_cast<std::ptrdiff_t>(offset),
                             file.begin() + static_cast<std::ptrdiff_t>(offset + size));
  }
  return std::nullopt;
}

std::optional<Menu> parseMenuTemplate(std::span<const BYTE> data) {
  Reader in(data);
  Menu menu;
  menu.codepage = in.u16();
  if (!in.ok() || !readItems(in, menu.items, 0)) return std::nullopt;
  return menu;
}

std::optional<Dialog> parseDialogTemplate(std::span<const BYTE> data) {
  Reader in(data);
  Dialog dialog;
  dialog.codepage = in.u16();
  dialog.id = in.u16();
  dialog.style = in.u32();
  dialog.frameFlags = in.u32();
  dialog.x = in.s16(), dialog.y = in.s16(), dialog.cx = in.s16(), dialog.cy = in.s16();
  dialog.title = in.string();
  dialog.font = in.string();
  std::size_t count = in.u16();
  for (std::size_t i = 0; i < count && in.ok(); ++i) {
    DialogControl control;
    control.windowClass = in.string();
    control.id = in.u16();
    control.style = in.u32();
    control.x = in.s16(), control.y = in.s16(), control.cx = in.s16(), control.cy = in.s16();
    control.text = in.string();
    control.font = in.string();
    dialog.controls.push_back(std::move(control));
  }
  if (!in.ok()) return std::nullopt;
  return dialog;
}

}  // namespace tessaly::pm
