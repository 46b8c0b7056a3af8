// An icon object changes its own record and no other: the real qrxdesk and glyphbox on real
// library files, with glyphbox rewriting the library while the folder is open (run as the "icon
// editor", the one program qrxdesk starts), and the library bytes checked afterwards.

#include "tests/support/host_runner.h"
#include "tests/support/test_libraries.h"

#include "library/library_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>

namespace tessaly::desktop::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kBeep[] = "beep: 220 Hz for 250 ms";

struct Record {
  std::size_t offset = 0;
  bool live = false;
  std::string name;
};

std::vector<Record> recordsOf(const fs::path& library) {
  std::vector<Record> records;
  for (const tests::StoredRecord& record : tests::viewLibrary(library).records)
    records.push_back({record.offset, record.live(), record.name});
  return records;
}

std::size_t offsetOf(const fs::path& library, const std::string& name) {
  for (const Record& record : recordsOf(library)) {
    if (record.live && record.name == name) return record.offset;
  }
  ADD_FAILURE() << "no live record " << name << " in " << library;
  return 0;
}

// The bytes with the record at `offset` marked deleted.
std::string markedAt(std::string bytes, std::size_t offset) {
  bytes.at(offset) = static_cast<char>(kDeletedMarkByte);
  return bytes;
}

std::size_t count(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = linesOf(text);
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

std::string enclosed(const fs::path& path, char mark) {
  std::string text(1, mark);
  text += path.string();
  text += mark;
  return text;
}
std::string quoted(const fs::path& path) { return enclosed(path, '"'); }
std::string shellQuoted(const fs::path& path) { return enclosed(path, '\''); }

// A scratch directory with a.qrx holding folder, disk and arrow in that order (so that a sort by
// name turns it round), a copy of it as before.qrx, and the star icon as star-source.ico.
class Session {
 public:
  Session() {
    for (const char* sample : {"folder", "disk", "arrow"}) {
      scratch_.sampleIcon(sample, std::string(sample) + ".ico");
    }
    star_ = scratch_.sampleIcon("star", "star-source.ico");
    made_ = runGlyphbox(scratch_, {"a", "folder.ico", "disk.ico", "arrow.ico"}).status == 0;
    fs::copy_file(library(), scratch_ / "before.qrx");
    fs::create_directory(scratch_ / "tmp");
  }

  bool made() const { return made_; }
  const Scratch& scratch() const { return scratch_; }
  fs::path library() const { return scratch_ / "a.qrx"; }
  fs::path rewritten() const { return scratch_ / "rewritten.qrx"; }
  const fs::path& star() const { return star_; }

  // Commands that make the "icon editor" a shell script and open an Icon Folder on a.qrx.
  std::string openFolderWithEditor(const std::string& editor) const {
    scratch_.write("editor.sh", editor);
    return "set tmp " + quoted(scratch_ / "tmp") + "\nset program iconedit.exe \"/bin/sh " +
           (scratch_ / "editor.sh").string() + "\"\n" + bindFolder("Icons", library()) +
           "open \"Icons\"\n";
  }

  // Shell text that rewrites a.qrx with glyphbox and keeps what it wrote as rewritten.qrx.
  std::string glyphboxRewrites(const std::string& option) const {
    return std::string("'") + GLYPHBOX_PROGRAM + "' " + shellQuoted(library()) + " " + option +
           " >/dev/null && cp " + shellQuoted(library()) + " " + shellQuoted(rewritten()) + "\n";
  }

  static std::string bindFolder(const std::string& title, const fs::path& library) {
    return "create QRXFolder \"" + title +
           "\" in <WP_DESKTOP> setup \"GLYPHBOXRARY=" + library.string() + "\"\n";
  }

 private:
  Scratch scratch_;
  fs::path star_;
  bool made_ = false;
};

// Issue scripts 1 and 2, and copies: an icon object never leaves its folder, so nothing is left
// behind that could outlive the folder or its library.
TEST(IconRecord, AnIconObjectIsNeverMovedOrCopiedOutOfItsFolder) {
  Session session;
  ASSERT_TRUE(session.made());
  const Scratch& scratch = session.scratch();
  ASSERT_EQ(runGlyphbox(scratch, {"b", "disk.ico", "folder.ico"}).status, 0);
  const std::string a = readFile(session.library());
  const std::string b = readFile(scratch / "b.qrx");
  const std::string script = Session::bindFolder("Icons", session.library()) +
                             "create WPFolder \"Box\" in <WP_DESKTOP>\n"
                             "open \"Icons\"\n"
                             "drag \"Icons/arrow\" over <WP_DESKTOP> move\n"
                             "drag \"Icons/arrow\" over \"Box\" copy\n"
                             "drag \"Icons/arrow\" over <WP_DESKTOP>\n"
                             "drop \"Icons/arrow\" on <WP_DESKTOP> move\n"
                             "drop \"Icons/arrow\" on \"Box\" copy\n"
                             // A setup string does not undo it.
                             "setup \"Icons/arrow\" \"NOMOVE=NO;NOCOPY=NO\"\n"
                             "drag \"Icons/arrow\" over <WP_DESKTOP> move\n"
                             "drop \"Icons/arrow\" on <WP_DESKTOP> move\n"
                             // The folder bound to b on its page, then deleted.
                             "type \"Icons\" \"~Library\" 103 " +
                             quoted(scratch / "b.qrx") +
                             "\n"
                             "leave \"Icons\" \"~Library\" 103\n"
                             "delete \"Icons\"\n"
                             "delete \"arrow\"\n"
                             "list <WP_DESKTOP>\n"
                             "list \"Box\"\n";
  const RunOutput run = runHost(scratch, script, {"--keep-going"});

  EXPECT_EQ(run.status, 1) << "only deleting an object that is not there fails\n" << run.err;
  EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("no object titled \"arrow\" on the desktop"), std::string::npos)
      << run.err;
  // The shell's "no drop for this operation", with the operation: move, copy, move, move.
  EXPECT_EQ(count(run.out, "0x00200002"), 3u) << run.out;
  EXPECT_EQ(count(run.out, "0x00100002"), 1u) << run.out;
  EXPECT_EQ(run.out.find("QRXTransIcon"), std::string::npos) << "no icon object anywhere\n"
                                                             << run.out;
  EXPECT_EQ(readFile(session.library()), a);
  EXPECT_EQ(readFile(scratch / "b.qrx"), b);
}

