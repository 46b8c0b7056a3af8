#include "converter/os2_archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "library/os2_attributes.h"

namespace tessaly::converter {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Icons = std::vector<FoundIcon>;
using Text = std::string;

// OS/2 keeps at most 64 KiB of attributes per file; anything much larger is damage.
constexpr std::uint32_t kLargestAttributeList = std::uint32_t{1} << 20;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

bool endsWith(const Text& name, const char* ending) {
  const std::size_t length = std::char_traits<char>::length(ending);
  if (name.size() <= length) return false;
  return std::equal(
      name.end() - static_cast<std::ptrdiff_t>(length), name.end(), ending,
      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool isIconFileName(const Text& name) { return endsWith(name, ".ico") || endsWith(name, ".ptr"); }

// The icon files and attributes of one archive, within one budget of bytes.
class ArchiveReader {
 public:
  ArchiveReader(zip_t* archive, std::size_t budget)
      : archive_(archive), budget_(budget), listBudget_(budget) {}

  Icons read() {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      if (spent()) {
        IconPlace place;
        place.source = IconSourceKind::ArchiveFile;
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        place.path = name != nullptr ? name : "";
        icons_.push_back(
            notReachedIcon(std::move(place), static_cast<std::size_t>(count - i - 1), "entries"));
        break;
      }
      readEntry(static_cast<zip_uint64_t>(i));
    }
    return std::move(icons_);
  }

 private:
  void readEntry(zip_uint64_t index) {
    const char* stored = zip_get_name(archive_, index, 0);
    if (stored == nullptr) return;
    const Text path = stored;
    const bool folder = !path.empty() && path.back() == '/';
    if (!folder && isIconFileName(path)) readIconFile(index, path);
    readAttributes(index, path, folder);
  }

  void readIconFile(zip_uint64_t index, const Text& path) {
    IconPlace place;
    place.source = IconSourceKind::ArchiveFile;
    place.path = path;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
      return damaged(std::move(place), "its size cannot be read: " + libzipError());
    }
    if (stat.size + kFoundIconCost > budget_) {
      return damaged(std::move(place), "its " + std::to_string(stat.size) +
                                           " bytes are more than the reader allows for this "
                                           "archive");
    }
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive_, index, 0));
    if (!entry) return damaged(std::move(place), "it cannot be opened: " + libzipError());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const zip_int64_t n = zip_fread(entry.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        return damaged(std::move(place), Text("it cannot be unpacked: ") +
                                             zip_error_strerror(zip_file_get_error(entry.get())));
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != bytes.size()) {
      return damaged(std::move(place), "it holds fewer bytes than its size says");
    }
    add(foundIcon(std::move(place), std::move(bytes)));
  }

  void readAttributes(zip_uint64_t index, const Text& path, bool folder) {
    IconPlace place;
    place.source = IconSourceKind::ArchiveAttribute;
    place.path = path;
    place.folder = folder;
    const zip_int16_t fields =
        zip_file_extra_fields_count_by_id(archive_, index, kOs2AttributesExtraField, ZIP_FL_LOCAL);
    if (fields < 0) {
      return damaged(std::move(place), "its local header cannot be read: " + libzipError());
    }
    for (zip_int16_t field = 0; field < fields; ++field) {
      zip_uint16_t length = 0;
      const zip_uint8_t* data =
          zip_file_extra_field_get_by_id(archive_, index, kOs2AttributesExtraField,
                                         static_cast<zip_uint16_t>(field), &length, ZIP_FL_LOCAL);
      if (data == nullptr) continue;
      readAttributeField(Bytes(data, length), place);
    }
  }

  void readAttributeField(Bytes data, const IconPlace& entry) {
    auto list = unpackList(data);
    if (!list) return damaged(entry, list.error());
    const Os2AttributeList attributes = readOs2AttributeList(*list);
    for (const Os2Attribute& attribute : attributes.attributes) {
      if (attribute.name != ".ICON" && attribute.name != ".ICON1") continue;
      IconPlace place = entry;
      place.attribute = attribute.name;
      auto icons = attributeIcons(attribute.value);
      if (!icons) {
        damaged(std::move(place), icons.error());
        continue;
      }
      for (std::size_t i = 0; i < icons->size(); ++i) {
        const Bytes icon = (*icons)[i];
        place.value = i;
        if (spent()) {
          icons_.push_back(notReachedIcon(place, icons->size() - i - 1, "icons of the attribute"));
          return;
        }
        if (icon.size() + kFoundIconCost > budget_) {
          damaged(place, "more bytes than the reader allows for this archive");
          continue;
        }
        add(foundIcon(place, std::vector<std::uint8_t>(icon.begin(), icon.end())));
      }
    }
    if (!attributes.fault.empty()) {
      damaged(entry, "the attribute list is damaged: " + attributes.fault);
    }
  }

  // The attribute list of a 0x0009 field, unpacked and checked against its size and CRC.
  Result<std::vector<std::uint8_t>, Text> unpackList(Bytes data) {
    auto field = readOs2AttributeField(data);
    if (!field) return field.error();
    if (field->listSize > kLargestAttributeList) {
      return "an attribute list of " + std::to_string(field->listSize) + " bytes";
    }
    // Deflate packs a list of one byte repeated a thousand to one: entries by the thousand
    // could otherwise make a small archive unpack gigabytes.
    if (field->listSize > listBudget_) {
      return Text(
          "unpacking its attribute list would take more than the reader allows for this "
          "archive");
    }
    listBudget_ -= field->listSize;
    std::vector<std::uint8_t> list(field->listSize);
    if (field->method == kStored) {
      if (field->packed.size() != list.size())
        return Text("the stored attribute list is cut short");
      std::copy(field->packed.begin(), field->packed.end(), list.begin());
    } else if (field->method == kDeflated) {
      auto inflated = inflateList(field->packed, list);
      if (!inflated) return inflated.error();
    } else {
      return "an attribute list packed by method " + std::to_string(field->method) +
             ", which is not read";
    }
    const uLong crc = crc32(crc32(0, Z_NULL, 0), list.data(), static_cast<uInt>(list.size()));
    if (crc != field->crc) return Text("the attribute list fails its CRC check");
    return list;
  }

  static Result<bool, Text> inflateList(Bytes packed, std::vector<std::uint8_t>& list) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return Text("zlib cannot start inflating");
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = list.data();
    stream.avail_out = static_cast<uInt>(list.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (status == Z_STREAM_END && produced == list.size()) return true;
    if (status == Z_DATA_ERROR) return Text("the attribute list's deflated data is damaged");
    if (status == Z_STREAM_END) return Text("the attribute list is shorter than its size says");
    return Text("the attribute list does not end where its size says");
  }

  Text libzipError() const { return zip_error_strerror(zip_get_error(archive_)); }

  // Each icon found, damaged or not, costs kFoundIconCost besides its bytes.
  bool spent() const { return budget_ < kFoundIconCost; }
  void add(FoundIcon icon) {
    budget_ -= std::min(budget_, icon.bytes.size() + kFoundIconCost);
    icons_.push_back(std::move(icon));
  }
  void damaged(IconPlace place, Text fault) {
    budget_ -= std::min(budget_, kFoundIconCost);
    icons_.push_back(damagedIcon(std::move(place), std::move(fault)));
  }

  zip_t* archive_;
  std::size_t budget_;      // bytes the icons may still hold
  std::size_t listBudget_;  // bytes the attribute lists may still unpack to
  Icons icons_;
};

}  // namespace

bool isZipArchive(Bytes file) {
  if (file.size() < 4 || file[0] != 'P' || file[1] != 'K') return false;
  return (file[2] == 3 && file[3] == 4) || (file[2] == 5 && file[3] == 6);
}

Result<Icons, Text> readArchiveIcons(Bytes bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    Text text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
  }
  Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    zip_source_free(source);
    Text text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return "not a readable ZIP archive: " + text;
  }
  zip_error_fini(&error);
  return ArchiveReader(archive.get(), iconBytesLimit(bytes.size())).read();
}

}  // namespace tessaly::converter
