#include "converter/icon_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "converter/found_icon_sources.h"
#include "library/entry_names.h"
#include "library/icon_decompressor.h"
#include "library/library_format.h"

namespace tessaly::converter {

Result<std::vector<std::uint8_t>, std::string> readWholeFile(const std::string& path,
                                                             std::size_t limit) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer, perhaps for ever; for a regular
  // file the flag changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return std::string(std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? std::string(std::strerror(EISDIR))
                               : std::string("not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return "larger than the " + std::to_string(limit >> 20) + " MiB os2icon reads";
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return std::string(std::strerror(error));
    }
    if (n == 0) break;  // the file shrank while it was read
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

bool startsAsLibrary(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  std::uint8_t start[2] = {0, 0};
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, start, 2) == 2;
  ::close(fd);
  return read && startsWithLibrarySignature(start);
}

Result<IconSource, std::string> openIconSource(const std::string& path) {
  auto read = readWholeFile(path, kMaxInputSize);
  if (!read) return read.error();
  IconSource source;
  source.path = path;
  source.file = std::move(read).value();
  const std::span<const std::uint8_t> file(source.file);

  if (holdsFoundIcons(file)) {
    auto kind = readFoundIcons(source);
    if (!kind) return kind.error();
    source.kind = kind.value();
    return source;
  }
  if (!startsWithLibrarySignature(file)) {
    IconInput icon;
    icon.name = iconNameFromPath(path);
    icon.heading = path;
    icon.stored = file;
    icon.iconSize = file.size();
    source.icons.push_back(icon);
    return source;
  }

  source.kind = SourceKind::Library;
  const LibraryContents contents = readLibraryContents(file);
  source.libraryName = contents.header.name();
  for (const RecordView& record : contents.records) {
    if (record.isDeleted()) ++source.deletedEntries;
    if (!record.isLive()) continue;
    IconInput icon;
    icon.name = std::string(record.name);
    icon.heading = path + ", entry \"" + icon.name + "\"";
    icon.recordOffset = record.offset;
    icon.recordEnd = record.end();
    icon.packedSize = record.packedData.size();
    icon.stored = record.packedData;
    icon.iconSize = static_cast<std::size_t>(record.fields.iconSize);
    icon.coding = record.fields.coding;
    icon.packed = true;
    source.icons.push_back(icon);
  }
  if (!contents.ok()) {
    source.fault = "at byte " + std::to_string(contents.errorOffset) + ": " +
                   (contents.errorOffset == 0 ? "library header: " : "") + describe(contents.error);
  } else if (contents.trailingBytes != 0) {
    source.fault = std::to_string(contents.trailingBytes) + " bytes after the last of " +
                   std::to_string(contents.records.size()) + " records";
  }
  return source;
}

Result<std::vector<std::uint8_t>, std::string> iconBytes(const IconInput& icon) {
  if (icon.found != nullptr && icon.found->kind == FoundIconKind::Damaged) return icon.found->fault;
  if (!icon.packed) return std::vector<std::uint8_t>(icon.stored.begin(), icon.stored.end());
  ExpandedIcon expanded = expandIcon(icon.stored, icon.iconSize, icon.coding >> 1);
  if (!expanded.ok()) {
    return std::string("the packed icon is damaged (") + describe(expanded.status) + ")";
  }
  return std::move(expanded.bytes);
}

}  // namespace tessaly::converter
