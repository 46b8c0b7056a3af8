#include "wps/library_access.h"

#include "library/code_stream.h"
#include "library/icon_compressor.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"
#include "library/little_endian.h"
#include "library/record_cursor.h"
#include "platform/dos_calls.h"
#include "wps/file_stream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace qrx {

namespace {

using tessaly::EntryFields;
using tessaly::FormatError;
using tessaly::LibraryHeader;
using tessaly::RecordView;

constexpr std::size_t kBlockHeader = sizeof(ICONINFO);

std::size_t storedNameLength(const char* name) {
  return name == nullptr ? 0 : strnlen(name, tessaly::kMaxNameLength);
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

// Room for the largest record, rounded up so that what follows it is aligned.
constexpr std::size_t kRecordArea =
    (tessaly::kMaxRecordSize + alignof(ICONINFO) - 1) / alignof(ICONINFO) * alignof(ICONINFO);

// A library file as the record cursor reads it through the stream: the bytes of the record being
// read are gathered in a work area of kRecordArea bytes. Records that follow each other are read
// strictly in order; the stream seeks only when the cursor is moved elsewhere.
class StreamBytes final : public tessaly::LibraryBytes {
 public:
  StreamBytes(FileStream* file, unsigned char* area)
      : file_(file), area_(area), position_(static_cast<std::uint64_t>(streamTell(file))) {}

  std::span<const std::uint8_t> bytesAt(std::uint64_t at, std::size_t want) override {
    if (at != heldAt_) {
      if (at != position_) streamSeek(file_, static_cast<long>(at), 0);
      heldAt_ = at;
      held_ = 0;
    }
    want = std::min(want, kRecordArea);
    if (held_ < want) held_ += streamRead(area_ + held_, 1, want - held_, file_);
    position_ = heldAt_ + held_;
    return {area_, held_};
  }

 private:
  FileStream* file_;
  unsigned char* area_;
  std::uint64_t position_;  // of the stream
  std::uint64_t heldAt_ = UINT64_MAX;
  std::size_t held_ = 0;  // bytes of the file from heldAt_ on in the area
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

// The header of a library, read whole from the stream's position; nothing when the file is
// shorter than a header or is no library.
std::optional<LibraryHeader> readHeader(FileStream* file) {
  std::array<std::uint8_t, LibraryHeader::kSize> bytes;
  if (streamRead(bytes.data(), bytes.size(), 1, file) != 1) return std::nullopt;
  const tessaly::Result<LibraryHeader, FormatError> header = LibraryHeader::parse(bytes);
  if (!header || !header->hasLibrarySignature()) return std::nullopt;
  return *header;
}

bool writeHeader(FileStream* file, const LibraryHeader& header) {
  const auto bytes = header.toBytes();
  streamSeek(file, 0, 0);
  return streamWrite(bytes.data(), bytes.size(), 1, file) == 1;
}

RecordIdentity identityOf(const char* library, const RecordView& record) {
  RecordIdentity identity;
  identity.library = library;
  identity.offset = static_cast<ULONG>(record.offset);
  identity.fields = record.fields;
  identity.name.assign(record.name);
  identity.packed.assign(record.packedData.begin(), record.packedData.end());
  return identity;
}

bool isSameRecord(const RecordIdentity& identity, const RecordView& record) {
  const EntryFields& fields = record.fields;
  return fields.packedSize == identity.fields.packedSize &&
         fields.iconSize == identity.fields.iconSize && fields.coding == identity.fields.coding &&
         fields.nameLength == identity.fields.nameLength && record.name == identity.name &&
         std::equal(record.packedData.begin(), record.packedData.end(), identity.packed.begin(),
                    identity.packed.end());
}

// findRecord on an open library; `area` has kRecordArea bytes of room.
RecordSearch findIn(FileStream* file, RecordIdentity& identity, unsigned char* area) {
  if (!readHeader(file)) return RecordSearch::NotFound;
  StreamBytes bytes(file, area);
  tessaly::RecordCursor cursor(bytes);

  // Nearly always the record is still where it was.
  if (identity.offset >= LibraryHeader::kSize) {
    cursor.moveTo(identity.offset);
    const tessaly::Result<RecordView, FormatError> record = cursor.next();
    if (record && isSameRecord(identity, *record)) {
      if (record->isLive()) return RecordSearch::Found;
      // Deleted in place by someone else; a namesake with the same bytes elsewhere is another
      // record and is left alone.
      if (record->isDeleted()) return RecordSearch::AlreadyDeleted;
    }
  }

  cursor.moveTo(LibraryHeader::kSize);
  while (const tessaly::Result<RecordView, FormatError> record = cursor.next()) {
    if (record->isLive() && isSameRecord(identity, *record)) {
      identity.offset = static_cast<ULONG>(record->offset);
      return RecordSearch::Found;
    }
  }
  return RecordSearch::NotFound;
}

}  // namespace

bool readLibrary(const char* path, const char* title, const RecordReceiver& receiver) {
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

  // One work area for the whole read: the record being read, then an icon block whose icon area
  // has room for the decompressor's extra byte.
  constexpr std::size_t iconArea = tessaly::expansionAreaSize(tessaly::MaxIconSize);
  WorkArea work(kRecordArea + kBlockHeader + iconArea);
  if (work.bytes() == nullptr) return false;
  auto* block = reinterpret_cast<ICONINFO*>(work.bytes() + kRecordArea);
  unsigned char* icon = work.bytes() + kRecordArea + kBlockHeader;

  // The header is not examined: its signature and record count are left alone.
  StreamBytes bytes(in.get(), work.bytes());
  if (bytes.bytesAt(0, LibraryHeader::kSize).size() < LibraryHeader::kSize) return true;
  tessaly::RecordCursor cursor(bytes);
  while (const tessaly::Result<RecordView, FormatError> record = cursor.next()) {
    if (!record->isLive()) continue;
    const auto iconSize = static_cast<std::size_t>(record->fields.iconSize);
    tessaly::CodeStream stream(record->fields.coding >> 1);
    const tessaly::DecompressResult expanded = tessaly::decompressIcon(
        stream, record->packedData,
        std::span<std::uint8_t>(icon, tessaly::expansionAreaSize(iconSize)));
    // A damaged record is passed over rather than shown as a broken icon; its lengths still
    // lead to the next one.
    if (!expanded.ok() || expanded.size < iconSize) continue;

    *block = ICONINFO{};
    block->cb = static_cast<ULONG>(kBlockHeader + iconSize);
    block->fFormat = ICON_DATA;
    block->cbIconData = static_cast<ULONG>(iconSize);
    block->pIconData = icon;
    if (receiver) receiver(identityOf(path, *record), block);
  }
  return true;
}

std::optional<RecordIdentity> appendIcon(const char* libraryPath, const char* name,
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
  const std::optional<LibraryHeader> header = readHeader(file.get());
  if (!header || header->recordCount < 0 ||
      static_cast<std::size_t>(header->recordCount) >= tessaly::kMaxLibraryRecords) {
    return std::nullopt;
  }

  WorkArea work(tessaly::compressedBound(input.size()));
  if (work.bytes() == nullptr) return std::nullopt;
  tessaly::CodeStream stream;
  const std::size_t packedSize = tessaly::compressIcon(
      stream, input, std::span<std::uint8_t>(work.bytes(), tessaly::compressedBound(input.size())));
  if (packedSize == 0 || packedSize > static_cast<std::size_t>(tessaly::kMaxPackedSize)) {
    return std::nullopt;
  }

  const std::size_t nameLength = storedNameLength(name);
  EntryFields fields;
  fields.signature = tessaly::LiveEntrySignature;
  fields.packedSize = static_cast<std::int16_t>(packedSize);
  fields.iconSize = static_cast<std::int16_t>(input.size());
  fields.coding = tessaly::kEntryCoding;
  fields.nameLength = static_cast<std::int16_t>(nameLength);
  const auto fixed = fields.toBytes();

  streamSeek(file.get(), 0, 2);
  const long end = streamTell(file.get());
  if (end < static_cast<long>(LibraryHeader::kSize)) return std::nullopt;

  // The record goes in first and the count is raised only once the record is whole, so a
  // failed write never leaves a header that counts a broken record.
  bool whole = streamWrite(fixed.data(), fixed.size(), 1, file.get()) == 1 &&
               (nameLength == 0 || streamWrite(name, nameLength, 1, file.get()) == 1) &&
               streamWrite(work.bytes(), packedSize, 1, file.get()) == 1;
  if (whole) {
    LibraryHeader raised = *header;
    ++raised.recordCount;
    whole = writeHeader(file.get(), raised);
    if (!whole) writeHeader(file.get(), *header);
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

std::optional<RecordIdentity> readRecordAt(const char* libraryPath, ULONG offset) {
  if (offset < LibraryHeader::kSize) return std::nullopt;
  OpenStream file(libraryPath, "rb");
  if (!file) return std::nullopt;
  if (!readHeader(file.get())) return std::nullopt;
  WorkArea work(kRecordArea);
  if (work.bytes() == nullptr) return std::nullopt;
  StreamBytes bytes(file.get(), work.bytes());
  tessaly::RecordCursor cursor(bytes, offset);
  const tessaly::Result<RecordView, FormatError> record = cursor.next();
  if (!record || !record->isLive()) return std::nullopt;
  return identityOf(libraryPath, *record);
}

RecordSearch findRecord(RecordIdentity& record) {
  OpenStream file(record.library.c_str(), "rb");
  if (!file) return RecordSearch::NoLibrary;
  WorkArea work(kRecordArea);
  if (work.bytes() == nullptr) return RecordSearch::NotFound;
  return findIn(file.get(), record, work.bytes());
}

bool markRecordDeleted(RecordIdentity& record) {
  OpenStream file(record.library.c_str(), "r+b");
  if (!file) return false;
  WorkArea work(kRecordArea);
  if (work.bytes() == nullptr) return false;
  switch (findIn(file.get(), record, work.bytes())) {
    case RecordSearch::Found: {
      const unsigned char mark = tessaly::kDeletedMarkByte;
      streamSeek(file.get(), static_cast<long>(record.offset), 0);
      return streamWrite(&mark, 1, 1, file.get()) == 1;
    }
    case RecordSearch::AlreadyDeleted: return true;
    default: return false;
  }
}

bool renameRecord(RecordIdentity& record, const char* name) {
  if (name == nullptr) return false;
  const std::size_t nameLength = storedNameLength(name);
  if (name[nameLength] != '\0') return false;  // cut short, the name would not be the one asked
  OpenStream file(record.library.c_str(), "r+b");
  if (!file) return false;
  {
    WorkArea work(kRecordArea);
    if (work.bytes() == nullptr) return false;
    if (findIn(file.get(), record, work.bytes()) != RecordSearch::Found) return false;
  }
  RecordIdentity renamed = record;
  renamed.fields.nameLength = static_cast<std::int16_t>(nameLength);
  renamed.name.assign(name, nameLength);
  const auto fixed = renamed.fields.toBytes();
  const long at = static_cast<long>(record.offset);
  if (nameLength == record.name.size()) {
    streamSeek(file.get(), at + static_cast<long>(EntryFields::kSize), 0);
    if (nameLength != 0 && streamWrite(name, nameLength, 1, file.get()) != 1) return false;
    record = renamed;
    return true;
  }

  // Everything behind the old name moves with the new one.
  streamSeek(file.get(), 0, 2);
  const long end = streamTell(file.get());
  const long behind = at + static_cast<long>(EntryFields::kSize + record.name.size());
  if (end < behind) return false;
  const auto tailSize = static_cast<std::size_t>(end - behind);
  WorkArea tail(std::max<std::size_t>(tailSize, 1));
  if (tail.bytes() == nullptr) return false;
  streamSeek(file.get(), behind, 0);
  if (tailSize != 0 && streamRead(tail.bytes(), tailSize, 1, file.get()) != 1) return false;
  const long newEnd = end + static_cast<long>(nameLength) - static_cast<long>(record.name.size());
  // A longer file gets its room first: when there is none, nothing has been changed yet.
  if (newEnd > end && !streamTruncate(file.get(), static_cast<unsigned long>(newEnd))) {
    streamTruncate(file.get(), static_cast<unsigned long>(end));
    return false;
  }
  streamSeek(file.get(), at, 0);
  const bool written = streamWrite(fixed.data(), fixed.size(), 1, file.get()) == 1 &&
                       (nameLength == 0 || streamWrite(name, nameLength, 1, file.get()) == 1) &&
                       (tailSize == 0 || streamWrite(tail.bytes(), tailSize, 1, file.get()) == 1);
  if (!written) return false;
  if (newEnd < end && !streamTruncate(file.get(), static_cast<unsigned long>(newEnd))) return false;
  record = renamed;
  return true;
}

std::optional<RecordIdentity> replaceRecord(const RecordIdentity& record, const char* name,
                                            PICONINFO block) {
  RecordIdentity old = record;
  if (findRecord(old) != RecordSearch::Found) return std::nullopt;
  std::optional<RecordIdentity> added = appendIcon(old.library.c_str(), name, block);
  if (!added) return std::nullopt;
  // An append leaves every earlier record where it was, so the old one is found at once. Should
  // the file have been changed in between, the old record stays live beside the new one: an
  // icon too many, never one lost.
  markRecordDeleted(old);
  return added;
}

void markIconDeleted(const char* path, ULONG offset) {
  if (offset < LibraryHeader::kSize) return;
  OpenStream file(path, "r+b");
  if (!file) return;
  // Only a live record's first byte is overwritten: an offset that went stale (the library was
  // rewritten meanwhile) must not hit the middle of another record.
  std::array<std::uint8_t, 2> signature;
  streamSeek(file.get(), static_cast<long>(offset), 0);
  if (streamRead(signature.data(), 1, 2, file.get()) != 2) return;
  if (tessaly::readLe16(signature.data()) != tessaly::LiveEntrySignature) return;
  const unsigned char mark = tessaly::kDeletedMarkByte;
  streamSeek(file.get(), static_cast<long>(offset), 0);
  streamWrite(&mark, 1, 1, file.get());
}

void writeLibraryName(const char* path, const char* name) {
  if (name == nullptr) return;
  OpenStream file(path, "r+b");
  if (!file) return;
  // A header that was not read whole, or that is no library's, is never written.
  std::optional<LibraryHeader> header = readHeader(file.get());
  if (!header) return;
  header->setName(std::string_view(name, storedNameLength(name)));
  writeHeader(file.get(), *header);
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
  const int first = streamGetByte(file.get());
  const int second = streamGetByte(file.get());
  if (first < 0 || second < 0) return false;
  const std::array<std::uint8_t, 2> start = {static_cast<std::uint8_t>(first),
                                             static_cast<std::uint8_t>(second)};
  return tessaly::startsWithLibrarySignature(start);
}

}  // namespace qrx
