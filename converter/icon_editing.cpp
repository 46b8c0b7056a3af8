#include "converter/icon_editing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>

#include "converter/edit_target.h"
#include "converter/icon_pictures.h"
#include "converter/icon_rebuilding.h"
#include "converter/icon_report.h"
#include "converter/icon_sources.h"
#include "converter/png_file.h"
#include "files/file_replace.h"
#include "library/terminal_text.h"

namespace tessaly::converter {
namespace {

namespace fs = std::filesystem;

// The editor may take hours; a finished PNG of this size is far beyond any icon's picture.
constexpr std::size_t kMaxEditedPng = std::size_t{64} << 20;

// A new folder only this user can enter, in TMPDIR or /tmp.
std::string makePrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/os2icon-XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// When a file was last written, and its size: what shows that an editor saved it.
struct Stamp {
  bool exists = false;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  std::int64_t size = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

Stamp stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return Stamp{true, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
}

// One picture handed to the editor.
struct Handed {
  const Os2IconMember* member = nullptr;
  std::string path;
  std::vector<std::uint8_t> bytes;
  Picture picture;
  Stamp stamp;

  bool touched() const { return !(stampOf(path) == stamp); }
};

// The same pixels, whatever colour a transparent one carries.
bool samePicture(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const Rgba& p = a.pixels[i];
    const Rgba& q = b.pixels[i];
    if (!(p == q) && !(p.alpha == 0 && q.alpha == 0)) return false;
  }
  return true;
}

// The members to edit: every one, the one numbered, or the one a desktop shows.
Result<std::vector<const Os2IconMember*>, std::string> chosenMembers(
    const std::vector<Os2IconMember>& members, const EditOptions& options) {
  std::vector<const Os2IconMember*> chosen;
  if (options.all) {
    for (const Os2IconMember& m : members) chosen.push_back(&m);
  } else if (options.member) {
    if (static_cast<std::size_t>(*options.member) > members.size()) {
      return "has " + std::to_string(members.size()) +
             (members.size() == 1 ? " member" : " members") + ", not " +
             std::to_string(*options.member);
    }
    chosen.push_back(&members[static_cast<std::size_t>(*options.member - 1)]);
  } else {
    chosen.push_back(shownOs2IconMember(members, options.side.value_or(32)));
  }
  return chosen;
}

// One edit from the pictures handed out to what is left of them.
class RoundTrip {
 public:
  RoundTrip(const EditTarget& target, const EditOptions& options, std::ostream& out,
            std::ostream& err)
      : target_(target), options_(options), out_(out), err_(err) {}
  ~RoundTrip() { tidy(); }
  RoundTrip(const RoundTrip&) = delete;
  RoundTrip& operator=(const RoundTrip&) = delete;

  int run(const std::vector<std::string>& editor,
          const std::vector<const Os2IconMember*>& members) {
    folder_ = makePrivateFolder();
    if (folder_.empty()) {
      return fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
    }
    if (const auto problem = handOut(members); !problem.empty()) return fail(problem);
    std::vector<std::string> paths;
    for (const Handed& h : handed_) paths.push_back(h.path);
    const auto ran = runEditor(editor, paths);
    if (!ran) return fail(ran.error());
    if (ran->status != 0) {
      return fail("the editor " + printable(editor[0]) + " ended with status " +
                  std::to_string(ran->status));
    }
    if (ran->took < quickEditorTime() && !anyTouched()) {
      switch (waitForTheUser()) {
        case Answer::Entered: break;
        case Answer::NoneCanCome:
          if (anyTouched()) break;
          out_ << target_.shown() << ": not changed\n";
          keepAll_ = true;
          return 0;
        case Answer::Stopped: keepAll_ = true; return 1;
      }
    }
    return takeBack();
  }

 private:
  // The pictures into the folder; the reason when one cannot be written.
  std::string handOut(const std::vector<const Os2IconMember*>& members) {
    std::set<std::string> taken;
    for (const Os2IconMember* member : members) {
      auto image = decodeOs2IconMember(target_.icon(), *member);
      if (!image) return describe(image.error());
      const std::string name = options_.all ? memberPictureName(target_.pictureName(), *member)
                                            : target_.pictureName() + ".png";
      Handed h;
      h.member = member;
      h.path = folder_ + "/" + uniqueFileName(name, taken);
      h.bytes = pngBytes(image.value());
      h.picture = std::move(image).value();
      if (h.bytes.empty()) return "cannot make the picture " + printable(h.path);
      if (const auto written = writeNewFile(h.path, h.bytes, FileOutput::system()); !written) {
        // What was begun of it is no one's work.
        if (written.error().created) ::unlink(h.path.c_str());
        return "cannot write the picture " + printable(h.path) + ": " +
               std::strerror(written.error().error);
      }
      h.stamp = stampOf(h.path);
      handed_.push_back(std::move(h));
    }
    return {};
  }

