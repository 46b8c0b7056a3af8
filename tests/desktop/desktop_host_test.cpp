// End-to-end tests of the desktop host: the real qrxdesk (with the real class library module) and
// the real glyphbox, on library and icon files in a scratch directory.

#include "tests/support/host_runner.h"
#include "tests/support/test_files.h"
#include "tests/support/test_libraries.h"

#include "library/library_format.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace tessaly::desktop::testing {
namespace {

using tessaly::LibraryHeader;

namespace fs = std::filesystem;

using tessaly::tests::contains;

// The lines that `list` printed for one title.
std::vector<std::string> listedAs(const std::string& out, const std::string& title) {
  std::vector<std::string> found;
  for (const std::string& line : linesOf(out)) {
    if (line.starts_with(title + "\t")) found.push_back(line);
  }
  return found;
}

std::string libraryNameOf(const fs::path& library) {
  const tests::LibraryView view = tests::viewLibrary(library);
  return view.hasHeader ? view.libraryName : "(no header)";
}

// The icon an Icon Folder shows: the class library's folder pointer, as this build drew it.
fs::path folderIconFile() {
  return fs::path(TESSALY_BINARY_DIR) / "wps" / "pointers" / "pointer_101.ico";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// An icon from glyphbox to a program object and out of the library again: glyphbox packs it, a
// folder made from the template is bound to the library on its settings page, opening it shows
// the icon, a program dropped on it takes the icon, and deleting the icon object marks the record
// deleted for glyphbox to drop.
TEST(DesktopHost, IconFromGlyphboxToAProgramAndOutOfTheLibrary) {
  Scratch scratch;
  const fs::path disk = scratch.sampleIcon("disk", "DISK.ICO");
  const RunOutput packed = runGlyphbox(scratch, {"mylib", "DISK.ICO"});
  ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
  const std::uintmax_t librarySize = fs::file_size(scratch / "mylib.qrx");

  const std::string script =
      replaced(R"(# the user makes an Icon Folder from its template and binds it to the library
create from <QRX_TMPL> "My Icons" in <WP_DESKTOP>
pages "My Icons"
type "My Icons" "~Library" 103 "LIB"
leave "My Icons" "~Library" 103
open "My Icons" contents
list "My Icons"
create WPProgram "Editor" in <WP_DESKTOP>
drag "Editor" over "My Icons/Disk"
drop "Editor" on "My Icons/Disk"
list <WP_DESKTOP>
delete "My Icons/Disk"
list "My Icons"
)",
               "LIB", (scratch / "mylib.qrx").string());
  const RunOutput run = runHost(scratch, script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;

  const std::vector<std::string> lines = linesOf(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "~Library"), lines.end()) << run.out;
  // The icon came through glyphbox's compressor and the folder's decompressor byte for byte.
  const std::string diskLine = "Disk\tQRXTransIcon\t" + digestOf(disk);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), diskLine), 1) << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "0xBFFF0001"), lines.end()) << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Editor\tWPProgram\t" + digestOf(disk)),
            lines.end())
      << run.out;

  // Deleting marked the record in place: the file keeps its size, the record is still there for
  // glyphbox to undelete, and a plain run of glyphbox no longer sees it.
  EXPECT_EQ(fs::file_size(scratch / "mylib.qrx"), librarySize);
  fs::copy_file(scratch / "mylib.qrx", scratch / "copy.qrx");
  const RunOutput undeleted = runGlyphbox(scratch, {"copy", "-u", "-v"});
  EXPECT_TRUE(contains(undeleted.out, "Disk")) << undeleted.out;
  const RunOutput listed = runGlyphbox(scratch, {"mylib", "-v"});
  EXPECT_FALSE(contains(listed.out, "Disk")) << listed.out;
}

