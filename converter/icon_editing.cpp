#include "converter/icon_editing.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "converter/colour_reduction.h"
#include "converter/icon_building.h"
#include "converter/icon_pictures.h"
#include "converter/icon_report.h"
#include "converter/icon_sources.h"
#include "converter/png_file.h"
#include "files/file_paths.h"
#include "files/file_replace.h"
#include "library/command_words.h"
#include "library/entry_names.h"
#include "library/os2_icon_encoder.h"
#include "library/picture_scaling.h"
#include "library/terminal_text.h"

extern char** environ;

namespace tessaly::converter {
namespace {

namespace fs = std::filesystem;

// The editor may take hours; a finished PNG of this size is far beyond any icon's picture.
constexpr std::size_t kMaxEditedPng = std::size_t{64} << 20;
constexpr int kWideInfoSize = 64;

// The editor's process while it runs, so that a request to end os2icon ends the editor first
// and the temporary folder is still removed.
std::atomic<pid_t> runningEditor{0};

void passOn(int signal) {
  const pid_t child = runningEditor.load();
  if (child > 0) ::kill(child, signal);
}

// Runs the command to its end. The exit status, or a message that says why it did not run.
Result<int, std::string> runEditor(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Like system(): the editor, not os2icon, takes a Ctrl-C typed while it runs.
  struct sigaction ignore {
  }, forward{}, oldInt{}, oldQuit{}, oldTerm{}, oldHup{};
  ignore.sa_handler = SIG_IGN;
  forward.sa_handler = passOn;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  sigaction(SIGTERM, &forward, &oldTerm);
  sigaction(SIGHUP, &forward, &oldHup);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);

