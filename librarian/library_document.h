#pragma once
// The librarian's copy of one library file: its header, its directory of entries, the path it came
// from and whether it has changed since.
//
// glyphbox opens exactly one document per run, lets the switches work on it in memory and closes
// it at the end, which rewrites the whole file when anything changed. The file is never changed in
// part: a save writes a complete new file beside the old one and renames it over it, so a failed
// save leaves the old library as it was.
//
// Loading reads the header and every record's fixed part and name, in order; the packed icons stay
// in the file (library_file.h) until something wants one, and a save copies the records that did
// not change from the old file into the new one. Added icons are held in memory.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/file_replace.h"
#include "librarian/bulk_memory.h"
#include "library/library_format.h"

namespace tessaly {

// What glyphbox prints before it ends (with exit status 9) when the library file could not be read,
// or was cut short by another program, while it was in use.
inline constexpr std::string_view kLibraryLostMessage =
    "The library file changed or could not be read while in use, exiting";

// The run settings that change how a library is loaded.
struct OpenOptions {
  bool ignoreHeader = false;  // recovery load: find records by their signatures, ignore the header
  bool undelete = false;      // turn records marked deleted back into live ones
};

enum class OpenOutcome {
  Loaded,         // an existing library was read (possibly by the recovery load)
  Created,        // no file there: a new, empty library that is written only once it changes
  InvalidHeader,  // shorter than a header, or not a library signature
  Damaged,        // the header is fine but the records are not what it promises
  Unreadable,     // something is there but cannot be read (a directory, no permission, ...)
  PathTooLong,    // the path is longer than the system accepts
};

// One entry of the directory: its fields and name, without its packed data. Valid until the
// document is changed or closed.
struct EntryView {
  std::string_view name;
  std::int16_t iconSize = 0;
  std::int16_t coding = kEntryCoding;
  std::uint16_t packedBytes = 0;

  std::int16_t packedSize() const { return static_cast<std::int16_t>(packedBytes); }
};

EntryView viewOf(const IconEntry& entry);

class LibraryFile;

class LibraryDocument {
 public:
  // The most records a recovery load examines.
  static constexpr int RecoveryRecordLimit = 30000;
  // The most entries a library can hold (the width of its record count).
  static constexpr int kMaxEntries = static_cast<int>(kMaxLibraryRecords);
  // The name a repaired (or recovered) header gets.
  static constexpr std::string_view kRepairedLibraryName = "Fixed library";

  LibraryDocument();
  ~LibraryDocument();
  LibraryDocument(const LibraryDocument&) = delete;
  LibraryDocument& operator=(const LibraryDocument&) = delete;

  // Loads the library named by `pathArgument` (".qrx" added when it does not end in it, in any
  // case). Prints what went wrong, if anything, to `out`; the caller ends the run with status 9
  // for every outcome but Loaded and Created.
  OpenOutcome open(std::string_view pathArgument, OpenOptions options, std::ostream& out);
  // The same on the bytes of a library file already in memory; nothing is read from disk.
  OpenOutcome openBytes(std::span<const std::uint8_t> bytes, std::string_view pathArgument,
                        OpenOptions options, std::ostream& out);

  // Index of the first entry whose name equals `name` when the letters A to Z are taken as a to z,
  // or -1.
  int findIcon(std::string_view name) const;

  // Appends `entry`, or puts it in the place of the first entry of the same name (findIcon),
  // keeping that place. Returns false, changing nothing, when the library is full.
  bool addOrReplace(IconEntry entry);

  // Writes the whole library to `path` (through a temporary file and a rename). On failure prints
  // "Could not write file " + path (unless the library was lost, libraryLost()), leaves the old
  // file untouched and keeps `modified`.
  bool save(std::ostream& out);

  // Gives the header the values of a new library named "Fixed library" (keeping the entries),
  // writes the library to the ".new" file beside it and renames that over the library.
  void repair(std::ostream& out);

  // Saves when modified. Returns false when that save failed.
  bool close(std::ostream& out);

  // --- The directory, read-only -----------------------------------------------------------
  int entryCount() const { return static_cast<int>(entries_.size()); }
  EntryView entryView(int index) const;
  // The entry's packed data: valid until the next call, or until the document changes. Shorter
  // than its packedSize only when the library file could not be read there (or was cut short
  // behind glyphbox's back).
  std::span<const std::uint8_t> packedData(int index) const;
  // A whole copy of one entry.
  IconEntry entry(int index) const;
  const LibraryHeader& header() const { return header_; }
  const std::string& path() const { return path_; }
  bool modified() const { return modified_; }
  // The library file could not be read, or was cut short by another program, while in use: what
  // the document holds may be incomplete, and nothing of it may be saved. Still told after close.
  bool libraryLost() const;