// The README's demo, as a user would type it: a new icon file dropped on the folder joins the
// library, a rename of the folder renames the library.
TEST(DesktopHost, DropsAndRenamesReachTheLibrary) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  scratch.sampleIcon("folder", "folder.ico");
  const fs::path star = scratch.sampleIcon("star", "STAR.ICO");
  ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico", "folder.ico"}).status, 0);

  const std::string script =
      replaced(R"(create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
open "Icons"
drop file:STAR on "Icons"
list "Icons"
delete "Icons/folder"
rename "Icons" "Samples"
list "Samples"
)",
               "LIB", (scratch / "mylib.qrx").string());
  const RunOutput run = runHost(scratch, replaced(script, "STAR", star.string()));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // STAR.ICO is stored as Star; the file object was made only for the drop and is gone again.
  EXPECT_EQ(listedAs(run.out, "Star").size(), 2u) << run.out;
  EXPECT_EQ(listedAs(run.out, "Star")[0], "Star\tQRXTransIcon\t" + digestOf(star));
  EXPECT_EQ(listedAs(run.out, "folder").size(), 1u) << run.out;
  EXPECT_TRUE(fs::exists(star));

  const RunOutput listed = runGlyphbox(scratch, {"mylib", "-v"});
  EXPECT_TRUE(contains(listed.out, "Star")) << listed.out;
  EXPECT_TRUE(contains(listed.out, "disk")) << listed.out;
  EXPECT_FALSE(contains(listed.out, "folder")) << listed.out;
  EXPECT_EQ(libraryNameOf(scratch / "mylib.qrx"), "Samples")
      << "the library takes the folder's title";
}

// An icon object's title is its entry's name: renamed, the entry takes the new name where it
// stands (the records behind it move with a longer or shorter name), and a name the library
// cannot keep is refused, the title staying as it was.
TEST(DesktopHost, AnIconObjectIsRenamedInItsLibraryWhereItStands) {
  Scratch scratch;
  const std::vector<fs::path> icons = {scratch.sampleIcon("disk", "disk.ico"),
                                       scratch.sampleIcon("folder", "folder.ico"),
                                       scratch.sampleIcon("star", "star.ico")};
  ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico", "folder.ico", "star.ico"}).status, 0);
  const std::string tooLong(130, 'x');
  const std::string script =
      replaced(R"(create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
open "Icons"
rename "Icons/folder" "Yellow folder"
rename "Icons/disk" "Disc"
rename "Icons/star" "S"
rename "Icons/S" "LONG"
)",
               "LIB", (scratch / "mylib.qrx").string());
  const RunOutput run = runHost(scratch, replaced(script, "LONG", tooLong), {"--keep-going"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, ":6: \"Icons/S\" kept its title")) << run.err;

  // Opened anew, the folder shows the names its library keeps, in their places, with their icons.
  const RunOutput again = runHost(scratch, "open \"Icons\"\nlist \"Icons\"\n");
  ASSERT_EQ(again.status, 0) << again.err;
  const std::vector<std::string> expected = {"\"Icons\": contents view open",
                                             "Disc\tQRXTransIcon\t" + digestOf(icons[0]),
                                             "Yellow folder\tQRXTransIcon\t" + digestOf(icons[1]),
                                             "S\tQRXTransIcon\t" + digestOf(icons[2])};
  EXPECT_EQ(linesOf(again.out), expected);
  EXPECT_EQ(runGlyphbox(scratch, {"mylib", "-v"}).status, 0) << "glyphbox reads it as whole";
}

// An OS/2 DLL dropped from the file system adds the icon its file object shows: the module's
// first icon, which in the book's DLL lies on plain pages as 5362 bytes of the file from 4608 on.
TEST(DesktopHost, AnOs2ProgramDroppedOnAnIconFolderAddsItsFirstIcon) {
  Scratch scratch;
  const fs::path dll = scratch / "MIE02.DLL";
  fs::copy_file(tests::realProgramPath("wpsbook-chap13-MIE02.DLL"), dll);
  const std::vector<std::uint8_t> bytes = tests::readBytes(dll);
  ASSERT_EQ(bytes.size(), 16291u);
  const fs::path first = scratch / "first.ico";
  tests::writeBytes(first, {bytes.begin() + 4608, bytes.begin() + 4608 + 5362});
  scratch.sampleIcon("disk", "disk.ico");
  ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico"}).status, 0);

  const std::string script =
      replaced(R"(create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
open "Icons"
drop file:DLL on "Icons"
list "Icons"
)",
               "LIB", (scratch / "mylib.qrx").string());
  const RunOutput run = runHost(scratch, replaced(script, "DLL", dll.string()));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(listedAs(run.out, "MIE02.DLL"),
            std::vector<std::string>{"MIE02.DLL\tQRXTransIcon\t" + digestOf(first)})
      << run.out;
}

