#include "librarian/icon_adding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "library/entry_names.h"
#include "library/icon_compressor.h"
#include "library/terminal_text.h"

namespace tessaly {

namespace {

IconFileFault faultOf(IconFileFault::Kind kind, long long fileLength = 0, std::string why = {}) {
  return IconFileFault{kind, fileLength, std::move(why)};
}

}  // namespace

Result<IconEntry, IconFileFault> loadIconFile(std::string_view argument, int requestedCodeWidth) {
  using Kind = IconFileFault::Kind;
  const std::string path(argument);
  // Opened without waiting for a writer, so that a named pipe nobody writes to cannot hang the
  // run (it reads as empty); reading then waits for what a writer sends, as from any pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return faultOf(errno == ENAMETOOLONG ? Kind::PathTooLong : Kind::NotFound);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return faultOf(Kind::NotFound);
  }
  if (S_ISREG(st.st_mode) && st.st_size > MaxIconSize) {
    ::close(fd);
    return faultOf(Kind::TooLarge, st.st_size);
  }

  // One byte more than the limit tells a too-large file that is not a regular file (a pipe).
  std::vector<std::uint8_t> input(MaxIconSize + 1);
  std::size_t length = 0;
  while (length < input.size()) {
    const ssize_t n = ::read(fd, input.data() + length, input.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return faultOf(Kind::ReadFailed, 0, std::strerror(error));
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const auto fileLength = static_cast<long long>(length);
  if (length > static_cast<std::size_t>(MaxIconSize)) return faultOf(Kind::TooLarge, fileLength);
  input.resize(length);
  if (length == 0) return faultOf(Kind::Empty);
  // The packed form cannot hold a header prefix with nothing after it.
  if (!isCompressibleIcon(input)) return faultOf(Kind::TemplateOnly, fileLength);

  IconEntry entry;
  entry.signature = LiveEntrySignature;
  entry.iconSize = static_cast<std::int16_t>(length);
  entry.coding = kEntryCoding;
  entry.packedData = compressIcon(input, requestedCodeWidth);
  entry.name = entryNameFromFileName(argument);
  return entry;
}

void addIconFile(LibraryDocument& document, std::string_view argument,
                 const GlyphboxSettings& settings, std::ostream& out) {
  const std::string shown = printable(argument);
  Result<IconEntry, IconFileFault> loaded = loadIconFile(argument, settings.requestedCodeWidth);
  if (!loaded) {
    const IconFileFault& fault = loaded.error();
    switch (fault.kind) {
      case IconFileFault::Kind::NotFound: out << "Icon " << shown << " not found\n"; return;
      case IconFileFault::Kind::PathTooLong:
        out << "Icon " << shown << " not found: the path is too long\n";
        return;
      case IconFileFault::Kind::TooLarge:
        out << "Icon " << shown << " is too large. Size = " << fault.fileLength
            << ", maximum = " << MaxIconSize << "\n";
        return;
      case IconFileFault::Kind::Empty: out << "Icon " << shown << " is empty, not added\n"; return;
      case IconFileFault::Kind::TemplateOnly:
        out << "Icon " << shown << " holds no icon data, not added\n";
        return;
      case IconFileFault::Kind::ReadFailed:
        out << "Icon " << shown << " could not be read (" << fault.why << "), not added\n";
        return;
    }
  }
  const bool replacing = document.findIcon(loaded->name) >= 0;
  if (!replacing && document.entryCount() >= LibraryDocument::kMaxEntries) {
    out << "Icon " << shown << " not added: the library is full (" << LibraryDocument::kMaxEntries
        << " icons)\n";
    return;
  }
  out << (replacing ? "Replacing" : "Adding") << " icon " << shown << "\n";
  document.addOrReplace(std::move(loaded).value());
}

}  // namespace tessaly
