#include "librarian/library_document.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ostream>
#include <span>
#include <string>

#include "librarian/terminal_text.h"

namespace tessaly {

namespace {

constexpr std::string_view kExtension = ".qrx";

char foldLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

enum class ReadStatus { Read, Missing, Unreadable, TooLong };

}  // namespace

// The bytes of a whole library file. A library of thousands of icons is megabytes long, and most
// runs look at a few of its entries: the file is mapped rather than copied, so that only the pages
// that are looked at are ever brought in. The mapping is private and read-only; should another
// program cut the file short while it is mapped (libraries are not meant to be changed by two
// programs at once), reading the lost part raises SIGBUS, which glyphbox reports and ends on.
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
    if (mapped_ != nullptr) ::munmap(mapped_, size_);
  }

  std::span<const std::uint8_t> bytes() const {
    if (mapped_ != nullptr) return {mapped_, size_};
    return copied_;
  }

  // Reads everything from `fd`; `mappable` is the size of a regular file, 0 for anything else.
  bool readAll(int fd, std::size_t mappable) {
    if (mappable > 0) {
      void* area = ::mmap(nullptr, mappable, PROT_READ, MAP_PRIVATE, fd, 0);
      if (area != MAP_FAILED) {
        mapped_ = static_cast<std::uint8_t*>(area);
        size_ = mappable;
        return true;
      }
    }
    std::uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      copied_.insert(copied_.end(), chunk, chunk + n);
    }
  }

  void assign(std::span<const std::uint8_t> bytes) { copied_.assign(bytes.begin(), bytes.end()); }

 private:
  std::uint8_t* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::vector<std::uint8_t> copied_;
};

namespace {

// Reads a whole file. Only a path that names nothing (or runs through something that is not a
// directory) counts as missing: anything that is there but cannot be read must not be mistaken for
// a new, empty library, which the end of the run would write over it.
ReadStatus readWholeFile(const std::string& path, FileBytes& bytes, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::Missing;
    if (errno == ENAMETOOLONG) return ReadStatus::TooLong;
    why = std::strerror(errno);
    return ReadStatus::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : std::strerror(errno);
    ::close(fd);
    return ReadStatus::Unreadable;
  }
  const bool read =
      bytes.readAll(fd, S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0);
  if (!read) why = std::strerror(errno);
  ::close(fd);
  return read ? ReadStatus::Read : ReadStatus::Unreadable;
}

}  // namespace

EntryView viewOf(const IconEntry& entry) {
  return EntryView{entry.name, entry.iconSize, entry.coding, entry.packedData};
}

LibraryDocument::LibraryDocument() = default;
LibraryDocument::~LibraryDocument() = default;

std::string libraryPathFor(std::string_view pathArgument) {
  std::string path(pathArgument);
  const bool hasExtension = path.size() >= kExtension.size() &&
                            foldName(path.substr(path.size() - kExtension.size())) == kExtension;
  if (!hasExtension) path += kExtension;
  return path;
}

std::string foldName(std::string_view name) {
  std::string folded(name);
  for (char& ch : folded) ch = foldLetter(ch);
  return folded;
}

OpenOutcome LibraryDocument::open(std::string_view pathArgument, OpenOptions options,
                                  std::ostream& out) {
  path_ = libraryPathFor(pathArgument);
  entries_.clear();
  stored_.clear();
  file_.reset();
  materialised_ = true;
  indexValid_ = false;
  lookupsWithoutIndex_ = 0;
  modified_ = false;

  if (path_.size() >= PATH_MAX) {
    out << "Library path is too long: " << printable(path_) << "\n";
    return OpenOutcome::PathTooLong;
  }
  auto file = std::make_unique<FileBytes>();
  std::string why;
  switch (readWholeFile(path_, *file, why)) {
    case ReadStatus::Missing:
      header_ = LibraryHeader{};
      header_.setName(pathArgument);
      return OpenOutcome::Created;
    case ReadStatus::TooLong:
      out << "Library path is too long: " << printable(path_) << "\n";
      return OpenOutcome::PathTooLong;
    case ReadStatus::Unreadable:
      out << "Cannot read library " << printable(path_) << ": " << why << ", exiting\n";
      return OpenOutcome::Unreadable;
    case ReadStatus::Read: break;
  }
  file_ = std::move(file);
  return loadBytes(file_->bytes(), options, out);
}

OpenOutcome LibraryDocument::openBytes(std::span<const std::uint8_t> bytes,
                                       std::string_view pathArgument, OpenOptions options,
                                       std::ostream& out) {
  path_ = libraryPathFor(pathArgument);
  entries_.clear();
  indexValid_ = false;
  lookupsWithoutIndex_ = 0;
  modified_ = false;
  file_ = std::make_unique<FileBytes>();
  file_->assign(bytes);
  return loadBytes(file_->bytes(), options, out);
}

