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
  ArchiveReader(zip_t* archive, std::size_t size)
      : archive_(archive),
        size_(size),
        budget_(iconBytesLimit(size)),
        listBudget_(iconBytesLimit(size)) {}

  Icons read() {
    count_ = zip_get_num_entries(archive_, 0);
    for (index_ = 0; index_ < count_ && !stopped_; ++index_) {
      const auto index = static_cast<zip_uint64_t>(index_);
      const char* stored = zip_get_name(archive_, index, 0);
      IconPlace place;
      place.source = IconSourceKind::ArchiveFile;
      place.path = stored != nullptr ? stored : "";
      // The local headers of a sound archive lie side by side within it. libzip keeps those it
      // has read, and entries of the central directory by the thousand could all name one
      // header of 64 KiB of extra fields.
      if (localHeaders_ > size_) {
        stop(std::move(place));
        break;
      }
      if (stored != nullptr) readEntry(index, place.path);
    }
    return std::move(icons_);
  }

 private:
  void readEntry(zip_uint64_t index, const Text& path) {
    const bool folder = !path.empty() && path.back() == '/';
    if (!folder && isIconFileName(path)) readIconFile(index, path);
    readAttributes(index, path, folder);
    localHeaders_ += kLocalHeaderSize + path.size() + localExtraFieldsSize(index);
  }

  // The bytes of the entry's local extra fields that libzip has read (none when it has not).
  std::size_t localExtraFieldsSize(zip_uint64_t index) const {
    const zip_int16_t fields = zip_file_extra_fields_count(archive_, index, ZIP_FL_LOCAL);
    std::size_t size = 0;
    for (zip_int16_t field = 0; field < fields; ++field) {
      zip_uint16_t length = 0;
      if (zip_file_extra_field_get(archive_, index, static_cast<zip_uint16_t>(field), nullptr,
                                   &length, ZIP_FL_LOCAL) != nullptr) {
        size += kExtraFieldHeaderSize + length;
      }
    }
    return size;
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
    // One byte more than the size is asked for: libzip checks the CRC when it reaches the end.
    bytes.push_back(0);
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
    bytes.pop_back();
    if (done != bytes.size()) {
      return damaged(std::move(place), done < bytes.size()
                                           ? "it holds fewer bytes than its size says"
                                           : "it holds more bytes than its size says");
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
    for (zip_int16_t field = 0; field < fields && !stopped_; ++field) {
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
      if (stopped_) return;
      if (attribute.name != ".ICON" && attribute.name != ".ICON1") continue;
      IconPlace place = entry;
      place.attribute = attribute.name;
      auto icons = attributeIcons(attribute.value);
      if (!icons) {
        damaged(std::move(place), icons.error());
        continue;
      }
      for (std::size_t i = 0; i < icons->size() && !stopped_; ++i) {
        const Bytes icon = (*icons)[i];
        place.value = i;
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

  // Each icon found, damaged or not, costs kFoundIconCost besides its bytes. Once they are
  // spent, one damaged icon at the place of the first not taken stands for the rest.
  bool admit(const IconPlace& place) {
    if (stopped_) return false;
    if (budget_ >= kFoundIconCost) return true;
    stop(place);
    return false;
  }
  void stop(IconPlace place) {
    const auto after = static_cast<std::size_t>(count_ - index_ - 1);
    icons_.push_back(notReachedIcon(std::move(place), after, "entries"));
    stopped_ = true;
  }
  void add(FoundIcon icon) {
    if (!admit(icon.place)) return;
    budget_ -= std::min(budget_, icon.bytes.size() + kFoundIconCost);
    icons_.push_back(std::move(icon));
  }
  void damaged(IconPlace place, Text fault) {
    if (!admit(place)) return;
    budget_ -= std::min(budget_, kFoundIconCost);
    icons_.push_back(damagedIcon(std::move(place), std::move(fault)));
  }

  static constexpr std::size_t kLocalHeaderSize = 30;
  static constexpr std::size_t kExtraFieldHeaderSize = 4;

  zip_t* archive_;
  std::size_t size_;              // of the archive
  std::size_t budget_;            // bytes the icons may still hold
  std::size_t listBudget_;        // bytes the attribute lists may still unpack to
  std::size_t localHeaders_ = 0;  // bytes of the local headers read so far
  zip_int64_t count_ = 0;         // entries
  zip_int64_t index_ = 0;         // the entry being read
  bool stopped_ = false;          // the budget is spent and the rest not read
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
  return ArchiveReader(archive.get(), bytes.size()).read();
}

}  // namespace tessaly::converter
