// The icon editor round trip with scripts as the editor, on its own, on a library's entry and as
// the Icon Folder's editor in qrxdesk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "converter/icon_pictures.h"
#include "library/display_palette.h"
#include "library/os2_icon_encoder.h"
#include "tests/converter/converter_test_support.h"
#include "tests/support/test_libraries.h"

namespace tessaly::converter::test_support {
namespace {

namespace fs = std::filesystem;

TEST(Os2IconEdit, TheIconChangesOnlyWhenTheEditorSavedAPicture) {
  struct Case {
    const char* name;
    const char* editor;  // shell text; $1 is the picture, $STAR a PNG of the star sample
    int status;
    bool changed;
    const char* message;  // on standard output for status 0, else on standard error
    bool kept;            // the picture stays in the private folder: it may be the user's work
  };
  const Case cases[] = {
      {"draws a new picture", "cp \"$STAR\" \"$1\"", 0, true, "icon.ico: written back, 2 members",
       false},
      // Ended at once, and no one to say when the picture is saved: it stays for the editor.
      {"saves nothing", "exit 0", 0, false, "icon.ico: not changed", true},
      {"saves the same bytes", "cp \"$1\" \"$1.x\" && mv \"$1.x\" \"$1\"", 0, false,
       "icon.ico: not changed", false},
      {"saves the same picture in other bytes", "/usr/bin/convert \"$1\" -set comment again \"$1\"",
       0, false, "icon.ico: not changed", false},
      {"fails", "cp \"$STAR\" \"$1\"; exit 3", 1, false,
       "the editor /bin/sh ended with status 3; the icon is left as it was", true},
      {"leaves garbage", "echo garbage > \"$1\"", 1, false,
       "the edited picture is not a PNG; the icon is left as it was", true},
      {"leaves half a PNG", "head -c 100 \"$STAR\" > \"$1\"", 1, false,
       "the edited picture is a damaged PNG", true},
      {"deletes the picture", "rm \"$1\"", 1, false,
       "the edited picture cannot be read (No such file or directory)", false},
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
    std::vector<fs::path> left;
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "tmp")) {
      if (entry.is_regular_file()) left.push_back(entry.path());
    }
    if (c.kept) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].filename(), "icon.png");
      EXPECT_NE(run.err.find(left[0].string()), std::string::npos) << run.err;
    } else {
      EXPECT_TRUE(fs::is_empty(scratch / "tmp")) << "the private folder is removed";
    }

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

// An icon drawn by hand in three members, as an artist draws each size: 32 x 32 in the 16
// colours with two inverting pixels, 16 x 16 in the 16 colours, 40 x 40 in 256 colours of its
// own table.
Bytes handDrawnIcon() {
  const auto member = [](int side, int depth, int seed) {
    Os2IconDrawing m;
    m.width = m.height = side;
    m.bitsPerPixel = depth;
    m.hotspotX = m.hotspotY = side / 2;
    if (depth == 4) {
      m.palette.assign(DisplayPalette.begin(), DisplayPalette.end());
    } else {
      for (int i = 0; i < 256; ++i) {
        // Pure green first, so that a green pixel drawn in an editor is one of the table's.
        m.palette.push_back(PaletteColour{static_cast<std::uint8_t>(i),
                                          static_cast<std::uint8_t>(255 - i),
                                          static_cast<std::uint8_t>(i * 7)});
      }
    }
    for (int i = 0; i < side * side; ++i) {
      m.indices.push_back(static_cast<std::uint8_t>((i * seed + i / side) % (1 << depth)));
      m.mask.push_back(i % side < 2 ? Os2MaskPixel::Transparent : Os2MaskPixel::Opaque);
    }
    return m;
  };
  std::vector<Os2IconDrawing> members{member(32, 4, 3), member(16, 4, 5), member(40, 8, 11)};
  members[0].mask[5] = members[0].mask[6] = Os2MaskPixel::Inverting;
  members[0].indices[5] = members[0].indices[6] = 0;
  return encodeOs2Icon(members).value();
}