// Everything a desktop holds survives both a restart within the session and a new run: objects
// with their classes, titles, folders, identifiers, icons and saved state, the user profile and
// the host's settings.
TEST(DesktopHost, DesktopPersistsAcrossRestarts) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico"}).status, 0);
  const std::string lib = (scratch / "mylib.qrx").string();
  const std::string looks = R"(list <WP_DESKTOP>
list "Projects"
open "Icons"
list "Icons"
answer file cancel
select "Icons/disk" "E~xtract..."
)";
  const std::string first = replaced(R"(set profile Tessaly INSTDIR "@INST@"
set program iconedit.exe "/bin/true"
create WPFolder "Projects" in <WP_DESKTOP>
create WPProgram "Editor" in "Projects" setup "OBJECTID=<MY_EDITOR>"
create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
open "Icons"
drop <MY_EDITOR> on "Icons/disk"
rename "Projects" "Work"
rename "Work" "Projects"
close "Icons"
)",
                                     "LIB", lib);
  const std::string withInst = replaced(first, "@INST@", (scratch / "inst").string());
  const RunOutput before = runHost(scratch, withInst + looks + "restart\n" + looks);
  ASSERT_EQ(before.status, 0) << before.out << before.err;
  std::vector<std::string> lines = linesOf(before.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "\"Icons\": contents view open") << "from the first part of the script";
  lines.erase(lines.begin());
  ASSERT_EQ(lines.size() % 2, 0u) << before.out;
  const std::vector<std::string> beforeRestart(lines.begin(), lines.begin() + lines.size() / 2);
  const std::vector<std::string> afterRestart(lines.begin() + lines.size() / 2, lines.end());
  EXPECT_EQ(beforeRestart, afterRestart);

  const std::string diskDigest = digestOf(scratch / "disk.ico");
  const std::vector<std::string> expected = {
      "Tessaly\tWPFolder\t-",
      "Templates\tWPFolder\t-",
      "Projects\tWPFolder\t-",
      "Icons\tQRXFolder\t" + digestOf(folderIconFile()),
      "Editor\tWPProgram\t" + diskDigest,
      "\"Icons\": contents view open",
      "disk\tQRXTransIcon\t" + diskDigest,
      // The installation directory came from the profile when the module was loaded.
      "file dialog \"Save icon file as\" proposes \"" + (scratch / "inst" / "disk.ico").string() +
          "\": cancelled",
  };
  EXPECT_EQ(beforeRestart, expected) << before.out;

  const RunOutput again = runHost(scratch, looks);
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(linesOf(again.out), beforeRestart);
  EXPECT_TRUE(contains(readFile(scratch / "desk" / "qrxdesk.settings"),
                       "set program \"iconedit.exe\" \"/bin/true\""));
}