OpenOutcome LibraryDocument::loadBytes(std::span<const std::uint8_t> bytes, OpenOptions options,
                                       std::ostream& out) {
  stored_.clear();
  materialised_ = false;
  if (options.ignoreHeader) {
    recoverRecords(bytes, options);
  } else {
    const Parsed<LibraryHeader> parsed = LibraryHeader::parse(bytes);
    if (!parsed.ok() || !parsed.value.hasLibrarySignature()) {
      out << "Invalid library header, exiting\n";
      return OpenOutcome::InvalidHeader;
    }
    header_ = parsed.value;
    if (!loadRecords(bytes, options, out)) {
      stored_.clear();
      return OpenOutcome::Damaged;
    }
  }
  header_.recordCount = static_cast<std::int16_t>(entryCount());
  if (options.undelete) modified_ = true;
  return OpenOutcome::Loaded;
}

// The normal load: exactly recordCount records after the header, and nothing after them. Anything
// else means that a save would lose or invent data, so the library is refused as damaged.
bool LibraryDocument::loadRecords(std::span<const std::uint8_t> all, OpenOptions options,
                                  std::ostream& out) {
  const int count = header_.recordCount;
  auto damaged = [&](const std::string& reason) {
    out << "Library " << printable(path_) << " is damaged (" << reason
        << "), use -f to repair it\n";
    return false;
  };
  if (count < 0) return damaged("negative record count " + std::to_string(count));

  std::size_t pos = LibraryHeader::Size;
  stored_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Parsed<EntryFields> record = EntryFields::parse(all.subspan(pos));
    if (!record.ok())
      return damaged("record " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                     describe(record.error));
    keepRecord(record.value, pos, options);
    pos += record.size;
  }
  if (pos != all.size())
    return damaged(std::to_string(all.size() - pos) + " bytes after the last of " +
                   std::to_string(count) + " records");
  return true;
}

// The recovery load: the header is not trusted, records are found by their signature byte pairs
// from the first byte of the file on. What cannot be read as a record is skipped.
void LibraryDocument::recoverRecords(std::span<const std::uint8_t> all, OpenOptions options) {
  std::size_t pos = 0;
  for (int examined = 0; examined < RecoveryRecordLimit; ++examined) {
    pos = scanToNextEntry(all, pos);
    if (pos >= all.size()) break;
    const Parsed<EntryFields> record = EntryFields::parse(all.subspan(pos));
    if (!record.ok()) {
      ++pos;
      continue;
    }
    keepRecord(record.value, pos, options);
    pos += record.size;
  }
  // Nothing of the old header was read; give it the values a repair gives it, so that a save
  // after a recovery load writes a defined header.
  initialiseRepairedHeader();
}

std::size_t LibraryDocument::scanToNextEntry(std::span<const std::uint8_t> bytes,
                                             std::size_t from) {
  return findEntrySignature(bytes, from);
}

void LibraryDocument::keepRecord(EntryFields fields, std::size_t at, OpenOptions options) {
  if (options.undelete && fields.signature == DeletedEntrySignature)
    fields.signature = LiveEntrySignature;
  if (fields.signature != LiveEntrySignature || static_cast<int>(stored_.size()) >= MaxEntries) {
    modified_ = true;  // the file is rewritten without it
    return;
  }
  StoredRecord record;
  record.at = at;
  record.nameLength = static_cast<std::uint8_t>(fields.nameLength);
  record.packedSize = static_cast<std::uint16_t>(fields.packedSize);
  record.iconSize = fields.iconSize;
  record.coding = fields.coding;
  stored_.push_back(record);
}

EntryView LibraryDocument::viewOf(const StoredRecord& record, std::span<const std::uint8_t> bytes) {
  const std::size_t nameAt = record.at + EntryFields::Size;
  return EntryView{
      std::string_view(reinterpret_cast<const char*>(bytes.data() + nameAt), record.nameLength),
      record.iconSize, record.coding, bytes.subspan(nameAt + record.nameLength, record.packedSize)};
}

void LibraryDocument::materialise() const {
  if (materialised_) return;
  const std::span<const std::uint8_t> bytes = file_->bytes();
  entries_.clear();
  entries_.reserve(stored_.size());
  for (const StoredRecord& record : stored_) {
    IconEntry entry;
    entry.signature = LiveEntrySignature;
    entry.iconSize = record.iconSize;
    entry.coding = record.coding;
    const EntryView view = viewOf(record, bytes);
    entry.name.assign(view.name);
    entry.packedData.assign(view.packedData.begin(), view.packedData.end());
    entries_.push_back(std::move(entry));
  }
  stored_.clear();
  stored_.shrink_to_fit();
  file_.reset();
  materialised_ = true;
}

const std::vector<IconEntry>& LibraryDocument::entries() const {
  materialise();
  return entries_;
}

int LibraryDocument::entryCount() const {
  return static_cast<int>(materialised_ ? entries_.size() : stored_.size());
}

EntryView LibraryDocument::entryView(int index) const {
  const auto i = static_cast<std::size_t>(index);
  if (materialised_) return tessaly::viewOf(entries_[i]);
  return viewOf(stored_[i], file_->bytes());
}

