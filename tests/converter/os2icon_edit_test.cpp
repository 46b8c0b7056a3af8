// The icon editor round trip with scripts as the editor, on its own and as the Icon Folder's
// editor in qrxdesk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "converter/icon_pictures.h"
#include "tests/converter/converter_test_support.h"

namespace tessaly::converter::test_support {
namespace {

namespace fs = std::filesystem;

// Puts an environment variable for the programs this test starts, and takes it away after.
class Environment {
 public:
  Environment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Os2IconEdit, TheIconChangesOnlyWhenTheEditorSavedAPicture) {
  struct Case {
    const char* name;
    const char* editor;  // shell text; $1 is the picture, $STAR a PNG of the star sample
    int status;
    bool changed;
    const char* message;  // on standard output for status 0, else on standard error
  };
  const Case cases[] = {
      {"draws a new picture", "cp \"$STAR\" \"$1\"", 0, true, "icon.ico: written back, 2 members"},
      {"saves nothing", "exit 0", 0, false, "icon.ico: not changed"},
      {"saves the same bytes", "cp \"$1\" \"$1.x\" && mv \"$1.x\" \"$1\"", 0, false,
       "icon.ico: not changed"},
      {"saves the same picture in other bytes", "/usr/bin/convert \"$1\" -set comment again \"$1\"",
       0, false, "icon.ico: not changed"},
      {"fails", "cp \"$STAR\" \"$1\"; exit 3", 1, false,
       "the editor /bin/sh ended with status 3; the icon is left as it was"},
      {"leaves garbage", "echo garbage > \"$1\"", 1, false,
       "the edited picture is not a PNG; the icon is left as it was"},
      {"leaves half a PNG", "head -c 100 \"$STAR\" > \"$1\"", 1, false,
       "the edited picture is a damaged PNG"},
      {"deletes the picture", "rm \"$1\"", 1, false,
       "the edited picture cannot be read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    scratch.sampleIcon("disk", "icon.ico");
    const fs::path star = scratch.sampleIcon("star", "star.ico");
    ASSERT_EQ(runOs2Icon(scratch, {"topng", "star.ico"}).status, 0);
    scratch.write("editor.sh",
                  "STAR='" + (scratch / "star.png").string() + "'\n" + c.editor + "\n");
    fs::create_directory(scratch / "tmp");
    const Environment tmp("TMPDIR", (scratch / "tmp").string());
    const Bytes before = bytesOf(scratch / "icon.ico");

    const RunOutput run = runOs2Icon(
        scratch, {"edit", "icon.ico", "--editor", "/bin/sh " + (scratch / "editor.sh").string()});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.message), std::string::npos)
        << run.out << run.err;
    EXPECT_TRUE(fs::is_empty(scratch / "tmp")) << "the private folder is removed";

    const Bytes after = bytesOf(scratch / "icon.ico");
    EXPECT_EQ(after != before, c.changed);
    if (!c.changed) continue;
    // The edited icon keeps the old one's members (32 and 16 pixels, 16 colours, the disk's own
    // colour table) and shows the new picture: the star's colours are all in that table.
    const auto members = listOs2IconMembers(after);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 2u);
    EXPECT_EQ((*members)[0].hotspotX, 16);
    EXPECT_EQ((*members)[1].width, 16);
    const Bytes starIcon = bytesOf(star);
    const std::vector<Os2IconMember> starMembers = listOs2IconMembers(starIcon).value();
    EXPECT_EQ(shown(memberPicture(after, (*members)[0])),
              shown(memberPicture(starIcon, *shownOs2IconMember(starMembers, 32))));
  }
}

TEST(Os2IconEdit, WithoutAnEditorNothingIsTouched) {
  Scratch scratch;
  scratch.sampleIcon("disk", "icon.ico");
  const Bytes before = bytesOf(scratch / "icon.ico");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* editorVariable;
    const char* message;
  };
  const Case cases[] = {
      {"none known",
       {},
       nullptr,
       "os2icon: no image editor: give --editor COMMAND or set OS2ICON_EDITOR"},
      {"not there",
       {"--editor", "/no/such/editor"},
       nullptr,
       "cannot start the editor /no/such/editor: No such file or directory; the icon is left as "
       "it was"},
      {"from the environment, not there",
       {},
       "no-such-editor --wait",
       "cannot start the editor no-such-editor"},
      {"an open quote",
       {"--editor", "\"my editor"},
       nullptr,
       "the editor command of --editor is missing a quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No GIMP to fall back on, whatever this machine has.
    const Environment path("PATH", (scratch / "empty").string());
    const Environment editor("OS2ICON_EDITOR", c.editorVariable ? c.editorVariable : "");
    std::vector<std::string> args{"edit", "icon.ico"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunOutput run = runOs2Icon(scratch, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(bytesOf(scratch / "icon.ico"), before);
  }
}

// qrxdesk with no program set for the Icon Folder's editor: "Open > Icon Editor" runs os2icon's
// round trip, and what the user drew becomes the icon and a new library entry.
TEST(Os2IconEdit, TheIconFoldersEditorWorksOutOfTheBox) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  scratch.sampleIcon("star", "star.ico");
  ASSERT_EQ(runOs2Icon(scratch, {"topng", "star.ico"}).status, 0);
  ASSERT_EQ(desktop::testing::runGlyphbox(scratch, {"mylib", "disk.ico"}).status, 0);
  scratch.write("editor.sh", "cp '" + (scratch / "star.png").string() + "' \"$1\"\n");
  fs::create_directory(scratch / "tmp");
  const Environment editor("OS2ICON_EDITOR", "/bin/sh " + (scratch / "editor.sh").string());
  scratch.write("session.qd", "set tmp \"" + (scratch / "tmp").string() +
                                  "\"\n"
                                  "create QRXFolder \"Icons\" in <WP_DESKTOP> setup "
                                  "\"GLYPHBOXRARY=" +
                                  (scratch / "mylib.qrx").string() +
                                  "\"\n"
                                  "open \"Icons\"\n"
                                  "select \"Icons/disk\" \"Icon Editor\"\n"
                                  "wait\n");
  const RunOutput run = runProgram({QRXDESK_PROGRAM, "--desktop", (scratch / "desk").string(),
                                    (scratch / "session.qd").string()},
                                   scratch.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("written back"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_empty(scratch / "tmp"));

  // The library's live entry "disk" now shows the star.
  ASSERT_EQ(desktop::testing::runGlyphbox(scratch, {"mylib", "-xdisk"}).status, 0);
  ASSERT_EQ(runOs2Icon(scratch, {"topng", "disk.ICO", "-o", "now.png"}).status, 0);
  EXPECT_EQ(shown(readPicture(scratch / "now.png")), shown(readPicture(scratch / "star.png")));
}

}  // namespace
}  // namespace tessaly::converter::test_support