// A change of the settings replaces the file whole: the old file is never written into (a crash
// leaves it or the new one), its mode stays, and nothing is left beside it.
TEST(DesktopHost, SettingsAreReplacedWhole) {
  Scratch scratch;
  const fs::path settings = scratch / "desk" / "qrxdesk.settings";
  ASSERT_EQ(runHost(scratch, "set tmp \"/a\"\nset program iconedit.exe \"/bin/true\"\n").status, 0);
  const std::string before = readFile(settings);
  ASSERT_TRUE(contains(before, "set program \"iconedit.exe\" \"/bin/true\"")) << before;
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_hard_link(settings, scratch / "old-settings");

  const RunOutput run = runHost(scratch, "set program iconedit.exe \"/bin/false\"\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(scratch / "old-settings"), before);
  const std::string after = readFile(settings);
  EXPECT_TRUE(contains(after, "set tmp \"/a\"\n")) << after;
  EXPECT_TRUE(contains(after, "set program \"iconedit.exe\" \"/bin/false\"\n")) << after;
  EXPECT_EQ(fs::status(settings).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  for (const auto& entry : fs::directory_iterator(scratch / "desk"))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// Opening an icon object hands its icon to the editor in a temporary file; what the editor saved
// becomes the icon and a new library entry, and an editor that saved nothing changes nothing.
TEST(DesktopHost, EditorRoundTripWithAScriptEditor) {
  struct Case {
    const char* name;
    const char* editor;  // shell text run as the editor, with the temporary file as $1
    const char* after;   // sample whose icon the object shows afterwards
    std::size_t liveEntries, allEntries;
  };
  const std::vector<Case> cases = {
      {"saves a new icon", "cp \"$STAR\" \"$1\"", "star", 1, 2},
      {"saves nothing", "exit 0", "disk", 1, 1},
      {"saves the same bytes", "cp \"$1\" \"$1.keep\" && mv \"$1.keep\" \"$1\"", "disk", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    scratch.sampleIcon("disk", "disk.ico");
    const fs::path star = scratch.sampleIcon("star", "star-source.ico");
    ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico"}).status, 0);
    fs::create_directory(scratch / "tmp");
    scratch.write("editor.sh", std::string("STAR='") + star.string() + "'\n" + c.editor + "\n");
    const std::string script = replaced(replaced(replaced(R"(set tmp "TMPDIR"
set program iconedit.exe "/bin/sh EDITOR"
create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
open "Icons"
open "Icons/disk"
wait
list "Icons"
)",
                                                          "TMPDIR", (scratch / "tmp").string()),
                                                 "EDITOR", (scratch / "editor.sh").string()),
                                        "LIB", (scratch / "mylib.qrx").string());
    const RunOutput run = runHost(scratch, script);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(
        listedAs(run.out, "disk"),
        std::vector<std::string>{
            "disk\tQRXTransIcon\t" +
            digestOf(scratch / (std::string(c.after) == "star" ? "star-source.ico" : "disk.ico"))})
        << run.out;
    EXPECT_TRUE(fs::is_empty(scratch / "tmp")) << "the temporary icon file is removed";

    fs::copy_file(scratch / "mylib.qrx", scratch / "all.qrx");
    const auto entries = [](const std::string& out) {
      const std::vector<std::string> lines = linesOf(out);
      return static_cast<std::size_t>(std::count_if(
          lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("disk "); }));
    };
    EXPECT_EQ(entries(runGlyphbox(scratch, {"mylib", "-v"}).out), c.liveEntries);
    EXPECT_EQ(entries(runGlyphbox(scratch, {"all", "-u", "-v"}).out), c.allEntries);
  }
}

// The replies of drag-over, as the shell would show them to the user's pointer.
TEST(DesktopHost, DragOverReplies) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  scratch.sampleIcon("folder", "folder.ico");
  const fs::path star = scratch.sampleIcon("star", "star.ico");
  ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico", "folder.ico"}).status, 0);
  const std::string script =
      replaced(replaced(R"(create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
create QRXFolder "Unbound" in <WP_DESKTOP>
create WPProgram "One" in <WP_DESKTOP>
create WPProgram "Two" in <WP_DESKTOP>
open "Icons"
drag "One" "Two" over "Icons/disk"
drag "One" "Icons/folder" over "Icons/disk" copy
drag file:STAR over "Icons/disk"
drag file:NOTES over "Icons/disk"
drop file:NOTES on "Icons/disk"
drag "One" over "Unbound" move
drop "One" on "Unbound" move
)",
                        "LIB", (scratch / "mylib.qrx").string()),
               "STAR", star.string());
  scratch.write("notes.txt", "not an icon\n");
  const RunOutput run =
      runHost(scratch, replaced(script, "NOTES", (scratch / "notes.txt").string()));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // A file from outside the desktop would keep nothing of an icon given to it: refused over an
  // icon object, whatever it holds; a refused drop says what was refused and why.
  const std::vector<std::string> expected = {
      "\"Icons\": contents view open",
      "0xBFFF0001",
      "0xBFFF0003",
      "0xBFFF0003",
      "0xBFFF0003",
      "\"disk\" did not take \"notes.txt\": a file from outside the desktop goes only into a "
      "folder",
      "0xBFFE0003",
      "\"Unbound\" did not take \"One\": it has no library yet (its Library page chooses one)"};
  EXPECT_EQ(linesOf(run.out), expected);
}

