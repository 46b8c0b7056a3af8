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

LoadedIcon loadIconFile(std::string_view argument, int requestedCodeWidth) {
  LoadedIcon loaded;
  const std::string path(argument);
  // Opened without waiting for a writer, so that a named pipe nobody writes to cannot hang the
  // run (it reads as empty); reading then waits for what a writer sends, as from any pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    loaded.result =
        errno == ENAMETOOLONG ? LoadedIcon::Result::PathTooLong : LoadedIcon::Result::NotFound;
    return loaded;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    loaded.result = LoadedIcon::Result::NotFound;
    return loaded;
  }
  if (S_ISREG(st.st_mode) && st.st_size > MaxIconSize) {
    ::close(fd);
    loaded.result = LoadedIcon::Result::TooLarge;
    loaded.fileLength = st.st_size;
    return loaded;
  }

  // One byte more than the limit tells a too-large file that is not a regular file (a pipe).
  std::vector<std::uint8_t> input(MaxIconSize + 1);
  std::size_t length = 0;
  while (length < input.size()) {
    const ssize_t n = ::read(fd, input.data() + length, input.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      loaded.result = LoadedIcon::Result::ReadFailed;
      loaded.failure = std::strerror(errno);
      ::close(fd);
      return loaded;
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  loaded.fileLength = static_cast<long long>(length);
  if (length > static_cast<std::size_t>(MaxIconSize)) {
    loaded.result = LoadedIcon::Result::TooLarge;
    return loaded;
  }
  input.resize(length);
  if (length == 0) {
    loaded.result = LoadedIcon::Result::Empty;
    return loaded;
  }
  // The packed form cannot hold a header prefix with nothing after it.
  if (!isCompressibleIcon(input)) {
    loaded.result = LoadedIcon::Result::TemplateOnly;
    return loaded;
  }

  loaded.entry.signature = LiveEntrySignature;
  loaded.entry.iconSize = static_cast<std::int16_t>(length);
  loaded.entry.coding = kEntryCoding;
  loaded.entry.packedData = compressIcon(input, requestedCodeWidth);
  loaded.entry.name = entryNameFromFileName(argument);
  loaded.result = LoadedIcon::Result::Loaded;
  return loaded;
}

void addIconFile(LibraryDocument& document, std::string_view argument,
                 const GlyphboxSettings& settings, std::ostream& out) {
  const std::string shown = printable(argument);
  LoadedIcon loaded = loadIconFile(argument, settings.requestedCodeWidth);
  switch (loaded.result) {
    case LoadedIcon::Result::NotFound: out << "Icon " << shown << " not found\n"; return;
    case LoadedIcon::Result::PathTooLong:
      out << "Icon " << shown << " not found: the path is too long\n";
      return;
    case LoadedIcon::Result::TooLarge:
      out << "Icon " << shown << " is too large. Size = " << loaded.fileLength
          << ", maximum = " << MaxIconSize << "\n";
      return;
    case LoadedIcon::Result::Empty: out << "Icon " << shown << " is empty, not added\n"; return;
    case LoadedIcon::Result::TemplateOnly:
      out << "Icon " << shown << " holds no icon data, not added\n";
      return;
    case LoadedIcon::Result::ReadFailed:
      out << "Icon " << shown << " could not be read (" << loaded.failure << "), not added\n";
      return;
    case LoadedIcon::Result::Loaded: break;
  }
  const bool replacing = document.findIcon(loaded.entry.name) >= 0;
  if (!replacing && document.entryCount() >= LibraryDocument::kMaxEntries) {
    out << "Icon " << shown << " not added: the library is full (" << LibraryDocument::kMaxEntries
        << " icons)\n";
    return;
  }
  out << (replacing ? "Replacing" : "Adding") << " icon " << shown << "\n";
  document.addOrReplace(std::move(loaded.entry));
}

}  // namespace tessaly
