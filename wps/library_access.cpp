#include "wps/library_access.h"

#include "library/code_stream.h"
#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "library/little_endian.h"
#include "platform/dos_calls.h"
#include "wps/file_stream.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace qrx {

namespace {

using tessaly::EntryFields;
using tessaly::LibraryHeader;

constexpr std::size_t kHeaderSize = LibraryHeader::Size;
constexpr std::size_t kBlockHeader = sizeof(ICONINFO);

// The fixed fields as they stand; whether they make a record is for the caller to judge.
EntryFields decodeFields(const unsigned char* p) {
  return EntryFields::parse(std::span(p, EntryFields::Size)).value;
}

std::size_t storedNameLength(const char* name) {
  return name == nullptr ? 0 : strnlen(name, kMaxStoredName);
}

// Scratch memory of the system for the length of one operation.
class WorkArea {
 public:
  explicit WorkArea(std::size_t size) {
    if (DosAllocMem(&base_, static_cast<ULONG>(size), PAG_COMMIT | PAG_READ | PAG_WRITE) !=
        NO_ERROR) {
      base_ = nullptr;
    }
  }
  ~WorkArea() {
    if (base_ != nullptr) DosFreeMem(base_);
  }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  unsigned char* bytes() const { return static_cast<unsigned char*>(base_); }

 private:
  void* base_ = nullptr;
};

class OpenStream {
 public:
  OpenStream(const char* path, const char* mode) : stream_(streamOpen(path, mode)) {}
  ~OpenStream() { streamClose(stream_); }
  OpenStream(const OpenStream&) = delete;
  OpenStream& operator=(const OpenStream&) = delete;
  FileStream* get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }

 private:
  FileStream* stream_;
};

bool createLibrary(const char* path, const char* title) {
  LibraryHeader header;
  header.setName(title == nullptr ? "" : std::string_view(title, storedNameLength(title)));
  const auto bytes = header.toBytes();
  FileStream* file = streamOpen(path, "wb");
  if (file == nullptr) return false;
  const bool written = streamWrite(bytes.data(), bytes.size(), 1, file) == 1;
  streamClose(file);
  // A file that did not take its header is no library; leave none behind.
  if (!written) DosDelete(path);
  return written;
}

// Reads the header whole; false when the file is shorter than a header.
bool readHeader(FileStream* file, unsigned char (&header)[kHeaderSize]) {
  return streamRead(header, kHeaderSize, 1, file) == 1;
}

bool hasLibrarySignature(const unsigned char (&header)[kHeaderSize]) {
  return tessaly::readLe16(header + LibraryHeader::SignatureOffset) == tessaly::LibrarySignature;
}

// Room for the packed data of one record, rounded up so that what follows it is aligned.
constexpr std::size_t kPackedArea =
    (tessaly::MaxPackedSize + alignof(ICONINFO) - 1) / alignof(ICONINFO) * alignof(ICONINFO);

// Reads the record that starts at the stream's position: the fixed part, the name (terminated,
// into kMaxStoredName + 1 bytes) and the packed data (into kPackedArea bytes). False at the end of
// the file, at a record whose lengths are out of range and at one that the file cuts short: none
// of them leaves a way to the next record.
bool readRecord(FileStream* file, EntryFields& fields, char* name, unsigned char* packed) {
  unsigned char fixed[EntryFields::Size];
  if (streamRead(fixed, sizeof fixed, 1, file) != 1) return false;
  fields = decodeFields(fixed);
  if (fields.check() != tessaly::FormatError::None) return false;
  const auto nameLength = static_cast<std::size_t>(fields.nameLength);
  const auto packedSize = static_cast<std::size_t>(fields.packedSize);
  if (nameLength > 0 && streamRead(name, nameLength, 1, file) != 1) return false;
  name[nameLength] = '\0';
  return packedSize == 0 || streamRead(packed, packedSize, 1, file) == 1;
}

void takeRecord(RecordIdentity& record, long offset, const EntryFields& fields, const char* name,
                const unsigned char* packed) {
  record.offset = static_cast<ULONG>(offset);
  record.fields = fields;
  record.name.assign(name, static_cast<std::size_t>(fields.nameLength));
  record.packed.assign(packed, packed + fields.packedSize);
}

bool isSameRecord(const RecordIdentity& record, const EntryFields& fields, const char* name,
                  const unsigned char* packed) {
  return fields.packedSize == record.fields.packedSize &&
         fields.iconSize == record.fields.iconSize && fields.coding == record.fields.coding &&
         fields.nameLength == record.fields.nameLength &&
         record.name.size() == static_cast<std::size_t>(fields.nameLength) &&
         record.packed.size() == static_cast<std::size_t>(fields.packedSize) &&
         std::memcmp(record.name.data(), name, record.name.size()) == 0 &&
         (record.packed.empty() ||
          std::memcmp(record.packed.data(), packed, record.packed.size()) == 0);
}