// A copy drop gives a folder its second icon where the shell keeps per-index icons (version
// 20.30 on), and its normal icon on older systems; the version a script sets before anything else
// is the one the shell and the class library start with.
TEST(DesktopHost, SystemVersionDecidesWhereACopiedIconGoes) {
  for (const auto& [version, boxShowsDisk] :
       std::vector<std::pair<std::string, bool>>{{"20.45", false}, {"20.10", true}}) {
    SCOPED_TRACE(version);
    Scratch scratch;
    scratch.sampleIcon("disk", "disk.ico");
    ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico"}).status, 0);
    const std::string script = "set version " + version + "\n" +
                               replaced(R"(
create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
create WPFolder "Box" in <WP_DESKTOP>
open "Icons"
drop "Box" on "Icons/disk" copy
list <WP_DESKTOP>
)",
                                        "LIB", (scratch / "mylib.qrx").string());
    const RunOutput run = runHost(scratch, script);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(listedAs(run.out, "Box"),
              std::vector<std::string>{"Box\tWPFolder\t" +
                                       (boxShowsDisk ? digestOf(scratch / "disk.ico") : "-")});
  }
}

TEST(DesktopHost, MenusDialogsAndExtraction) {
  Scratch scratch;
  const fs::path disk = scratch.sampleIcon("disk", "disk.ico");
  ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico"}).status, 0);
  // An extraction to a place where no file can be made writes nothing and says nothing; the
  // next extraction works as before.
  const fs::path nowhere = scratch / "no-such-directory" / "x.ico";
  const std::string script = replaced(
      replaced(replaced(R"(create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
open "Icons"
answer dialog press 106
select "Icons" "Product information"
answer file "NOWHERE"
select "Icons/disk" "E~xtract..."
answer file "OUT"
select "Icons/disk" "E~xtract..."
answer file cancel
select "Icons/disk" "E~xtract..."
)",
                        "LIB", (scratch / "mylib.qrx").string()),
               "OUT", (scratch / "out.ico").string()),
      "NOWHERE", nowhere.string());
  const RunOutput run = runHost(scratch, script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  const std::vector<std::string> expected = {
      "\"Icons\": contents view open",
      "dialog 107 shown: \"Product Information\"",
      "dialog 107: press 106",
      "help: panel 9003 \"Product information\"",
      "dialog 107 dismissed with 2",
      "file dialog \"Save icon file as\" proposes \"disk.ico\": answered \"" + nowhere.string() +
          "\"",
      "file dialog \"Save icon file as\" proposes \"disk.ico\": answered \"" +
          (scratch / "out.ico").string() + "\"",
      "file dialog \"Save icon file as\" proposes \"disk.ico\": cancelled",
  };
  EXPECT_EQ(linesOf(run.out), expected);
  EXPECT_FALSE(fs::exists(nowhere.parent_path()));
  EXPECT_EQ(readFile(scratch / "out.ico"), readFile(disk));
}

// A folder bound to something that is not a library file, a named pipe or a directory, shows
// nothing and takes nothing, says why, and the desktop goes on (a pipe once made it wait for
// good).
TEST(DesktopHost, LibraryPathsThatAreNotRegularFiles) {
  Scratch scratch;
  const fs::path star = scratch.sampleIcon("star", "star.ico");
  ASSERT_EQ(mkfifo((scratch / "pipe.qrx").c_str(), 0644), 0);
  fs::create_directory(scratch / "directory.qrx");
  const std::string script = replaced(
      replaced(replaced(R"(create QRXFolder "Pipe" in <WP_DESKTOP> setup "GLYPHBOXRARY=PIPE"
create QRXFolder "Directory" in <WP_DESKTOP> setup "GLYPHBOXRARY=DIRECTORY"
open "Pipe"
list "Pipe"
drop file:STAR on "Pipe"
list "Pipe"
open "Directory"
drop file:STAR on "Directory"
list "Directory"
)",
                        "PIPE", (scratch / "pipe.qrx").string()),
               "DIRECTORY", (scratch / "directory.qrx").string()),
      "STAR", star.string());
  const RunOutput run = runHost(scratch, script);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string pipe = (scratch / "pipe.qrx").string();
  const std::string directory = (scratch / "directory.qrx").string();
  const std::vector<std::string> opened = {
      "\"Pipe\": contents view open",
      "\"Pipe\" did not take the icon of \"star.ico\": " + pipe + " is not a file",
      "\"Directory\": contents view open",
      "\"Directory\" did not take the icon of \"star.ico\": " + directory + " is a directory"};
  std::vector<std::string> lines = linesOf(run.out);
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.starts_with("beep: "); }),
              lines.end());
  EXPECT_EQ(lines, opened) << run.out;
  EXPECT_EQ(fs::status(scratch / "pipe.qrx").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_empty(scratch / "directory.qrx"));
}