  Result<int, std::string> result = 0;
  if (started != 0) {
    result = std::string("cannot start the editor ") + words[0] + ": " + std::strerror(started);
  } else {
    runningEditor = pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    runningEditor = 0;
    if (WIFEXITED(status)) {
      result = WEXITSTATUS(status);
    } else {
      result = std::string("the editor ") + words[0] + " was ended by signal " +
               std::to_string(WTERMSIG(status));
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  return result;
}

// A folder only this user can enter, removed with everything in it when the edit ends.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/os2icon-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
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

bool writeBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  bool created = false;
  return writeNewFile(path, bytes, created, FileOutput::system());
}

}  // namespace

Result<std::vector<std::string>, std::string> editorCommand(const EditOptions& options) {
  std::string command;
  std::string from;
  const char* variable = std::getenv(kEditorVariable);
  if (options.editor) {
    command = *options.editor;
    from = "--editor";
  } else if (variable != nullptr && *variable != '\0') {
    command = variable;
    from = kEditorVariable;
  } else if (findOnPath("gimp")) {
    // A GIMP already running would take the file and end this one at once.
    return std::vector<std::string>{"gimp", "--new-instance"};
  } else {
    return std::string("no image editor: give --editor COMMAND or set ") + kEditorVariable +
           " (GIMP is used when it is installed)";
  }
  auto words = commandWords(command);
  if (!words || words->empty()) {
    return "the editor command of " + from + " is " + (words ? "empty" : "missing a quote");
  }
  return std::move(words).value();
}

Result<std::vector<std::uint8_t>, std::string> rebuildIcon(std::span<const std::uint8_t> original,
                                                           const Picture& edited, bool dither) {
  const Os2IconScan scan = scanOs2Icon(original);
  if (scan.members.empty()) return std::string("the icon file holds no icon");
  std::vector<Os2IconDrawing> drawings;
  Os2IconFileForm form;
  form.bitmapArray = scan.bitmapArray;
  form.infoHeaderSize = scan.members.front().wideHeaders ? kWideInfoSize : 12;
  for (const Os2IconMember& member : scan.members) {
    auto before = decodeOs2IconMember(original, member);
    if (!before) return std::string(describe(before.error()));
    const Picture picture = fitPicture(edited, member.width, member.height);
    std::vector<Os2MaskPixel> mask = maskOf(picture);
    if (edited.width == member.width && edited.height == member.height) {
      for (std::size_t i = 0; i < mask.size(); ++i) {
        const Rgba& p = picture.pixels[i];
        if (before->mask[i] == Os2MaskPixel::Inverting && p == Rgba{0, 0, 0, 255}) {
          mask[i] = Os2MaskPixel::Inverting;
        }
      }
    }
    MemberTarget target;
    target.kind = member.kind;
    target.width = member.width;
    target.height = member.height;
    target.bitsPerPixel = member.bitsPerPixel;
    target.palette = before->palette;
    target.hotspotX = member.hotspotX;
    target.hotspotY = member.hotspotY;
    target.displayWidth = member.displayWidth;
    target.displayHeight = member.displayHeight;
    auto drawing = drawMember(picture, mask, target, dither);
    if (!drawing) return drawing.error();
    drawings.push_back(std::move(drawing).value());
  }
  auto file = encodeOs2Icon(drawings, form);
  if (!file) return std::string(describe(file.error()));
  return std::move(file).value();
}

int editIcon(const std::string& path, const EditOptions& options, std::ostream& out,
             std::ostream& err) {
  const std::string shown = printable(path);
  const auto fail = [&err, &shown](const std::string& why) {
    err << "os2icon: " << shown << ": " << why << "; the icon is left as it was\n";
    return 1;
  };
  auto read = readWholeFile(path, kMaxInputSize);
  if (!read) {
    err << "os2icon: " << shown << ": " << read.error() << "\n";
    return 1;
  }
  const std::vector<std::uint8_t>& original = read.value();
  const auto members = listOs2IconMembers(original);
  if (!members) {
    err << "os2icon: " << shown << ": not an icon that can be edited (" << describe(members.error())
        << ")\n";
    return 1;
  }
  const auto image = decodeOs2IconMember(original, *shownOs2IconMember(members.value(), 32));
  if (!image) return fail(describe(image.error()));

  const auto command = editorCommand(options);
  if (!command) {
    err << "os2icon: " << command.error() << "\n";
    return 1;
  }
  PrivateFolder folder;
  if (folder.path().empty()) {
    return fail(std::string("cannot make a temporary folder: ") + std::strerror(errno));
  }
  const std::string picturePath = folder.path() + "/" + iconNameFromPath(path) + ".png";
  const std::vector<std::uint8_t> before = pngBytes(image.value());
  if (before.empty() || !writeBytes(picturePath, before)) {
    return fail("cannot write the picture " + picturePath);
  }

  std::vector<std::string> words = *command;
  words.push_back(picturePath);
  const auto ran = runEditor(words);
  if (!ran) return fail(ran.error());
  if (const int status = ran.value(); status != 0) {
    return fail("the editor " + printable((*command)[0]) + " ended with status " +
                std::to_string(status));
  }

  auto after = readWholeFile(picturePath, kMaxEditedPng);
  if (!after) return fail("the edited picture cannot be read (" + after.error() + ")");
  const std::vector<std::uint8_t>& edited = after.value();
  if (edited == before) {
    out << shown << ": not changed\n";
    return 0;
  }
  PngRead picture = readPng(edited);
  if (!picture) return fail("the edited picture is " + picture.error());
  // An editor may write the same picture in other bytes (GIMP does on "Overwrite").
  if (samePicture(picture.value(), image.value())) {
    out << shown << ": not changed\n";
    return 0;
  }
  auto rebuilt = rebuildIcon(original, picture.value(), options.dither);
  if (!rebuilt) return fail(rebuilt.error());
  const std::vector<std::uint8_t>& bytes = rebuilt.value();
  const bool written = replaceFile(
      path, [&bytes](ContentSink& sink) { return sink.put(bytes); }, FileOutput::system());
  if (!written) return fail(std::string("cannot write it back: ") + std::strerror(errno));
  out << shown << ": written back, " << members->size()
      << (members->size() == 1 ? " member, " : " members, ") << bytes.size() << " bytes\n";
  return 0;
}

}  // namespace tessaly::converter
