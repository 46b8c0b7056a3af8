#include "librarian/library_document.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "librarian/terminal_text.h"

namespace tessaly {

namespace {

constexpr std::string_view kExtension = ".qrx";

char foldLetter(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

enum class ReadStatus { Read, Missing, Unreadable, TooLong };

// Reads a whole file. Only a path that names nothing (or runs through something that is not a
// directory) counts as missing: anything that is there but cannot be read must not be mistaken for
// a new, empty library, which the end of the run would write over it.
ReadStatus readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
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
  if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      return ReadStatus::Unreadable;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return ReadStatus::Read;
}

}  // namespace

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

OpenOutcome LibraryDocument::open(std::string_view pathArgument, OpenOptions options, std::ostream& out) {
  path_ = libraryPathFor(pathArgument);
  entries_.clear();
  indexValid_ = false;
  modified_ = false;

  if (path_.size() >= PATH_MAX) {
    out << "Library path is too long: " << printable(path_) << "\n";
    return OpenOutcome::PathTooLong;
  }
  std::vector<std::uint8_t> bytes;
  std::string why;
  switch (readWholeFile(path_, bytes, why)) {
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
    case ReadStatus::Read:
      break;
  }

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
      entries_.clear();
      return OpenOutcome::Damaged;
    }
  }
  header_.recordCount = static_cast<std::int16_t>(entries_.size());
  if (options.undelete) modified_ = true;
  return OpenOutcome::Loaded;
}

// The normal load: exactly recordCount records after the header, and nothing after them. Anything
// else means that a save would lose or invent data, so the library is refused as damaged.
bool LibraryDocument::loadRecords(const std::vector<std::uint8_t>& bytes, OpenOptions options, std::ostream& out) {
  const std::span<const std::uint8_t> all(bytes);
  const int count = header_.recordCount;
  auto damaged = [&](const std::string& reason) {
    out << "Library " << printable(path_) << " is damaged (" << reason << "), use -f to repair it\n";
    return false;
  };
  if (count < 0) return damaged("negative record count " + std::to_string(count));

  std::size_t pos = LibraryHeader::Size;
  entries_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Parsed<IconEntry> record = IconEntry::parse(all.subspan(pos));
    if (!record.ok())
      return damaged("record " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                     describe(record.error));
    pos += record.size;
    keepRecord(std::move(record.value), options);
  }
  if (pos != bytes.size())
    return damaged(std::to_string(bytes.size() - pos) + " bytes after the last of " + std::to_string(count) +
                   " records");
  return true;
}

// The recovery load: the header is not trusted, records are found by their signature byte pairs
// from the first byte of the file on. What cannot be read as a record is skipped.
void LibraryDocument::recoverRecords(const std::vector<std::uint8_t>& bytes, OpenOptions options) {
  const std::span<const std::uint8_t> all(bytes);
  std::size_t pos = 0;
  for (int examined = 0; examined < RecoveryRecordLimit; ++examined) {
    pos = scanToNextEntry(all, pos);
    if (pos >= bytes.size()) break;
    Parsed<IconEntry> record = IconEntry::parse(all.subspan(pos));
    if (!record.ok()) {
      ++pos;
      continue;
    }
    pos += record.size;
    keepRecord(std::move(record.value), options);
  }
  // Nothing of the old header was read; give it the values a repair gives it, so that a save
  // after a recovery load writes a defined header.
  initialiseRepairedHeader();
}

std::size_t LibraryDocument::scanToNextEntry(std::span<const std::uint8_t> bytes, std::size_t from) {
  return findEntrySignature(bytes, from);
}

bool LibraryDocument::keepRecord(IconEntry entry, OpenOptions options) {
  if (options.undelete && entry.isDeleted()) entry.signature = LiveEntrySignature;
  if (!entry.isLive() || static_cast<int>(entries_.size()) >= MaxEntries) {
    modified_ = true;  // the file is rewritten without it
    return false;
  }
  entries_.push_back(std::move(entry));
  return true;
}

void LibraryDocument::initialiseRepairedHeader() {
  header_ = LibraryHeader{};
  header_.setName(RepairedLibraryName);
  header_.recordCount = static_cast<std::int16_t>(entries_.size());
}

void LibraryDocument::rebuildIndex() const {
  nameIndex_.clear();
  nameIndex_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) nameIndex_.emplace(foldName(entries_[i].name), static_cast<int>(i));
  indexValid_ = true;
}

int LibraryDocument::findIcon(std::string_view name) const {
  if (!indexValid_) rebuildIndex();
  const auto found = nameIndex_.find(foldName(name));
  return found == nameIndex_.end() ? -1 : found->second;
}

bool LibraryDocument::addOrReplace(IconEntry entry) {
  const int place = findIcon(entry.name);
  if (place >= 0) {
    entries_[static_cast<std::size_t>(place)] = std::move(entry);  // same folded name: index unchanged
  } else {
    if (entryCount() >= MaxEntries) return false;
    nameIndex_.emplace(foldName(entry.name), entryCount());
    entries_.push_back(std::move(entry));
  }
  header_.recordCount = static_cast<std::int16_t>(entries_.size());
  modified_ = true;
  return true;
}

std::vector<IconEntry>& LibraryDocument::editEntries() {
  indexValid_ = false;
  modified_ = true;
  return entries_;
}

void LibraryDocument::setLibraryName(std::string_view name) {
  header_.setName(name);
  modified_ = true;
}

std::vector<std::uint8_t> LibraryDocument::serialise() const {
  std::vector<std::uint8_t> bytes;
  std::size_t total = LibraryHeader::Size;
  for (const IconEntry& entry : entries_) total += entry.recordSize();
  bytes.reserve(total);
  LibraryHeader header = header_;
  header.recordCount = static_cast<std::int16_t>(entries_.size());
  header.appendTo(bytes);
  for (const IconEntry& entry : entries_) entry.appendTo(bytes);
  return bytes;
}

bool LibraryDocument::save(std::ostream& out) {
  if (!replaceFile(path_, serialise(), *fileOutput_)) {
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
  switch (replaceFileVia(path_, newPath, serialise(), *fileOutput_)) {
    case ReplaceViaStatus::WriteFailed:
      out << "Could not write file " << printable(newPath) << "\n";
      return;
    case ReplaceViaStatus::RenameFailed:
      // The repaired library stays in the new file; the old one is untouched.
      out << "Could not write file " << printable(path_) << "\n";
      return;
    case ReplaceViaStatus::Done:
      break;
  }
  modified_ = false;
  out << "Library " << printable(path_) << " repaired\n";
}

bool LibraryDocument::close(std::ostream& out) {
  const bool saved = !modified_ || save(out);
  entries_.clear();
  nameIndex_.clear();
  indexValid_ = false;
  return saved;
}

}  // namespace tessaly