TEST(DesktopHost, ShowPaintsTheObjectsPointer) {
  Scratch scratch;
  scratch.sampleIcon("disk", "disk.ico");
  scratch.sampleIcon("folder", "folder.ico");
  ASSERT_EQ(runGlyphbox(scratch, {"mylib", "disk.ico", "folder.ico"}).status, 0);
  const std::string script =
      replaced(R"(create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
open "Icons"
show "Icons/disk"
)",
               "LIB", (scratch / "mylib.qrx").string());
  const RunOutput plain = runHost(scratch, script);
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<std::string> lines = linesOf(plain.out);
  ASSERT_EQ(lines.size(), 17u) << plain.out;  // the open, then 32 pixel rows as 16 lines
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 32u) << lines[i];
  EXPECT_NE(plain.out.find_first_not_of(" \n", plain.out.find('\n')), std::string::npos)
      << "something is painted";
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << "no colours when told none";

  // Views are not kept across runs: the folder is opened again.
  const RunOutput coloured =
      runHost(scratch, "open \"Icons\"\nshow \"Icons/disk\"\n", {"--colour", "16"});
  ASSERT_EQ(coloured.status, 0) << coloured.err;
  EXPECT_TRUE(contains(coloured.out, "\x1b[")) << coloured.out;
  EXPECT_TRUE(contains(coloured.out, "\u2580")) << coloured.out;

  const RunOutput grid = runHost(scratch, "open \"Icons\"\nshow \"Icons\" all\n");
  ASSERT_EQ(grid.status, 0) << grid.err;
  const std::vector<std::string> gridLines = linesOf(grid.out);
  ASSERT_FALSE(gridLines.empty());
  EXPECT_TRUE(gridLines.back().starts_with("disk")) << grid.out;
  EXPECT_TRUE(contains(gridLines.back(), "folder")) << grid.out;
}

// Mistakes in a script are reported with their line; the run stops at the first one unless told
// to keep going, and ends with a non-zero status either way.
TEST(DesktopHost, BadCommands) {
  struct Case {
    const char* line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"frobnicate <WP_DESKTOP>", "unknown command 'frobnicate'"},
      {"list <NO_SUCH_ID>", "no object has the identifier <NO_SUCH_ID>"},
      {"list \"Nowhere/Thing\"", "no object titled \"Nowhere\" on the desktop"},
      {"list \"Tessaly/Thing\"", "no object titled \"Thing\" in \"Tessaly\""},
      {"list \"Icons\"", "\"Icons\" is not a folder"},
      {"create NoSuchClass \"X\" in <WP_DESKTOP>", "unknown class NoSuchClass"},
      {"drop file:/no/such/file.ico on <QRX_ICONS>", "file:/no/such/file.ico is not a file"},
      {"type <QRX_ICONS> \"~Nope\" 103 \"x\"", "have no page \"~Nope\""},
      {"select <QRX_ICONS> \"Frobnicate\"", "has no item \"Frobnicate\""},
      {"open <WP_DESKTOP> sideways", "'sideways' is not a view"},
      {"delete <WP_DESKTOP>", "<WP_DESKTOP> belongs to the shell and cannot be deleted"},
      // The desktop's menu offers nothing that would lose it or that has nowhere to go.
      {"select <WP_DESKTOP> \"Delete...\"", "has no item \"Delete...\""},
      {"select <WP_DESKTOP> \"Copy...\"", "has no item \"Copy...\""},
      {"select <WP_DESKTOP> \"Create another...\"", "has no item \"Create another...\""},
      {"select \"Icons\" \"Pickup\"", "\"~Pickup\" of \"Icons\" does nothing here"},
      {"rename \"Icons\" \"\"", "a title cannot be empty"},
      {"list <WP_DESKTOP> extra", "unexpected 'extra'"},
      {"rename \"Icons\" \"unterminated", "unterminated quoted text"},
  };
  Scratch scratch;
  std::string script = "create WPProgram \"Icons\" in <WP_DESKTOP>\n";
  for (const Case& c : cases) script += std::string(c.line) + "\n";
  script += "create WPProgram \"After\" in <WP_DESKTOP>\n";

  const RunOutput stopped = runHost(scratch, script);
  EXPECT_EQ(stopped.status, 1);
  const std::vector<std::string> firstError = linesOf(stopped.err);
  ASSERT_EQ(firstError.size(), 1u) << stopped.err;
  EXPECT_TRUE(contains(firstError[0], ":2: unknown command 'frobnicate'")) << firstError[0];
  EXPECT_FALSE(contains(runHost(scratch, "list <WP_DESKTOP>\n").out, "After"));

  const RunOutput kept = runHost(scratch, script, {"--keep-going"});
  EXPECT_EQ(kept.status, 1);
  const std::vector<std::string> errors = linesOf(kept.err);
  ASSERT_EQ(errors.size(), cases.size()) << kept.err;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(contains(errors[i], ":" + std::to_string(i + 2) + ": ")) << errors[i];
    EXPECT_TRUE(contains(errors[i], cases[i].message))
        << "expected: " << cases[i].message << "\ngot: " << errors[i];
  }
  EXPECT_TRUE(contains(runHost(scratch, "list <WP_DESKTOP>\n").out, "After\tWPProgram"));
}