  // Whether the editor saved anything: one of the pictures, or a file of its own.
  bool anyTouched() const {
    for (const Handed& h : handed_) {
      if (h.touched()) return true;
    }
    std::error_code error;
    std::size_t files = 0;
    for (auto it = fs::directory_iterator(folder_, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      ++files;
    }
    return files != handed_.size();
  }

  // An editor that ended at once may have handed the pictures to a copy of itself that runs
  // already: the user says when they are saved. When no answer can come, or the wait is
  // stopped, the pictures stay where they are (the editor may still have them open), and the
  // message says where.
  Answer waitForTheUser() {
    const bool one = handed_.size() == 1;
    const std::string where = one ? "the picture stays at " + printable(handed_[0].path)
                                  : "the pictures stay in " + printable(folder_);
    err_ << "os2icon: the editor ended at once without saving "
         << (one ? printable(handed_[0].path) : "the pictures in " + printable(folder_))
         << "; it may have handed " << (one ? "it" : "them")
         << " to a copy of itself that runs already. Save there (in GIMP: File > Overwrite), "
            "then press Enter here when you are done\n";
    const Answer answer = waitForEnter();
    if (answer == Answer::Stopped) {
      err_ << "os2icon: " << target_.shown() << ": stopped while waiting; the icon is left as it "
           << "was, and " << where << "\n";
    } else if (answer == Answer::NoneCanCome && !anyTouched()) {
      err_ << "os2icon: no answer can come here (the input is at its end); " << where << "\n";
    }
    return answer;
  }

  // Reads what the editor left and writes back the members whose pictures changed.
  int takeBack() {
    std::vector<std::pair<const Handed*, Picture>> edited;
    for (const Handed& h : handed_) {
      std::string which = "the edited picture";
      if (options_.all) which.append(" ").append(fs::path(h.path).filename().string());
      auto after = readWholeFile(h.path, kMaxEditedPng);
      if (!after) return fail(which + " cannot be read (" + after.error() + ")");
      if (after.value() == h.bytes) continue;
      PngRead picture = readPng(after.value());
      if (!picture) return fail(which + " is " + picture.error());
      // An editor may write the same picture in other bytes (GIMP does on "Overwrite").
      if (!samePicture(picture.value(), h.picture))
        edited.emplace_back(&h, std::move(picture).value());
    }
    if (edited.empty()) {
      out_ << target_.shown() << ": not changed\n";
      return 0;
    }
    std::vector<std::uint8_t> icon = target_.icon();
    if (options_.redraw) {
      if (edited.size() > 1) {
        return fail("--redraw draws the other members from one picture, and " +
                    std::to_string(edited.size()) + " were changed");
      }
      auto redrawn = rebuildIcon(icon, edited[0].second, options_.dither);
      if (!redrawn) return fail(redrawn.error());
      icon = std::move(redrawn).value();
    }
    for (const auto& [h, picture] : edited) {
      if (options_.redraw) break;
      auto next = replaceMember(icon, *h->member, picture, options_.dither);
      if (!next) return fail(next.error());
      icon = std::move(next).value();
    }
    const auto written = target_.writeBack(icon);
    if (!written) return fail(written.error());
    const auto members = listOs2IconMembers(icon);
    const std::size_t count = members ? members->size() : 0;
    out_ << target_.shown() << ": written back, " << count
         << (count == 1 ? " member, " : " members, ") << icon.size() << " bytes\n";
    return 0;
  }

  int fail(const std::string& why) {
    err_ << "os2icon: " << target_.shown() << ": " << why << "; the icon is left as it was\n";
    for (const Handed& h : handed_) {
      if (h.touched()) keep_.insert(h.path);
    }
    return 1;
  }

  // Removes the pictures os2icon put in the folder that are used up; whatever else is there
  // the editor made, and stays.
  void tidy() {
    if (folder_.empty() || keepAll_) return;
    for (const Handed& h : handed_) {
      if (keep_.count(h.path) == 0) ::unlink(h.path.c_str());
    }
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, error)) {
      if (!entry.is_directory(error)) {
        err_ << "os2icon: the editor saved " << printable(entry.path().string())
             << "; it is kept there\n";
      }
    }
    fs::remove(folder_, error);  // only when it is empty
  }

  const EditTarget& target_;
  const EditOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  std::string folder_;
  std::vector<Handed> handed_;
  std::set<std::string> keep_;  // pictures the user changed that are not written back
  bool keepAll_ = false;
};

}  // namespace

int editIcon(const std::string& path, const std::optional<std::string>& entry,
             const EditOptions& options, std::ostream& out, std::ostream& err) {
  auto target = EditTarget::open(path, entry);
  if (!target) {
    err << "os2icon: " << printable(path) << ": " << target.error() << "\n";
    return 1;
  }
  const std::string& shown = target->shown();
  const auto members = listOs2IconMembers(target->icon());
  if (!members) {
    err << "os2icon: " << shown << ": not an icon that can be edited ("
        << whyNoIcon(target->icon(), members.error()) << ")\n";
    return 1;
  }
  const auto chosen = chosenMembers(members.value(), options);
  if (!chosen) {
    err << "os2icon: " << shown << ": " << chosen.error() << "\n";
    return 1;
  }
  // A damaged member stays as it is; the user should know it is there.
  for (const std::string& line : unsoundness(target->icon())) {
    err << "os2icon: " << shown << ": " << line << "\n";
  }
  const auto command = editorCommand(options.editor);
  if (!command) {
    err << "os2icon: " << command.error() << "\n";
    return 1;
  }
  return RoundTrip(target.value(), options, out, err).run(command.value(), chosen.value());
}

}  // namespace tessaly::converter