// Where two files of the same size differ.
std::vector<std::size_t> differences(const Bytes& a, const Bytes& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) at.push_back(i);
  }
  return at;
}

// Runs `edit` with a shell script as the editor. In the script $1... are the pictures, $SCRATCH
// the test's folder; it paints the pixel at 10,10 of pictures green with "GREEN pictures...".
RunOutput editWith(const Scratch& scratch, const std::string& script,
                   std::vector<std::string> args) {
  scratch.write("editor.sh", "SCRATCH='" + scratch.path().string() +
                                 "'\nGREEN() { for p; do /usr/bin/convert \"$p\" -fill '#00FF00' "
                                 "-draw 'point 10,10' \"$p\"; done; }\n" +
                                 script + "\n");
  args.insert(args.begin(), "edit");
  args.push_back("--editor");
  args.push_back("/bin/sh " + (scratch / "editor.sh").string());
  return runOs2Icon(scratch, args);
}

TEST(Os2IconEdit, OnlyTheEditedMemberChangesAndTheOthersStayByteForByte) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* script;
    std::size_t edited;  // the member, from 0, whose pixel at 10,10 turns green
  };
  const Case cases[] = {
      {"the member a desktop shows", {}, "GREEN \"$1\"", 0},
      {"--member", {"--member", "2"}, "GREEN \"$1\"", 1},
      {"--size", {"--size", "40"}, "GREEN \"$1\"", 2},
      // One picture per member, in member order: the third is edited.
      {"--all", {"--all"}, "[ $# = 3 ] && GREEN \"$3\"", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const Bytes before = handDrawnIcon();
    writeBytes(scratch / "hand.ico", before);
    fs::create_directory(scratch / "tmp");
    const Environment tmp("TMPDIR", (scratch / "tmp").string());
    std::vector<std::string> args{"hand.ico"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunOutput run = editWith(scratch, c.script, args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("hand.ico: written back"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(scratch / "tmp"));

    const Bytes after = bytesOf(scratch / "hand.ico");
    ASSERT_EQ(after.size(), before.size());
    const std::vector<Os2IconMember> members = listOs2IconMembers(before).value();
    for (std::size_t k = 0; k < members.size(); ++k) {
      SCOPED_TRACE(k);
      const auto old = decodeOs2IconMember(before, members[k]).value();
      const auto now = decodeOs2IconMember(after, members[k]).value();
      for (std::size_t i = 0; i < old.pixels.size(); ++i) {
        const bool green = k == c.edited && i == 10u * members[k].width + 10;
        ASSERT_EQ(now.mask[i], old.mask[i]) << i;
        if (!green) {
          ASSERT_EQ(now.pixels[i], old.pixels[i]) << i;
        }
      }
      if (k == c.edited) {
        EXPECT_EQ(now.pixels[10u * members[k].width + 10], (Rgba{0, 255, 0, 255}));
      }
    }
    // One pixel of 4 or 8 bits: one byte of the colour bits, and nothing else in the file.
    EXPECT_EQ(differences(before, after).size(), 1u);
  }
}

TEST(Os2IconEdit, RedrawingTheOtherMembersIsAnOption) {
  Scratch scratch;
  fs::create_directory(scratch / "tmp");
  const Environment tmp("TMPDIR", (scratch / "tmp").string());
  const Bytes before = handDrawnIcon();
  writeBytes(scratch / "hand.ico", before);
  const RunOutput run = editWith(scratch, "GREEN \"$1\"", {"hand.ico", "--size", "32", "--redraw"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes after = bytesOf(scratch / "hand.ico");
  const std::vector<Os2IconMember> members = listOs2IconMembers(after).value();
  ASSERT_EQ(members.size(), 3u);
  // The 16-pixel member is now the 32-pixel picture made smaller.
  EXPECT_NE(memberPicture(after, members[1]).pixels, memberPicture(before, members[1]).pixels);
  // With --all, the one picture that was changed; two are too many.
  const RunOutput one = editWith(scratch, "GREEN \"$3\"", {"hand.ico", "--all", "--redraw"});
  EXPECT_EQ(one.status, 0) << one.err;
  writeBytes(scratch / "hand.ico", before);
  const RunOutput two = editWith(scratch, "GREEN \"$1\" \"$3\"", {"hand.ico", "--all", "--redraw"});
  EXPECT_EQ(two.status, 1);
  EXPECT_NE(two.err.find("--redraw draws the other members from one picture, and 2 were changed"),
            std::string::npos)
      << two.err;
  // The two pictures are the user's work: they stay, and the message says where.
  EXPECT_NE(two.err.find("hand-32x32-4bpp.png; it is kept there"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("hand-40x40-8bpp.png; it is kept there"), std::string::npos) << two.err;
}

TEST(Os2IconEdit, ALibrarysEntryIsEditedInPlace) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  scratch.sampleIcon("star", "star.ico");
  ASSERT_EQ(desktop::testing::runGlyphbox(scratch, {"lib", "disk.ico", "star.ico"}).status, 0);
  const Bytes before = bytesOf(scratch / "lib.qrx");
  const RunOutput run = editWith(scratch, "GREEN \"$1\"", {"lib.qrx", "disk"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("lib.qrx, entry \"disk\": written back"), std::string::npos) << run.out;

  // Still two live entries in their order; the star's record is as it was.
  const tests::LibraryView library = tests::viewLibrary(scratch / "lib.qrx");
  ASSERT_EQ(library.records.size(), 2u);
  EXPECT_EQ(library.recordCount, 2);
  EXPECT_EQ(library.records[0].name, "disk");
  EXPECT_EQ(library.records[1].name, "star");
  EXPECT_EQ(library.records[1].icon, bytesOf(scratch / "star.ico"));
  const Bytes disk = library.records[0].icon;
  const std::vector<Os2IconMember> members = listOs2IconMembers(disk).value();
  EXPECT_EQ(memberPicture(disk, *shownOs2IconMember(members, 32)).at(10, 10),
            (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(differences(disk, bytesOf(scratch / "disk.ico")).size(), 1u);

  // The name as glyphbox takes it, the letters in either case: the entry keeps its own name.
  const RunOutput upper = editWith(scratch, "GREEN \"$1\"", {"lib.qrx", "STAR"});
  ASSERT_EQ(upper.status, 0) << upper.err;
  EXPECT_NE(upper.out.find("lib.qrx, entry \"star\": written back"), std::string::npos)
      << upper.out;
  EXPECT_EQ(tests::viewLibrary(scratch / "lib.qrx").records[1].name, "star");

  const RunOutput missing = editWith(scratch, "GREEN \"$1\"", {"lib.qrx", "floppy"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("os2icon: lib.qrx: no entry named \"floppy\""), std::string::npos)
      << missing.err;
  const RunOutput noName = editWith(scratch, "GREEN \"$1\"", {"lib.qrx"});
  EXPECT_EQ(noName.status, 2);
  EXPECT_NE(noName.err.find("edit takes a library and the name of its entry"), std::string::npos)
      << noName.err;
}

// While the entry is in the editor, glyphbox changes the library: what it did stays, and the
// edit goes to the entry wherever it is now, unless the entry itself changed.
TEST(Os2IconEdit, ALibraryChangedMeanwhileKeepsItsChangesAndTheEdit) {
  struct Case {
    const char* name;
    std::vector<std::string> glyphbox;  // what glyphbox does while the editor runs
    int status;
    std::vector<std::string> entries;  // the live entries afterwards, in order
  };
  const Case cases[] = {
      {"sorts it, which moves the entry", {"lib", "-s"}, 0, {"disk", "globe", "star"}},
      {"deletes the entry before it", {"lib", "-dstar"}, 0, {"disk", "globe"}},
      {"adds an icon", {"lib", "arrow.ico"}, 0, {"star", "disk", "globe", "arrow"}},
      {"deletes the entry", {"lib", "-ddisk"}, 1, {"star", "globe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    for (const char* icon : {"star", "disk", "globe", "arrow"}) {
      scratch.sampleIcon(icon, std::string(icon) + ".ico");
    }
    ASSERT_EQ(
        desktop::testing::runGlyphbox(scratch, {"lib", "star.ico", "disk.ico", "globe.ico"}).status,
        0);
    fs::create_directory(scratch / "tmp");
    const Environment tmp("TMPDIR", (scratch / "tmp").string());
    std::string glyphbox = "'" GLYPHBOX_PROGRAM "'";
    for (const std::string& word : c.glyphbox) glyphbox += " '" + word + "'";
    const RunOutput run =
        editWith(scratch, "cd \"$SCRATCH\" && " + glyphbox + " >/dev/null && GREEN \"$1\"",
                 {"lib.qrx", "disk"});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;

    const tests::LibraryView library = tests::viewLibrary(scratch / "lib.qrx");
    EXPECT_EQ(tests::liveNames(library), c.entries);
    const tests::StoredRecord* disk = nullptr;
    for (const auto& record : library.records) {
      if (record.live() && record.name == "disk") disk = &record;
    }
    if (c.status == 0) {
      ASSERT_NE(disk, nullptr);
      EXPECT_EQ(differences(disk->icon, bytesOf(scratch / "disk.ico")).size(), 1u);
      EXPECT_TRUE(fs::is_empty(scratch / "tmp"));
    } else {
      EXPECT_NE(run.err.find("the entry changed in the library while it was edited; the icon is "
                             "left as it was"),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("disk.png; it is kept there"), std::string::npos) << run.err;
    }
  }
}

// Two edits of one icon at once, of two members: the one written back first stays, and the
// other is not written over it but kept as a picture.
TEST(Os2IconEdit, AnEditWrittenBackMeanwhileIsNotLost) {
  Scratch scratch;
  writeBytes(scratch / "hand.ico", handDrawnIcon());
  fs::create_directory(scratch / "tmp");
  const Environment tmp("TMPDIR", (scratch / "tmp").string());
  scratch.write("inner.sh", "/usr/bin/convert \"$1\" -fill '#00FF00' -draw 'point 3,3' \"$1\"\n");
  const RunOutput run = editWith(scratch,
                                 "'" OS2ICON_PROGRAM
                                 "' edit \"$SCRATCH/hand.ico\" --member 2 --editor \"/bin/sh "
                                 "$SCRATCH/inner.sh\" && GREEN \"$1\"",
                                 {"hand.ico", "--member", "1"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("hand.ico: written back"), std::string::npos) << "the inner edit";
  EXPECT_NE(run.err.find("os2icon: hand.ico: the icon file changed while it was edited; the icon "
                         "is left as it was"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("hand.png; it is kept there"), std::string::npos) << run.err;
  const Bytes after = bytesOf(scratch / "hand.ico");
  const std::vector<Os2IconMember> members = listOs2IconMembers(after).value();
  EXPECT_EQ(memberPicture(after, members[1]).at(3, 3), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(differences(handDrawnIcon(), after).size(), 1u);
}

// A real icon whose 256-colour table holds some colours twice, and whose transparent pixels
// carry colour bits: one pixel drawn anew is one byte of the file, in any member edited.
TEST(Os2IconEdit, OnePixelOfARealIconIsOneByteOfTheFile) {
  const std::vector<std::vector<std::string>> options{{}, {"--member", "4"}, {"--member", "10"}};
  for (const auto& chosen : options) {
    SCOPED_TRACE(testing::PrintToString(chosen));
    Scratch scratch;
    fs::copy_file(tests::realIconPath("lucide/Lucide.ico"), scratch / "lucide.ico");
    const Bytes before = bytesOf(scratch / "lucide.ico");
    std::vector<std::string> args{"lucide.ico"};
    args.insert(args.end(), chosen.begin(), chosen.end());
    const RunOutput run = editWith(scratch, "GREEN \"$1\"", args);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("written back"), std::string::npos) << run.out;
    EXPECT_EQ(differences(before, bytesOf(scratch / "lucide.ico")).size(), 1u);
  }
}

// GIMP, when it runs already and is started again, hands the picture to the running one and ends
// at once: os2icon says so and waits for the user, who saves there and then presses Enter.
TEST(Os2IconEdit, AnEditorThatEndsAtOnceIsWaitedFor) {
  Scratch scratch;
  scratch.sampleIcon("disk", "icon.ico");
  const Bytes before = bytesOf(scratch / "icon.ico");
  scratch.write("editor.sh",
                "( sleep 0.3; /usr/bin/convert \"$1\" -fill '#FF0000' -draw "
                "'point 10,10' \"$1\"; touch '" +
                    (scratch / "saved").string() + "' ) &\nexit 0\n");
  // The user: presses Enter once the picture is saved.
  const std::string user = "{ while [ ! -e saved ]; do sleep 0.05; done; echo; }";
  const RunOutput run =
      runProgram({{"/bin/sh", "-c",
                   user + " | '" OS2ICON_PROGRAM "' edit icon.ico --editor \"/bin/sh editor.sh\""},
                  scratch.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the editor ended at once without saving"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("press Enter here when you are done"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("icon.ico: written back"), std::string::npos) << run.out;
  EXPECT_NE(bytesOf(scratch / "icon.ico"), before);
}

// Stopped while it waits for Enter (a TERM here, as Ctrl-C or a closed terminal would), os2icon
// leaves the icon as it was and says where the picture is: it may hold the user's work.
TEST(Os2IconEdit, AWaitThatIsStoppedSaysWhereThePictureStays) {
  Scratch scratch;
  scratch.sampleIcon("disk", "icon.ico");
  const Bytes before = bytesOf(scratch / "icon.ico");
  fs::create_directory(scratch / "tmp");
  // The answer comes through a named pipe that stays open and says nothing.
  const std::string script =
      "mkfifo answer\n"
      "TMPDIR=tmp '" OS2ICON_PROGRAM
      "' edit icon.ico --editor true <answer 2>err &\n"
      "edit=$!\n"
      "exec 3>answer\n"
      "while ! grep -q 'press Enter' err; do sleep 0.05; done\n"
      "kill -TERM $edit\n"
      "wait $edit\n"
      "echo \"status $?\"\n"
      "cat err\n";
  const RunOutput run = runProgram({{"/bin/sh", "-c", script}, scratch.path()});
  EXPECT_NE(run.out.find("status 1\n"), std::string::npos) << run.out << run.err;
  const std::string says =
      "os2icon: icon.ico: stopped while waiting; the icon is left as it was, "
      "and the picture stays at ";
  const auto at = run.out.find(says);
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string picture =
      run.out.substr(at + says.size(), run.out.find('\n', at) - at - says.size());
  EXPECT_TRUE(fs::exists(scratch / picture)) << picture;
  EXPECT_EQ(bytesOf(scratch / "icon.ico"), before);
}

// What the editor saved besides the picture (GIMP's Ctrl+S makes an .xcf, another editor a
// JPEG) is the user's work: it is kept, and os2icon says where.
TEST(Os2IconEdit, FilesTheEditorMadeAreKept) {
  Scratch scratch;
  scratch.sampleIcon("disk", "icon.ico");
  fs::create_directory(scratch / "tmp");
  const Environment tmp("TMPDIR", (scratch / "tmp").string());
  const RunOutput run = editWith(
      scratch, "sleep 0.3; cp \"$1\" \"${1%.png}.xcf\"; /usr/bin/convert \"$1\" \"${1%.png}.jpg\"",
      {"icon.ico"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("icon.ico: not changed"), std::string::npos) << run.out;
  std::vector<fs::path> kept;
  for (const auto& entry : fs::recursive_directory_iterator(scratch / "tmp")) {
    if (entry.is_regular_file()) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 2u) << "the .xcf and the .jpg, not the picture os2icon put there";
  for (const fs::path& file : kept) {
    EXPECT_NE(run.err.find("os2icon: the editor saved " + file.string() + "; it is kept there"),
              std::string::npos)
        << run.err;
  }
  fs::remove_all(scratch / "tmp");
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
  const RunOutput run = runProgram({{QRXDESK_PROGRAM, "--desktop", (scratch / "desk").string(),
                                     (scratch / "session.qd").string()},
                                    scratch.path()});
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