// findRecord on an open library; `packed` has kPackedArea bytes of room.
RecordSearch findIn(FileStream* file, RecordIdentity& record, unsigned char* packed) {
  unsigned char header[kHeaderSize];
  if (!readHeader(file, header) || !hasLibrarySignature(header)) return RecordSearch::NotFound;
  EntryFields fields;
  char name[kMaxStoredName + 1];

  // Nearly always the record is still where it was.
  if (record.offset >= kHeaderSize) {
    streamSeek(file, static_cast<long>(record.offset), 0);
    if (readRecord(file, fields, name, packed) && isSameRecord(record, fields, name, packed)) {
      if (fields.signature == tessaly::LiveEntrySignature) return RecordSearch::Found;
      // Deleted in place by someone else; a namesake with the same bytes elsewhere is another
      // record and is left alone.
      if (fields.signature == tessaly::DeletedEntrySignature) return RecordSearch::AlreadyDeleted;
    }
  }

  streamSeek(file, static_cast<long>(kHeaderSize), 0);
  for (;;) {
    const long offset = streamTell(file);
    if (!readRecord(file, fields, name, packed)) break;
    if (fields.signature == tessaly::LiveEntrySignature &&
        isSameRecord(record, fields, name, packed)) {
      record.offset = static_cast<ULONG>(offset);
      return RecordSearch::Found;
    }
  }
  return RecordSearch::NotFound;
}

}  // namespace

bool readLibraryRecords(const char* path, const char* title, const RecordReceiver& receiver) {
  if (path == nullptr) return false;
  OpenStream in(path, "rb");
  if (!in) {
    // Only a missing file is created; one that exists but cannot be read is left alone.
    FILESTATUS3 status{};
    if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) != ERROR_FILE_NOT_FOUND) {
      return false;
    }
    return createLibrary(path, title);
  }

  unsigned char header[kHeaderSize];
  if (!readHeader(in.get(), header)) return true;

  // One work area for the whole read: packed data of one record, then an icon block whose
  // icon area has room for the decompressor's extra byte.
  constexpr std::size_t iconArea = tessaly::expansionAreaSize(tessaly::MaxIconSize);
  WorkArea work(kPackedArea + kBlockHeader + iconArea);
  if (work.bytes() == nullptr) return false;
  unsigned char* packed = work.bytes();
  auto* block = reinterpret_cast<ICONINFO*>(work.bytes() + kPackedArea);
  unsigned char* icon = work.bytes() + kPackedArea + kBlockHeader;
  char name[kMaxStoredName + 1];
  RecordIdentity record;
  record.library = path;

  for (;;) {
    const long offset = streamTell(in.get());
    EntryFields fields;
    if (!readRecord(in.get(), fields, name, packed)) break;
    if (fields.signature != tessaly::LiveEntrySignature) continue;

    const auto packedSize = static_cast<std::size_t>(fields.packedSize);
    const auto iconSize = static_cast<std::size_t>(fields.iconSize);
    tessaly::CodeStream stream(fields.coding >> 1);
    const tessaly::DecompressResult expanded = tessaly::decompressIcon(
        stream, std::span<const std::uint8_t>(packed, packedSize),
        std::span<std::uint8_t>(icon, tessaly::expansionAreaSize(iconSize)));
    // A damaged record is passed over rather than shown as a broken icon; its lengths still
    // lead to the next one.
    if (!expanded.ok() || expanded.size < iconSize) continue;

    *block = ICONINFO{};
    block->cb = static_cast<ULONG>(kBlockHeader + iconSize);
    block->fFormat = ICON_DATA;
    block->cbIconData = static_cast<ULONG>(iconSize);
    block->pIconData = icon;
    takeRecord(record, offset, fields, name, packed);
    if (receiver) receiver(record, block);
  }
  return true;
}

bool readLibrary(const char* path, const char* title, const EntryReceiver& receiver) {
  return readLibraryRecords(path, title,
                            [&receiver](const RecordIdentity& record, PICONINFO block) {
                              if (receiver) receiver(record.name.c_str(), block, record.offset);
                            });
}

