// End-to-end tests of the desktop host: the real qrxdesk (with the real class library module) and
// the real glyphbox, on library and icon files in a scratch directory.

#include "host_runner.h"

#include "library/library_format.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaly::desktop::testing {
namespace {

using tessaly::LibraryHeader;

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines that `list` printed for one title.
std::vector<std::string> listedAs(const std::string& out, const std::string& title) {
    std::vector<std::string> found;
    for (const std::string& line : linesOf(out)) {
        if (line.starts_with(title + "\t")) found.push_back(line);
    }
    return found;
}

std::string libraryNameOf(const fs::path& library) {
    const std::string bytes = readFile(library);
    const auto header = LibraryHeader::parse({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return header ? header.value.name() : "(no header)";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Overview steps 1 to 5: glyphbox packs an icon, the folder made from the template is bound to
// the library on its settings page, opening it shows the icon, a program dropped on it takes the
// icon, and deleting the icon object marks the record deleted for glyphbox to drop.
TEST(DesktopHost, RoadOfAnIcon) {
    Scratch scratch;
    const fs::path disk = scratch.sampleIcon("disk", "DISK.ICO");
    const RunOutput packed = runGlyphbox(scratch, {"mylib", "DISK.ICO"});
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    const std::uintmax_t librarySize = fs::file_size(scratch / "mylib.qrx");

    const std::string script = replaced(R"(# the user makes an Icon Folder from its template and binds it to the library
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
)", "LIB", (scratch / "mylib.qrx").string());
    const RunOutput run = runHost(scratch, script);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;

    const std::vector<std::string> lines = linesOf(run.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "~Library"), lines.end()) << run.out;
    // The icon came through glyphbox's compressor and the folder's decompressor byte for byte.
    const std::string diskLine = "Disk\tQRXTransIcon\t" + digestOf(disk);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), diskLine), 1) << run.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0xBFFF0001"), lines.end()) << run.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Editor\tWPProgram\t" + digestOf(disk)), lines.end()) << run.out;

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

    const std::string script = replaced(R"(create QRXFolder "Icons" in <WP_DESKTOP> setup "GLYPHBOXRARY=LIB"
open "Icons"
drop file:STAR on "Icons"
list "Icons"
delete "Icons/folder"
rename "Icons" "Samples"
list "Samples"
)", "LIB", (scratch / "mylib.qrx").string());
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
    EXPECT_EQ(libraryNameOf(scratch / "mylib.qrx"), "Samples") << "the library takes the folder's title";
}

} // namespace
} // namespace tessaly::desktop::testing