  // --- Editing; each marks the document modified --------------------------------------------
  // (Names longer than 129 characters are cut to 129.)
  // Appends without looking for a namesake, as the shell side appends. False when full.
  bool appendEntry(IconEntry entry);
  void removeEntry(int index);
  void renameEntry(int index, std::string_view name);
  // Puts the entries in the order of `order`, a permutation of their places: the entry at place
  // order[k] goes to place k.
  void reorder(std::span<const std::size_t> order);
  void setLibraryName(std::string_view name);
  // Counts as a change although nothing may differ (sorting a sorted library, lower-casing names
  // that are lower case): the file is rewritten.
  void markModified() { modified_ = true; }

  // The header and records exactly as a save writes them (empty when an entry cannot be written).
  std::vector<std::uint8_t> toBytes() const;

  // Where a save's writes go; tests put a failing one here. Not owned; must outlive the document.
  void setFileOutput(FileOutput& output) { fileOutput_ = &output; }

 private:
  // One entry of the directory, small, since a library may hold tens of thousands. An entry loaded
  // from the file keeps its packed data there, where it is read again when it is wanted and from
  // where a save copies it; an added entry's packed data is held in memory.
  struct Entry {
    static constexpr std::uint64_t kHeld = std::uint64_t{1} << 63;

    // The offset of the entry's record in the file, or kHeld + the place of its packed data in
    // held_.
    std::uint64_t place = 0;
    std::uint32_t nameAt = 0;  // in names_
    std::uint16_t packedSize = 0;
    std::int16_t iconSize = 0;
    std::int16_t coding = kEntryCoding;
    std::uint8_t nameLength = 0;
    std::uint8_t recordNameLength = 0;  // the name length of the record in the file
    // The record in the file is exactly what a save writes for this entry (it is live, and the
    // name has not changed), so a save can copy it whole.
    bool recordAsSaved = false;

    bool inFile() const { return (place & kHeld) == 0; }
    std::size_t heldAt() const { return static_cast<std::size_t>(place & ~kHeld); }
    std::uint64_t packedAt() const { return place + EntryFields::kSize + recordNameLength; }
    std::uint64_t recordEnd() const { return packedAt() + packedSize; }
  };

  std::string_view nameOf(const Entry& entry) const {
    return std::string_view(names_).substr(entry.nameAt, entry.nameLength);
  }
  void setName(Entry& entry, std::string_view name);
  Entry heldEntry(IconEntry icon);
  void reset();
  OpenOutcome load(OpenOptions options, std::ostream& out);
  bool loadRecords(OpenOptions options, std::ostream& out);
  void recoverRecords(OpenOptions options);
  void keepRecord(const RecordView& record, OpenOptions options);
  void initialiseRepairedHeader();
  // Hands the header and every entry record to `sink`, as a save writes them.
  bool writeRecords(ContentSink& sink) const;
  void changed();
  int scanFor(std::string_view name) const;
  void rebuildIndex() const;

  LibraryHeader header_;
  // The directory's arrays; released as a whole when the document is reset.
  BulkMemory memory_;
  std::pmr::vector<Entry> entries_{&memory_};
  std::pmr::string names_{&memory_};  // every entry's name, one after another
  // The packed data of the entries that are not in the file.
  std::pmr::vector<std::pmr::vector<std::uint8_t>> held_{&memory_};
  // The library file the entries were loaded from; null for a new library.
  std::unique_ptr<LibraryFile> file_;
  std::string path_;
  bool modified_ = false;
  bool lost_ = false;  // the library was lost before the document was closed
  FileOutput* fileOutput_ = &FileOutput::system();

  // Folded name -> index of the first entry with that name. Built once a few lookups have walked
  // the directory since it last changed, so that adding many icons does not walk it once per
  // icon, while a run that looks up one name does not pay for an index.
  static constexpr int kLookupsBeforeIndex = 4;
  mutable std::unordered_map<std::string, int> nameIndex_;
  mutable bool indexValid_ = false;
  mutable int lookupsWithoutIndex_ = 0;
};

// The library path for a path argument: ".qrx" appended unless it ends in ".qrx" in any case.
std::string libraryPathFor(std::string_view pathArgument);

}  // namespace tessaly