TEST(DesktopHost, CommandLineMistakes) {
  Scratch scratch;
  scratch.write("file", "not a directory");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{}, 2, "--desktop DIR is required"},
      {{"--desktop"}, 2, "--desktop needs a directory"},
      {{"--desktop", "d", "--colour", "mauve"}, 2, "--colour takes auto, truecolour, 16 or none"},
      {{"--desktop", "d", "--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--desktop", "d", "a.qd", "b.qd"}, 2, "only one script"},
      {{"--desktop", "d", "missing.qd"}, 1, "cannot read missing.qd"},
      {{"--desktop", "file"}, 1, "cannot use file as the desktop directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {QRXDESK_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunOutput run = runProgram({argv, scratch.path()});
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_TRUE(contains(run.err, c.message)) << run.err;
  }
}

// Without a script the commands come from standard input; a blank line and comments are fine.
TEST(DesktopHost, ReadsStandardInput) {
  Scratch scratch;
  const RunOutput run =
      runProgram({{QRXDESK_PROGRAM, "--desktop", (scratch / "desk").string()},
                  scratch.path(),
                  "# a comment\n\ncreate WPProgram \"P\" in <WP_DESKTOP>\nlist <WP_DESKTOP>\nquit\n"
                  "create WPProgram \"Never\" in <WP_DESKTOP>\n"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(linesOf(run.out),
            (std::vector<std::string>{"Tessaly\tWPFolder\t-", "Templates\tWPFolder\t-",
                                      "P\tWPProgram\t-"}));
}

// The settings page as a person uses it: a path that is refused stays in the field only, and
// the person is told why; Undo puts the folder's path back, Help shows the page's help.
TEST(DesktopHost, SettingsPageControls) {
  Scratch scratch;
  const std::string lib = (scratch / "mylib.qrx").string();
  const std::string script =
      replaced(R"(create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
type "Icons" "Library" 103 "/no/such/directory/x.qrx"
leave "Icons" "~Library" 103
page "Icons" "~Library"
press "Icons" "~Library" 105
page "Icons" "~Library"
press "Icons" "~Library" 106
)",
               "LIB", lib);
  const RunOutput run = runHost(scratch, script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> expected = {
      "dialog 102 shown",
      "\"Icons\" keeps its library " + lib + ": the directory /no/such/directory does not exist",
      "-\ttext\t\"Icon library path and file name:\"",
      "103\tentry\t\"/no/such/directory/x.qrx\"",
      "105\tbutton\t\"~Undo\"\tfocus",
      "106\tbutton\t\"Help\"",
      "-\ttext\t\"Icon library path and file name:\"",
      "103\tentry\t\"" + lib + "\"",
      "105\tbutton\t\"~Undo\"\tfocus",
      "106\tbutton\t\"Help\"",
      "help: panel 9002 \"Library page\"",
  };
  EXPECT_EQ(linesOf(run.out), expected);
}

}  // namespace
}  // namespace tessaly::desktop::testing