// An Icon Folder is the one place an icon object may be dropped: its icon joins that library,
// and a move marks its own record deleted. The drag-over says so, also for a drag of an icon
// object together with another object.
TEST(IconRecord, DroppedOnAnotherIconFolderTheIconChangesLibraries) {
  Session session;
  ASSERT_TRUE(session.made());
  const Scratch& scratch = session.scratch();
  ASSERT_EQ(runGlyphbox(scratch, {"b", "star-source.ico"}).status, 0);
  const std::string a = readFile(session.library());
  const std::size_t arrowAt = offsetOf(session.library(), "arrow");
  const std::string script = Session::bindFolder("Icons", session.library()) +
                             Session::bindFolder("Other", scratch / "b.qrx") +
                             "create WPProgram \"Editor\" in <WP_DESKTOP>\n"
                             "open \"Icons\"\n"
                             "open \"Other\"\n"
                             "drag \"Icons/arrow\" \"Editor\" over \"Other\" copy\n"
                             "drag \"Icons/arrow\" over \"Other\" link\n"
                             "drop \"Icons/disk\" on \"Other\" copy\n"
                             "drop \"Icons/arrow\" on \"Other\" move\n";
  const RunOutput run = runHost(scratch, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(count(run.out, "0x00100001"), 1u) << run.out;
  EXPECT_EQ(count(run.out, "0x00180002"), 1u) << "icon objects are never linked\n" << run.out;
  EXPECT_EQ(readFile(session.library()), markedAt(a, arrowAt));
  const std::vector<Record> b = recordsOf(scratch / "b.qrx");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].name, "disk");
  EXPECT_EQ(b[2].name, "arrow");
}

