#include "converter/edit_target.h"

#include <cerrno>
#include <cstring>

#include "converter/icon_sources.h"
#include "files/file_replace.h"
#include "library/entry_names.h"
#include "library/icon_compressor.h"
#include "library/library_format.h"
#include "library/safe_file_name.h"
#include "library/terminal_text.h"

namespace tessaly::converter {
namespace {

bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return replaceFile(
             path, [&bytes](ContentSink& sink) { return sink.put(bytes); }, FileOutput::system())
      .ok();
}

std::string systemReason() {
  return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
}

}  // namespace

Result<EditTarget, std::string> EditTarget::open(const std::string& path,
                                                 const std::optional<std::string>& entry) {
  EditTarget target;
  target.path_ = path;
  target.entry_ = entry;
  if (!entry) {
    auto read = readWholeFile(path, kMaxInputSize);
    if (!read) return read.error();
    target.shown_ = printable(path);
    target.pictureName_ = iconNameFromPath(path);
    target.icon_ = std::move(read).value();
    return target;
  }
  auto source = openIconSource(path);
  if (!source) return source.error();
  if (source->kind != SourceKind::Library)
    return std::string("not a library, so it has no entry to edit");
  // The entry as glyphbox finds it, the letters A to Z in either case alike; a name given
  // exactly as it is spelt wins over others that differ from it only in case.
  const IconInput* found = nullptr;
  std::size_t count = 0;
  for (const bool exactly : {true, false}) {
    for (const IconInput& icon : source->icons) {
      if (exactly ? icon.name != *entry : !sameEntryName(icon.name, *entry)) continue;
      if (count++ == 0) found = &icon;
    }
    if (count != 0) break;
  }
  if (found == nullptr) {
    return "no entry named \"" + printable(*entry) + "\"" +
           (source->fault.empty() ? std::string() : " (damaged library: " + source->fault + ")");
  }
  if (count > 1) {
    return std::to_string(count) + " entries are named \"" + printable(*entry) +
           "\"; rename all but one with glyphbox first";
  }
  auto bytes = iconBytes(*found);
  if (!bytes) return printable(*entry) + ": " + bytes.error();
  target.entry_ = found->name;
  target.shown_ = printable(path) + ", entry \"" + printable(found->name) + "\"";
  target.pictureName_ = safeFileNameFor(found->name);
  target.icon_ = std::move(bytes).value();
  target.recordOffset_ = found->recordOffset;
  target.packed_.assign(found->stored.begin(), found->stored.end());
  return target;
}

Result<std::size_t, std::string> EditTarget::writeBack(
    const std::vector<std::uint8_t>& icon) const {
  if (!entry_) {
    // Another edit of the same file (of another member, in another terminal) may have been
    // written back meanwhile: writing over it would lose that work.
    auto now = readWholeFile(path_, kMaxInputSize);
    if (!now) return "cannot read the icon file again: " + now.error();
    if (now.value() != icon_) return std::string("the icon file changed while it was edited");
    errno = 0;
    if (!writeWhole(path_, icon)) return "cannot write it back" + systemReason();
    return icon.size();
  }
  auto source = openIconSource(path_);
  if (!source) return "cannot read the library again: " + source.error();
  // The entry as it was, wherever it is now: glyphbox may have sorted the library or removed
  // entries before it. Of two such entries, the one where it was.
  const IconInput* same = nullptr;
  for (const IconInput& input : source->icons) {
    if (input.name == *entry_ &&
        std::equal(input.stored.begin(), input.stored.end(), packed_.begin(), packed_.end()) &&
        (same == nullptr || input.recordOffset == recordOffset_)) {
      same = &input;
    }
  }
  if (same == nullptr) return std::string("the entry changed in the library while it was edited");
  if (icon.size() > static_cast<std::size_t>(MaxIconSize)) {
    return "the icon would be " + std::to_string(icon.size()) + " bytes, more than the " +
           std::to_string(MaxIconSize) + " a library takes";
  }
  IconEntry replaced;
  replaced.name = *entry_;
  replaced.iconSize = static_cast<std::int16_t>(icon.size());
  replaced.packedData = compressIcon(icon);
  const std::span<const std::uint8_t> file(source->file);
  const std::size_t end = same->recordEnd;
  std::vector<std::uint8_t> bytes(file.begin(),
                                  file.begin() + static_cast<long>(same->recordOffset));
  if (const auto appended = replaced.appendTo(bytes); !appended) {
    return std::string("the entry cannot be stored: ") + describe(appended.error());
  }
  bytes.insert(bytes.end(), file.begin() + static_cast<long>(end), file.end());
  errno = 0;
  if (!writeWhole(path_, bytes)) return "cannot write the library" + systemReason();
  return icon.size();
}

}  // namespace tessaly::converter