void LibraryDocument::initialiseRepairedHeader() {
  header_ = LibraryHeader{};
  header_.setName(RepairedLibraryName);
  header_.recordCount = static_cast<std::int16_t>(entryCount());
}

void LibraryDocument::rebuildIndex() const {
  nameIndex_.clear();
  const int count = entryCount();
  nameIndex_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) nameIndex_.emplace(foldName(entryView(i).name), i);
  indexValid_ = true;
}

int LibraryDocument::scanFor(std::string_view name) const {
  const int count = entryCount();
  for (int i = 0; i < count; ++i) {
    const std::string_view stored = entryView(i).name;
    if (stored.size() != name.size()) continue;
    std::size_t k = 0;
    while (k < name.size() && foldLetter(stored[k]) == foldLetter(name[k])) ++k;
    if (k == name.size()) return i;
  }
  return -1;
}

int LibraryDocument::findIcon(std::string_view name) const {
  if (!indexValid_) {
    if (++lookupsWithoutIndex_ <= LookupsBeforeIndex) return scanFor(name);
    rebuildIndex();
  }
  const auto found = nameIndex_.find(foldName(name));
  return found == nameIndex_.end() ? -1 : found->second;
}

bool LibraryDocument::addOrReplace(IconEntry entry) {
  materialise();
  const int place = findIcon(entry.name);
  if (place >= 0) {
    entries_[static_cast<std::size_t>(place)] =
        std::move(entry);  // same folded name: index unchanged
  } else {
    if (entryCount() >= MaxEntries) return false;
    if (indexValid_) nameIndex_.emplace(foldName(entry.name), entryCount());
    entries_.push_back(std::move(entry));
  }
  header_.recordCount = static_cast<std::int16_t>(entries_.size());
  modified_ = true;
  return true;
}

std::vector<IconEntry>& LibraryDocument::editEntries() {
  materialise();
  indexValid_ = false;
  lookupsWithoutIndex_ = 0;
  modified_ = true;
  return entries_;
}

void LibraryDocument::setLibraryName(std::string_view name) {
  header_.setName(name);
  modified_ = true;
}

std::vector<std::uint8_t> LibraryDocument::toBytes() const {
  std::vector<std::uint8_t> bytes;
  const bool written = writeRecords([&](std::span<const std::uint8_t> piece) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return true;
  });
  if (!written) bytes.clear();
  return bytes;
}

bool LibraryDocument::writeRecords(const ContentWriter& put) const {
  LibraryHeader header = header_;
  const int count = entryCount();
  header.recordCount = static_cast<std::int16_t>(count);
  if (!put(header.toBytes())) return false;
  for (int i = 0; i < count; ++i) {
    const EntryView entry = entryView(i);
    EntryFields fields;
    fields.signature = LiveEntrySignature;
    fields.packedSize = entry.packedSize();
    fields.iconSize = entry.iconSize;
    fields.coding = entry.coding;
    fields.nameLength = static_cast<std::int16_t>(entry.name.size());
    // Every entry got here through a checked load or a checked add; one that is not writable
    // would make the record count wrong, so the save fails instead.
    if (entry.name.size() > static_cast<std::size_t>(MaxNameLength) ||
        entry.packedData.size() > static_cast<std::size_t>(MaxPackedSize) ||
        fields.check() != FormatError::None)
      return false;
    const auto* name = reinterpret_cast<const std::uint8_t*>(entry.name.data());
    if (!put(fields.toBytes()) || !put({name, entry.name.size()}) || !put(entry.packedData))
      return false;
  }
  return true;
}

bool LibraryDocument::save(std::ostream& out) {
  if (!replaceFile(
          path_, [this](const ContentWriter& put) { return writeRecords(put); }, *fileOutput_)) {
    out << "Could not write file " << printable(path_) << "\n";
    return false;
  }
  modified_ = false;
  return true;
}

void LibraryDocument::repair(std::ostream& out) {
  initialiseRepairedHeader();
  // The library path always ends in ".qrx": x.qrx is written as x.new first.
  const std::string newPath = path_.substr(0, path_.size() - 3) + "new";
  switch (replaceFileVia(
      path_, newPath, [this](const ContentWriter& put) { return writeRecords(put); },
      *fileOutput_)) {
    case ReplaceViaStatus::WriteFailed:
      out << "Could not write file " << printable(newPath) << "\n";
      return;
    case ReplaceViaStatus::RenameFailed:
      // The repaired library stays in the new file; the old one is untouched.
      out << "Could not write file " << printable(path_) << "\n";
      return;
    case ReplaceViaStatus::Done: break;
  }
  modified_ = false;
  out << "Library " << printable(path_) << " repaired\n";
}

bool LibraryDocument::close(std::ostream& out) {
  const bool saved = !modified_ || save(out);
  entries_.clear();
  stored_.clear();
  file_.reset();
  materialised_ = true;
  nameIndex_.clear();
  indexValid_ = false;
  lookupsWithoutIndex_ = 0;
  return saved;
}

}  // namespace tessaly