std::optional<RecordIdentity> appendRecord(const char* libraryPath, const char* name,
                                           PICONINFO block) {
  if (block == nullptr || block->cbIconData == 0) return std::nullopt;
  // A record of a larger icon would be refused by every reader.
  if (block->cbIconData > static_cast<ULONG>(tessaly::MaxIconSize) || block->pIconData == nullptr) {
    return std::nullopt;
  }
  const std::span<const std::uint8_t> input(static_cast<const std::uint8_t*>(block->pIconData),
                                            block->cbIconData);
  if (!tessaly::isCompressibleIcon(input)) return std::nullopt;

  OpenStream file(libraryPath, "r+b");
  if (!file) return std::nullopt;
  unsigned char header[kHeaderSize];
  if (!readHeader(file.get(), header) || !hasLibrarySignature(header)) return std::nullopt;
  const std::int16_t recordCount = tessaly::readLeS16(header + LibraryHeader::RecordCountOffset);
  if (recordCount < 0 || recordCount == INT16_MAX) return std::nullopt;

  WorkArea work(tessaly::compressedBound(input.size()));
  if (work.bytes() == nullptr) return std::nullopt;
  tessaly::CodeStream stream;
  const std::size_t packedSize = tessaly::compressIcon(
      stream, input, std::span<std::uint8_t>(work.bytes(), tessaly::compressedBound(input.size())));
  if (packedSize == 0 || packedSize > static_cast<std::size_t>(tessaly::MaxPackedSize)) {
    return std::nullopt;
  }

  const std::size_t nameLength = storedNameLength(name);
  EntryFields fields;
  fields.signature = tessaly::LiveEntrySignature;
  fields.packedSize = static_cast<std::int16_t>(packedSize);
  fields.iconSize = static_cast<std::int16_t>(input.size());
  fields.coding = tessaly::EntryCoding;
  fields.nameLength = static_cast<std::int16_t>(nameLength);
  const auto fixed = fields.toBytes();

  streamSeek(file.get(), 0, 2);
  const long end = streamTell(file.get());
  if (end < static_cast<long>(kHeaderSize)) return std::nullopt;

  // The record goes in first and the count is raised only once the record is whole, so a
  // failed write never leaves a header that counts a broken record.
  bool whole = streamWrite(fixed.data(), fixed.size(), 1, file.get()) == 1 &&
               (nameLength == 0 || streamWrite(name, nameLength, 1, file.get()) == 1) &&
               streamWrite(work.bytes(), packedSize, 1, file.get()) == 1;
  if (whole) {
    unsigned char raised[kHeaderSize];
    std::memcpy(raised, header, kHeaderSize);
    tessaly::writeLe16(raised + LibraryHeader::RecordCountOffset,
                       static_cast<std::uint16_t>(recordCount + 1));
    streamSeek(file.get(), 0, 0);
    whole = streamWrite(raised, kHeaderSize, 1, file.get()) == 1;
    if (!whole) {
      streamSeek(file.get(), 0, 0);
      streamWrite(header, kHeaderSize, 1, file.get());
    }
  }
  if (!whole) {
    streamTruncate(file.get(), static_cast<unsigned long>(end));
    return std::nullopt;
  }
  RecordIdentity added;
  added.library = libraryPath;
  added.offset = static_cast<ULONG>(end);
  added.fields = fields;
  added.name.assign(name == nullptr ? "" : name, nameLength);
  added.packed.assign(work.bytes(), work.bytes() + packedSize);
  return added;
}

ULONG appendIcon(const char* libraryPath, const char* name, PICONINFO block) {
  const std::optional<RecordIdentity> added = appendRecord(libraryPath, name, block);
  return added ? added->offset : 0;
}

std::optional<RecordIdentity> readRecordAt(const char* libraryPath, ULONG offset) {
  if (offset < kHeaderSize) return std::nullopt;
  OpenStream file(libraryPath, "rb");
  if (!file) return std::nullopt;
  unsigned char header[kHeaderSize];
  if (!readHeader(file.get(), header) || !hasLibrarySignature(header)) return std::nullopt;
  WorkArea work(kPackedArea);
  if (work.bytes() == nullptr) return std::nullopt;
  EntryFields fields;
  char name[kMaxStoredName + 1];
  streamSeek(file.get(), static_cast<long>(offset), 0);
  if (!readRecord(file.get(), fields, name, work.bytes()) ||
      fields.signature != tessaly::LiveEntrySignature) {
    return std::nullopt;
  }
  RecordIdentity record;
  record.library = libraryPath;
  takeRecord(record, static_cast<long>(offset), fields, name, work.bytes());
  return record;
}

RecordSearch findRecord(RecordIdentity& record) {
  OpenStream file(record.library.c_str(), "rb");
  if (!file) return RecordSearch::NoLibrary;
  WorkArea work(kPackedArea);
  if (work.bytes() == nullptr) return RecordSearch::NotFound;
  return findIn(file.get(), record, work.bytes());
}

