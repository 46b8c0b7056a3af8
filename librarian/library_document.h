#pragma once
// The librarian's in-memory copy of one library file: its header, its directory of entries (each
// owning its packed icon), the path it came from and whether it has changed since.
//
// glyphbox opens exactly one document per run, lets the switches work on it in memory and closes
// it at the end, which rewrites the whole file when anything changed. The file is never changed in
// part: a save writes a complete new file beside the old one and renames it over it, so a failed
// save leaves the old library as it was.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "librarian/file_output.h"
#include "library/library_format.h"

namespace tessaly {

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

// One entry of the directory, seen in place: valid until the document is changed or closed.
struct EntryView {
  std::string_view name;
  std::int16_t iconSize = 0;
  std::int16_t coding = EntryCoding;
  std::span<const std::uint8_t> packedData;

  std::int16_t packedSize() const { return static_cast<std::int16_t>(packedData.size()); }
};

EntryView viewOf(const IconEntry& entry);

class FileBytes;

class LibraryDocument {
 public:
  // The most records a recovery load examines.
  static constexpr int RecoveryRecordLimit = 30000;
  // The most entries a library can hold (the width of its record count).
  static constexpr int MaxEntries = 32767;
  // The name a repaired (or recovered) header gets.
  static constexpr std::string_view RepairedLibraryName = "Fixed library";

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
  // "Could not write file " + path, leaves the old file untouched and keeps `modified`.
  bool save(std::ostream& out);

  // Gives the header the values of a new library named "Fixed library" (keeping the entries),
  // writes the library to the ".new" file beside it and renames that over the library.
  void repair(std::ostream& out);

  // Saves when modified. Returns false when that save failed.
  bool close(std::ostream& out);

  // --- The directory, read-only -----------------------------------------------------------
  // Every entry, in directory order, each owning its name and packed data.
  const std::vector<IconEntry>& entries() const;
  int entryCount() const;
  // One entry without copying it out of the library's bytes.
  EntryView entryView(int index) const;
  const LibraryHeader& header() const { return header_; }
  const std::string& path() const { return path_; }
  bool modified() const { return modified_; }

  // --- For the editing operations ---------------------------------------------------------
  // Direct access to the directory; marks the document modified and forgets the name index.
  std::vector<IconEntry>& editEntries();
  void setLibraryName(std::string_view name);

  // The header and records exactly as a save writes them (empty when an entry cannot be written).
  std::vector<std::uint8_t> toBytes() const;

  // Where a save's writes go; tests put a failing one here. Not owned; must outlive the document.
  void setFileOutput(FileOutput& output) { fileOutput_ = &output; }

 private:
  OpenOutcome loadBytes(std::span<const std::uint8_t> bytes, OpenOptions options,
                        std::ostream& out);
  bool loadRecords(std::span<const std::uint8_t> bytes, OpenOptions options, std::ostream& out);
  void recoverRecords(std::span<const std::uint8_t> bytes, OpenOptions options);
  // Where the recovery load expects the next record: the first signature byte pair (0x63 0x69 or
  // 0xFF 0x69) at or after `from`, or the end of `bytes`.
  static std::size_t scanToNextEntry(std::span<const std::uint8_t> bytes, std::size_t from);
  // Where one record of the library's bytes lies, until its entry is made.
  // Small, since a library may hold tens of thousands of them: a record's name starts 10 bytes
  // after the record, its packed data right after the name.
  struct StoredRecord {
    std::uint64_t at = 0;
    std::uint16_t packedSize = 0;
    std::int16_t iconSize = 0;
    std::int16_t coding = EntryCoding;
    std::uint8_t nameLength = 0;
  };
  void keepRecord(EntryFields fields, std::size_t at, OpenOptions options);
  static EntryView viewOf(const StoredRecord& record, std::span<const std::uint8_t> bytes);
  // Makes an IconEntry of every stored record; from then on the document no longer needs the
  // library's bytes.
  void materialise() const;
  void initialiseRepairedHeader();
  // Hands the header and every entry record to `put`, as a save writes them.
  bool writeRecords(const ContentWriter& put) const;
  int scanFor(std::string_view name) const;
  void rebuildIndex() const;

  LibraryHeader header_;
  // The directory is either `entries_` or, right after a load and until something needs whole
  // entries, `stored_`: the records where they lie in `file_`. A run that only looks at a few
  // entries of a large library then never copies the others.
  mutable std::vector<IconEntry> entries_;
  mutable std::vector<StoredRecord> stored_;
  mutable std::unique_ptr<FileBytes> file_;
  mutable bool materialised_ = true;
  std::string path_;
  bool modified_ = false;
  FileOutput* fileOutput_ = &FileOutput::system();

  // Folded name -> index of the first entry with that name. Built once a few lookups have walked
  // the directory since it last changed, so that adding many icons does not walk it once per
  // icon, while a run that looks up one name does not pay for an index.
  static constexpr int LookupsBeforeIndex = 4;
  mutable std::unordered_map<std::string, int> nameIndex_;
  mutable bool indexValid_ = false;
  mutable int lookupsWithoutIndex_ = 0;
};

// The library path for a path argument: ".qrx" appended unless it ends in ".qrx" in any case.
std::string libraryPathFor(std::string_view pathArgument);

// A name with the letters A to Z made lower case, the form in which names are compared.
std::string foldName(std::string_view name);

}  // namespace tessaly