// Issue script 3 and its kin: glyphbox rewrites the library while the folder is open (the editor
// opened on "disk" runs it and saves nothing), then an icon object is deleted. Its own record is
// marked wherever the rewrite put it; a record that is gone leaves the library alone, and the
// user hears the alarm tone.
TEST(IconRecord, DeletingAfterGlyphboxRewroteTheLibraryMarksTheObjectsOwnRecord) {
  struct Case {
    const char* rewrite;
    const char* deleted;
    bool found;
  };
  const std::vector<Case> cases = {
      {"-s", "folder", true},         // folder went from first to last, arrow to its offset
      {"-sb", "folder", true},        // sorted by content
      {"-dfolder", "arrow", true},    // the records after folder moved up
      {"-dfolder", "folder", false},  // deleted by glyphbox
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rewrite) + ", then delete " + c.deleted);
    Session session;
    ASSERT_TRUE(session.made());
    const std::string script = session.openFolderWithEditor(session.glyphboxRewrites(c.rewrite)) +
                               "open \"Icons/disk\"\nwait\ndelete \"Icons/" + c.deleted +
                               "\"\nlist \"Icons\"\n";
    const RunOutput run = runHost(session.scratch(), script);
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path rewritten = session.rewritten();
    ASSERT_TRUE(fs::exists(rewritten)) << "the editor ran glyphbox";
    ASSERT_NE(readFile(rewritten), readFile(session.scratch() / "before.qrx"));
    if (c.found) {
      EXPECT_EQ(readFile(session.library()),
                markedAt(readFile(rewritten), offsetOf(rewritten, c.deleted)));
      EXPECT_EQ(count(run.out, kBeep), 0u) << run.out;
    } else {
      EXPECT_EQ(readFile(session.library()), readFile(rewritten));
      EXPECT_EQ(count(run.out, kBeep), 1u) << run.out;
    }
    EXPECT_EQ(run.out.find(std::string(c.deleted) + "\tQRXTransIcon"), std::string::npos)
        << "the object is deleted either way\n"
        << run.out;
  }
}

// Issue script 4: the editor's icon replaces the object's own record after glyphbox sorted the
// library under it; when glyphbox deleted that record, the library is left alone and the user
// hears so, while the object shows the edited icon (it can still be extracted).
TEST(IconRecord, AnEditedIconReplacesTheObjectsOwnRecordAfterARewrite) {
  struct Case {
    const char* rewrite;
    bool found;
  };
  for (const Case& c : {Case{"-s", true}, Case{"-dfolder", false}}) {
    SCOPED_TRACE(c.rewrite);
    Session session;
    ASSERT_TRUE(session.made());
    const std::string editor =
        session.glyphboxRewrites(c.rewrite) + "cp " + shellQuoted(session.star()) + " \"$1\"\n";
    const std::string script = session.openFolderWithEditor(editor) +
                               "open \"Icons/folder\"\nwait\nlist \"Icons\"\n"
                               "delete \"Icons/folder\"\n";
    const RunOutput run = runHost(session.scratch(), script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count(run.out, "folder\tQRXTransIcon\t" + digestOf(session.star())), 1u) << run.out;
    EXPECT_TRUE(fs::is_empty(session.scratch() / "tmp")) << "the temporary icon file is removed";

    const std::string rewritten = readFile(session.rewritten());
    const std::string after = readFile(session.library());
    if (c.found) {
      // The sorted library, its folder record marked and then a new folder record appended,
      // which the deletion at the end marked in turn; arrow and disk untouched.
      ASSERT_GT(after.size(), rewritten.size());
      std::string expected = markedAt(rewritten, offsetOf(session.rewritten(), "folder"));
      expected[LibraryHeader::kRecordCountOffset] += 1;
      EXPECT_EQ(after.substr(0, rewritten.size()), expected);
      const std::vector<Record> records = recordsOf(session.library());
      ASSERT_EQ(records.size(), 4u);
      EXPECT_EQ(records[3].offset, rewritten.size());
      EXPECT_EQ(records[3].name, "folder");
      EXPECT_FALSE(records[3].live);
      EXPECT_EQ(count(run.out, kBeep), 0u) << run.out;
    } else {
      EXPECT_EQ(after, rewritten);
      EXPECT_EQ(count(run.out, kBeep), 2u) << "once for the edit, once for the deletion\n"
                                           << run.out;
    }
  }
}

