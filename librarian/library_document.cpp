#include "librarian/library_document.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <ostream>
#include <span>
#include <string>

#include "librarian/library_file.h"
#include "library/record_cursor.h"
#include "library/terminal_text.h"

namespace tessaly {

namespace {

constexpr std::string_view kExtension = ".qrx";

}  // namespace

EntryView viewOf(const IconEntry& entry) {
  return EntryView{entry.name, entry.iconSize, entry.coding,
                   static_cast<std::uint16_t>(entry.packedData.size())};
}

LibraryDocument::LibraryDocument() = default;
LibraryDocument::~LibraryDocument() = default;

std::string libraryPathFor(std::string_view pathArgument) {
  std::string path(pathArgument);
  const bool hasExtension =
      path.size() >= kExtension.size() &&
      foldEntryName(path.substr(path.size() - kExtension.size())) == kExtension;
  if (!hasExtension) path += kExtension;
  return path;
}

void LibraryDocument::reset() {
  file_.reset();
  entries_ = decltype(entries_)(&memory_);
  names_ = decltype(names_)(&memory_);
  held_ = decltype(held_)(&memory_);
  memory_.release();
  lost_ = false;
  nameIndex_.clear();
  indexValid_ = false;
  lookupsWithoutIndex_ = 0;
  modified_ = false;
}

OpenOutcome LibraryDocument::open(std::string_view pathArgument, OpenOptions options,
                                  std::ostream& out) {
  path_ = libraryPathFor(pathArgument);
  reset();
  if (path_.size() >= PATH_MAX) {
    out << "Library path is too long: " << printable(path_) << "\n";
    return OpenOutcome::PathTooLong;
  }
  auto file = std::make_unique<LibraryFile>(&memory_);
  if (const Result<Done, LibraryFile::OpenFailure> opened = file->open(path_); !opened) {
    switch (opened.error().kind) {
      case LibraryFile::OpenFailure::Kind::Missing:
        header_ = LibraryHeader{};
        header_.setName(pathArgument);
        return OpenOutcome::Created;
      case LibraryFile::OpenFailure::Kind::TooLong:
        out << "Library path is too long: " << printable(path_) << "\n";
        return OpenOutcome::PathTooLong;
      case LibraryFile::OpenFailure::Kind::Unreadable:
        out << "Cannot read library " << printable(path_) << ": " << opened.error().why
            << ", exiting\n";
        return OpenOutcome::Unreadable;
    }
  }
  file_ = std::move(file);
  return load(options, out);
}

OpenOutcome LibraryDocument::openBytes(std::span<const std::uint8_t> bytes,
                                       std::string_view pathArgument, OpenOptions options,
                                       std::ostream& out) {
  path_ = libraryPathFor(pathArgument);
  reset();
  file_ = std::make_unique<LibraryFile>(&memory_);
  file_->assign(bytes);
  return load(options, out);
}

OpenOutcome LibraryDocument::load(OpenOptions options, std::ostream& out) {
  if (options.ignoreHeader) {
    recoverRecords(options);
  } else {
    const Result<LibraryHeader, FormatError> parsed =
        LibraryHeader::parse(file_->bytesAt(0, LibraryHeader::kSize));
    if (!file_->lost() && (!parsed || !parsed->hasLibrarySignature())) {
      out << "Invalid library header, exiting\n";
      return OpenOutcome::InvalidHeader;
    }
    if (parsed) header_ = *parsed;
    if (!file_->lost() && !loadRecords(options, out)) {
      entries_.clear();
      return OpenOutcome::Damaged;
    }
  }
  if (file_->lost()) {
    // Not a damaged library: one that could not be read. Nothing of it may be written back.
    out << kLibraryLostMessage << "\n";
    entries_.clear();
    return OpenOutcome::Unreadable;
  }
  header_.recordCount = static_cast<std::int16_t>(entryCount());
  if (options.undelete) modified_ = true;
  return OpenOutcome::Loaded;
}

// The normal load: exactly recordCount records after the header, and nothing after them. Anything
// else means that a save would lose or invent data, so the library is refused as damaged.
bool LibraryDocument::loadRecords(OpenOptions options, std::ostream& out) {
  const int count = header_.recordCount;
  auto damaged = [&](const std::string& reason) {
    out << "Library " << printable(path_) << " is damaged (" << reason
        << "), use -f to repair it\n";
    return false;
  };
  if (count < 0) return damaged("negative record count " + std::to_string(count));

  RecordCursor cursor(*file_);
  // Only reserved: the pages are not touched until the entries go there.
  entries_.reserve(static_cast<std::size_t>(count));
  names_.reserve(static_cast<std::size_t>(count) * 16);
  for (int i = 0; i < count; ++i) {
    const Result<RecordView, FormatError> record = cursor.next();
    if (file_->lost()) return false;
    if (!record)
      return damaged("record " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                     describe(record.error()));
    keepRecord(*record, options);
  }
  if (cursor.offset() != file_->size())
    return damaged(std::to_string(file_->size() - cursor.offset()) + " bytes after the last of " +
                   std::to_string(count) + " records");
  return true;
}

// The recovery load: the header is not trusted, records are found by their signature byte pairs
// from the first byte of the file on. What cannot be read as a record is skipped.
void LibraryDocument::recoverRecords(OpenOptions options) {
  RecordCursor cursor(*file_, 0);
  for (int examined = 0; examined < RecoveryRecordLimit && !file_->lost(); ++examined) {
    if (!cursor.toNextSignature()) break;
    const Result<RecordView, FormatError> record = cursor.next();
    if (!record) {
      cursor.moveTo(cursor.offset() + 1);
      continue;
    }
    keepRecord(*record, options);
  }
  // Nothing of the old header was read; give it the values a repair gives it, so that a save
  // after a recovery load writes a defined header.
  initialiseRepairedHeader();
}

void LibraryDocument::keepRecord(const RecordView& record, OpenOptions options) {
  const bool restored = options.undelete && record.isDeleted();
  if ((!record.isLive() && !restored) || entryCount() >= kMaxEntries) {
    modified_ = true;  // the file is rewritten without it
    return;
  }
  Entry entry;
  setName(entry, record.name);
  entry.iconSize = record.fields.iconSize;
  entry.coding = record.fields.coding;
  entry.packedSize = static_cast<std::uint16_t>(record.fields.packedSize);
  entry.place = record.offset;
  entry.recordNameLength = static_cast<std::uint8_t>(record.name.size());
  entry.recordAsSaved = !restored;
  entries_.push_back(entry);
}

EntryView LibraryDocument::entryView(int index) const {
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  return EntryView{nameOf(entry), entry.iconSize, entry.coding, entry.packedSize};
}

std::span<const std::uint8_t> LibraryDocument::packedData(int index) const {
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  if (!entry.inFile()) return held_[entry.heldAt()];
  const std::span<const std::uint8_t> bytes = file_->bytesAt(entry.packedAt(), entry.packedSize);
  return bytes.first(std::min<std::size_t>(bytes.size(), entry.packedSize));
}

IconEntry LibraryDocument::entry(int index) const {
  const EntryView view = entryView(index);
  IconEntry copy;
  copy.name.assign(view.name);
  copy.iconSize = view.iconSize;
  copy.coding = view.coding;
  const std::span<const std::uint8_t> packed = packedData(index);
  copy.packedData.assign(packed.begin(), packed.end());
  return copy;
}

void LibraryDocument::initialiseRepairedHeader() {
  header_ = LibraryHeader{};
  header_.setName(kRepairedLibraryName);
  header_.recordCount = static_cast<std::int16_t>(entryCount());
}

void LibraryDocument::rebuildIndex() const {
  nameIndex_.clear();
  const int count = entryCount();
  nameIndex_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    nameIndex_.emplace(foldEntryName(nameOf(entries_[static_cast<std::size_t>(i)])), i);
  indexValid_ = true;
}

int LibraryDocument::scanFor(std::string_view name) const {
  const int count = entryCount();
  for (int i = 0; i < count; ++i) {
    if (sameEntryName(nameOf(entries_[static_cast<std::size_t>(i)]), name)) return i;
  }
  return -1;
}

int LibraryDocument::findIcon(std::string_view name) const {
  if (!indexValid_) {
    if (++lookupsWithoutIndex_ <= kLookupsBeforeIndex) return scanFor(name);
    rebuildIndex();
  }
  const auto found = nameIndex_.find(foldEntryName(name));
  return found == nameIndex_.end() ? -1 : found->second;
}

void LibraryDocument::setName(Entry& entry, std::string_view name) {
  name = name.substr(0, kMaxNameLength);
  // A name that fits where the old one was goes there: lower-casing never lengthens a name.
  if (name.size() > entry.nameLength) {
    entry.nameAt = static_cast<std::uint32_t>(names_.size());
    names_.append(name);
  } else {
    names_.replace(entry.nameAt, name.size(), name);
  }
  entry.nameLength = static_cast<std::uint8_t>(name.size());
}

LibraryDocument::Entry LibraryDocument::heldEntry(IconEntry icon) {
  Entry entry;
  setName(entry, icon.name);
  entry.iconSize = icon.iconSize;
  entry.coding = icon.coding;
  // A size beyond the field's range makes the save refuse the entry, as it refuses any entry
  // whose record no reader would accept.
  entry.packedSize = static_cast<std::uint16_t>(
      std::min<std::size_t>(icon.packedData.size(), std::numeric_limits<std::uint16_t>::max()));
  entry.place = Entry::kHeld | held_.size();
  held_.emplace_back(icon.packedData.begin(), icon.packedData.end());
  return entry;
}

bool LibraryDocument::addOrReplace(IconEntry icon) {
  const int place = findIcon(icon.name);
  if (place >= 0) {
    // The same folded name: the index stays right. The replaced entry's packed data goes.
    Entry& replaced = entries_[static_cast<std::size_t>(place)];
    if (!replaced.inFile()) held_[replaced.heldAt()].clear();
    replaced = heldEntry(std::move(icon));
  } else {
    if (entryCount() >= kMaxEntries) return false;
    if (indexValid_) nameIndex_.emplace(foldEntryName(icon.name), entryCount());
    entries_.push_back(heldEntry(std::move(icon)));
  }
  header_.recordCount = static_cast<std::int16_t>(entryCount());
  modified_ = true;
  return true;
}

void LibraryDocument::changed() {
  indexValid_ = false;
  lookupsWithoutIndex_ = 0;
  header_.recordCount = static_cast<std::int16_t>(entryCount());
  modified_ = true;
}

bool LibraryDocument::appendEntry(IconEntry icon) {
  if (entryCount() >= kMaxEntries) return false;
  entries_.push_back(heldEntry(std::move(icon)));
  changed();
  return true;
}

void LibraryDocument::removeEntry(int index) {
  const Entry& removed = entries_[static_cast<std::size_t>(index)];
  if (!removed.inFile()) held_[removed.heldAt()].clear();
  entries_.erase(entries_.begin() + index);
  changed();
}

void LibraryDocument::renameEntry(int index, std::string_view name) {
  Entry& entry = entries_[static_cast<std::size_t>(index)];
  // While the record can be copied whole, its name is the entry's.
  entry.recordAsSaved = entry.recordAsSaved && name == nameOf(entry);
  setName(entry, name);
  changed();
}

void LibraryDocument::reorder(std::span<const std::size_t> order) {
  std::pmr::vector<Entry> sorted(&memory_);
  sorted.reserve(entries_.size());
  for (std::size_t place : order) sorted.push_back(entries_[place]);
  entries_ = std::move(sorted);
  changed();
}

void LibraryDocument::setLibraryName(std::string_view name) {
  header_.setName(name);
  modified_ = true;
}

namespace {

// Gathers a file's contents in memory.
class BytesSink : public ContentSink {
 public:
  explicit BytesSink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool put(std::span<const std::uint8_t> piece) override {
    bytes_.insert(bytes_.end(), piece.begin(), piece.end());
    return true;
  }
  bool copy(int from, std::uint64_t at, std::uint64_t size) override {
    const std::size_t end = bytes_.size();
    bytes_.resize(end + static_cast<std::size_t>(size));
    return readExactlyAt(from, at, std::span(bytes_).subspan(end));
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

}  // namespace

std::vector<std::uint8_t> LibraryDocument::toBytes() const {
  std::vector<std::uint8_t> bytes;
  BytesSink sink(bytes);
  if (!writeRecords(sink)) bytes.clear();
  return bytes;
}

bool LibraryDocument::writeRecords(ContentSink& sink) const {
  LibraryHeader header = header_;
  header.recordCount = static_cast<std::int16_t>(entryCount());
  if (!sink.put(header.toBytes())) return false;

  // Records that stand in the old file as they are saved, one after another there as here, go
  // over in one piece: the kernel copies them where it can.
  const int fd = file_ ? file_->descriptor() : -1;
  std::uint64_t runAt = 0;
  std::uint64_t runLength = 0;
  auto flushRun = [&] {
    const bool ok = runLength == 0 || sink.copy(fd, runAt, runLength);
    runLength = 0;
    return ok;
  };

  for (int i = 0; i < entryCount(); ++i) {
    const Entry& entry = entries_[static_cast<std::size_t>(i)];
    if (fd >= 0 && entry.recordAsSaved) {
      if (runLength > 0 && entry.place != runAt + runLength && !flushRun()) return false;
      if (runLength == 0) runAt = entry.place;
      runLength += entry.recordEnd() - entry.place;
      continue;
    }
    if (!flushRun()) return false;
    EntryFields fields;
    fields.signature = LiveEntrySignature;
    fields.packedSize = static_cast<std::int16_t>(entry.packedSize);
    fields.iconSize = entry.iconSize;
    fields.coding = entry.coding;
    const std::string_view name = nameOf(entry);
    fields.nameLength = static_cast<std::int16_t>(name.size());
    // Every entry got here through a checked load or a checked add; one that is not writable
    // would make the record count wrong, so the save fails instead.
    if (entry.packedSize > static_cast<std::size_t>(kMaxPackedSize) ||
        fields.check() != FormatError::None)
      return false;
    const auto* nameBytes = reinterpret_cast<const std::uint8_t*>(name.data());
    if (!sink.put(fields.toBytes()) || !sink.put({nameBytes, name.size()})) return false;
    const std::span<const std::uint8_t> packed = packedData(i);
    // A record that could not be read back must not be saved cut short.
    if (packed.size() != entry.packedSize || !sink.put(packed)) return false;
  }
  return flushRun();
}

bool LibraryDocument::libraryLost() const { return lost_ || (file_ && file_->lost()); }

bool LibraryDocument::save(std::ostream& out) {
  if (!replaceFile(
          path_, [this](ContentSink& sink) { return writeRecords(sink); }, *fileOutput_)) {
    // The records are copied from the old file: its loss may be why.
    if (file_) file_->checkLength();
    if (!libraryLost()) out << "Could not write file " << printable(path_) << "\n";
    return false;
  }
  modified_ = false;
  return true;
}

void LibraryDocument::repair(std::ostream& out) {
  initialiseRepairedHeader();
  // The library path always ends in ".qrx": x.qrx is written as x.new first.
  const std::string newPath = path_.substr(0, path_.size() - 3) + "new";
  const Result<Done, ReplaceViaFailure> replaced = replaceFileVia(
      path_, newPath, [this](ContentSink& sink) { return writeRecords(sink); }, *fileOutput_);
  if (!replaced) {
    switch (replaced.error()) {
      case ReplaceViaFailure::WriteFailed:
        // The records are copied from the old file: its loss may be why.
        if (file_) file_->checkLength();
        if (!libraryLost()) out << "Could not write file " << printable(newPath) << "\n";
        return;
      case ReplaceViaFailure::RenameFailed:
        // The repaired library stays in the new file; the old one is untouched.
        out << "Could not write file " << printable(path_) << "\n";
        return;
    }
  }
  modified_ = false;
  out << "Library " << printable(path_) << " repaired\n";
}

bool LibraryDocument::close(std::ostream& out) {
  const bool saved = !modified_ || save(out);
  const bool lost = libraryLost();
  reset();
  lost_ = lost;
  return saved;
}

}  // namespace tessaly