bool markRecordDeleted(RecordIdentity& record) {
  OpenStream file(record.library.c_str(), "r+b");
  if (!file) return false;
  WorkArea work(kPackedArea);
  if (work.bytes() == nullptr) return false;
  switch (findIn(file.get(), record, work.bytes())) {
    case RecordSearch::Found: {
      const unsigned char mark = tessaly::DeletedMarkByte;
      streamSeek(file.get(), static_cast<long>(record.offset), 0);
      return streamWrite(&mark, 1, 1, file.get()) == 1;
    }
    case RecordSearch::AlreadyDeleted: return true;
    default: return false;
  }
}

std::optional<RecordIdentity> replaceRecord(const RecordIdentity& record, const char* name,
                                            PICONINFO block) {
  RecordIdentity old = record;
  if (findRecord(old) != RecordSearch::Found) return std::nullopt;
  std::optional<RecordIdentity> added = appendRecord(old.library.c_str(), name, block);
  if (!added) return std::nullopt;
  // An append leaves every earlier record where it was, so the old one is found at once. Should
  // the file have been changed in between, the old record stays live beside the new one: an
  // icon too many, never one lost.
  markRecordDeleted(old);
  return added;
}

void markIconDeleted(const char* path, ULONG offset) {
  if (offset < kHeaderSize) return;
  OpenStream file(path, "r+b");
  if (!file) return;
  // Only a live record's first byte is overwritten: an offset that went stale (the library was
  // rewritten meanwhile) must not hit the middle of another record.
  unsigned char pair[2];
  streamSeek(file.get(), static_cast<long>(offset), 0);
  if (streamRead(pair, 1, 2, file.get()) != 2) return;
  if (tessaly::readLe16(pair) != tessaly::LiveEntrySignature) return;
  const unsigned char mark = tessaly::DeletedMarkByte;
  streamSeek(file.get(), static_cast<long>(offset), 0);
  streamWrite(&mark, 1, 1, file.get());
}

void writeLibraryName(const char* path, const char* name) {
  if (name == nullptr) return;
  OpenStream file(path, "r+b");
  if (!file) return;
  unsigned char header[kHeaderSize];
  // A header that was not read whole, or that is no library's, is never written.
  if (!readHeader(file.get(), header) || !hasLibrarySignature(header)) return;
  const std::size_t length = storedNameLength(name);
  std::memcpy(header + LibraryHeader::LibraryNameOffset, name, length);
  header[LibraryHeader::LibraryNameOffset + length] = '\0';
  streamSeek(file.get(), 0, 0);
  streamWrite(header, kHeaderSize, 1, file.get());
}

bool loadIconBlock(PICONINFO block) {
  if (block == nullptr) return false;
  auto* data = reinterpret_cast<unsigned char*>(block) + kBlockHeader;
  block->pIconData = data;
  bool result = true;
  switch (block->fFormat) {
    case ICON_FILE: {
      OpenStream file(block->pszFileName, "rb");
      if (!file) {
        block->cbIconData = 0;
        result = false;
        break;
      }
      block->cbIconData = static_cast<ULONG>(streamRead(data, 1, kShellIconLimit, file.get()));
      result = streamGetByte(file.get()) == -1;
      break;
    }
    case ICON_RESOURCE: {
      ULONG size = 0;
      if (DosQueryResourceSize(block->hmod, RT_POINTER, block->resid, &size) != NO_ERROR) {
        block->cbIconData = 0;
        result = false;
        break;
      }
      block->cbIconData = size;
      if (size >= kShellIconLimit) {
        result = false;
        break;
      }
      PVOID resource = nullptr;
      if (DosGetResource(block->hmod, RT_POINTER, block->resid, &resource) != NO_ERROR) {
        result = false;
        break;
      }
      std::memcpy(data, resource, size);
      DosFreeResource(resource);
      break;
    }
    case ICON_DATA: result = block->cbIconData < kShellIconLimit; break;
    default:
      // The shell described no icon: nothing is there to store.
      block->cbIconData = 0;
      break;
  }
  block->fFormat = ICON_DATA;
  return result;
}

bool checkLibraryFile(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  FILESTATUS3 status{};
  const APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != NO_ERROR) return false;
  if (status.attrFile & FILE_DIRECTORY) return false;
  OpenStream file(path, "rb");
  if (!file) return false;
  return streamGetByte(file.get()) == 'L' && streamGetByte(file.get()) == 'I';
}

}  // namespace qrx