// Issue point 5: the desktop restarts while an object's editor runs, so the object is freed
// without being deleted; the editor's end, handled after the restart, touches nothing of it.
TEST(IconRecord, AnEditorEndingAfterARestartTouchesNothing) {
  Session session;
  ASSERT_TRUE(session.made());
  const fs::path go = session.scratch() / "go";
  // The first editor saves a new icon once the second one has started, after the restart.
  const std::string editor = "case \"$1\" in\n  *VNT1.ICO) while [ ! -e " + shellQuoted(go) +
                             " ]; do sleep 0.05; done; cp " + shellQuoted(session.star()) +
                             " \"$1\" ;;\n  *) : > " + shellQuoted(go) + " ;;\nesac\n";
  const std::string script = session.openFolderWithEditor(editor) +
                             "open \"Icons/folder\"\nrestart\nopen \"Icons\"\nopen \"Icons/disk\"\n"
                             "wait\nlist \"Icons\"\n";
  const RunOutput run = runHost(session.scratch(), script);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(go)) << "both editors ran";
  EXPECT_EQ(readFile(session.library()), readFile(session.scratch() / "before.qrx"));
  EXPECT_EQ(count(run.out, "folder\tQRXTransIcon\t" + digestOf(session.scratch() / "folder.ico")),
            1u)
      << run.out;
  EXPECT_TRUE(fs::is_empty(session.scratch() / "tmp")) << "the temporary icon files are removed";
}

// Issue point 6: a drop that the library cannot take sounds the alarm tone like every other
// refused drop, and changes no file.
TEST(IconRecord, ADropTheLibraryCannotTakeSoundsTheTone) {
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& library);
  };
  const std::vector<Case> cases = {
      {"a full library",
       [](const fs::path& library) {
         std::string bytes = readFile(library);
         bytes[LibraryHeader::kRecordCountOffset] = '\xFF';
         bytes[LibraryHeader::kRecordCountOffset + 1] = '\x7F';
         std::ofstream(library, std::ios::binary | std::ios::trunc) << bytes;
       }},
      {"a file that is not a library",
       [](const fs::path& library) {
         std::ofstream(library, std::ios::binary | std::ios::trunc) << std::string(300, 'x');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    ASSERT_TRUE(session.made());
    c.spoil(session.library());
    const std::string before = readFile(session.library());
    const std::string script = Session::bindFolder("Icons", session.library()) +
                               "open \"Icons\"\ndrop file:" + quoted(session.star()) +
                               " on \"Icons\"\nlist \"Icons\"\n";
    const RunOutput run = runHost(session.scratch(), script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count(run.out, kBeep), 1u) << run.out;
    EXPECT_EQ(run.out.find("Star\tQRXTransIcon"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(session.library()), before);
  }
}

// A folder bound to another library by a setup string while it is open still shows the icon
// objects of the first; deleting one marks its record in its own library, not in the new one.
TEST(IconRecord, AnIconObjectDeletesFromItsOwnLibraryAfterTheFolderIsBoundAnew) {
  Session session;
  ASSERT_TRUE(session.made());
  const Scratch& scratch = session.scratch();
  ASSERT_EQ(runGlyphbox(scratch, {"b", "arrow.ico", "disk.ico", "folder.ico"}).status, 0);
  const std::string a = readFile(session.library());
  const std::string b = readFile(scratch / "b.qrx");
  const std::string script = Session::bindFolder("Icons", session.library()) +
                             "open \"Icons\"\n"
                             "setup \"Icons\" \"GLYPHBOXRARY=" +
                             (scratch / "b.qrx").string() +
                             "\"\n"
                             "delete \"Icons/folder\"\n";
  const RunOutput run = runHost(scratch, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(session.library()), markedAt(a, offsetOf(scratch / "before.qrx", "folder")));
  EXPECT_EQ(readFile(scratch / "b.qrx"), b);
}

}  // namespace
}  // namespace tessaly::desktop::testing
