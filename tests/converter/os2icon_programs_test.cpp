// os2icon on OS/2 programs, DLLs and ZIP archives made on OS/2: the real program on the real
// files of tests/data/os2-programs, on damaged copies of them, and on modules written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/sha256.h"
#include "library/little_endian.h"
#include "tests/converter/converter_test_support.h"
#include "tests/support/os2_module_writer.h"
#include "tests/support/test_libraries.h"

namespace tessaly::converter {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

const std::vector<std::string> kRealFiles{"wpsbook-chap10-MIE02.DLL", "wpsbook-chap13-MIE02.DLL",
                                          "xworkplace-icons.dll", "pwicq-os2win.zip"};

// The real files, copied into the scratch folder.
void copyRealFiles(const Scratch& scratch) {
  for (const std::string& name : kRealFiles) {
    fs::copy_file(tests::realProgramPath(name), scratch / name);
  }
}

std::set<std::string> filesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The name and SHA-256 of every icon, as an independent reading of the real files gave them
// (read_icons.py, which none of os2icon's code is in).
std::map<std::string, std::string> independentDigests() {
  const Bytes text = bytesOf(tests::realProgramPath("icons.sha256"));
  std::map<std::string, std::string> digests;
  for (const std::string& line : linesOf(std::string(text.begin(), text.end()))) {
    digests[line.substr(66)] = line.substr(0, 64);
  }
  return digests;
}

// The files of a directory with their digests, under the names the independent reading uses.
std::map<std::string, std::string> digestsIn(const fs::path& directory,
                                             const std::string& dllBase = {}) {
  std::map<std::string, std::string> digests;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (!dllBase.empty() && name.rfind(dllBase + "-", 0) == 0) {
      name = "xworkplace-icons" + name.substr(dllBase.size());
    }
    digests[name] = desktop::sha256Hex(bytesOf(entry.path()), 64);
  }
  return digests;
}

TEST(Os2IconExtract, EveryIconOfTheRealProgramsAndArchiveComesOutByteForByte) {
  Scratch scratch;
  copyRealFiles(scratch);
  std::vector<std::string> args{"extract"};
  args.insert(args.end(), kRealFiles.begin(), kRealFiles.end());
  args.insert(args.end(), {"-o", "icons"});
  const RunOutput run = runOs2Icon(scratch, args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                  "wpsbook-chap10-MIE02.DLL: 2 icons in icons",
                                  "wpsbook-chap13-MIE02.DLL: 1 icon in icons",
                                  "xworkplace-icons.dll: 14 icons in icons",
                                  "pwicq-os2win.zip: 28 icons in icons",
                              }));
  // Exactly the files the independent reading names, with its bytes, and nothing beside them.
  const auto expected = independentDigests();
  ASSERT_EQ(expected.size(), 45u);
  EXPECT_EQ(digestsIn(scratch / "icons"), expected);
}

TEST(Os2IconExtract, IntoALibraryEachIconIsAnEntryNamedAsItsFile) {
  Scratch scratch;
  copyRealFiles(scratch);
  ASSERT_EQ(runOs2Icon(scratch, {"extract", "xworkplace-icons.dll", "pwicq-os2win.zip", "-o", "."})
                .status,
            0);
  const RunOutput run = runOs2Icon(
      scratch, {"extract", "xworkplace-icons.dll", "pwicq-os2win.zip", "--library", "all.qrx"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(linesOf(run.out),
            (std::vector<std::string>{"xworkplace-icons.dll: 14 icons into all.qrx",
                                      "pwicq-os2win.zip: 28 icons into all.qrx"}));
  const tests::LibraryView view = tests::viewLibrary(scratch / "all.qrx");
  EXPECT_EQ(view.libraryName, "all");
  ASSERT_EQ(view.records.size(), 42u);
  for (const tests::StoredRecord& record : view.records) {
    // "add.ico" is the entry "add"; "disabled.ptr" keeps its name, as the file does.
    const fs::path file =
        scratch /
        (fs::exists(scratch / (record.name + ".ico")) ? record.name + ".ico" : record.name);
    EXPECT_EQ(record.icon, bytesOf(file)) << record.name;
  }

  // Again: the entries of those names are replaced, none added.
  const RunOutput again =
      runOs2Icon(scratch, {"extract", "xworkplace-icons.dll", "--library", "all.qrx"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(tests::viewLibrary(scratch / "all.qrx").records.size(), 42u);
}

// Two DLLs of one name, and names that differ in case only, or only beyond the longest name a
// library keeps: each icon gets an entry of a name of its own, as it gets a file of its own.
TEST(Os2IconExtract, IconsOfOneNameInOneRunGetEntriesOfTheirOwn) {
  Scratch scratch;
  fs::create_directories(scratch / "chap10");
  fs::create_directories(scratch / "chap13");
  fs::copy_file(tests::realProgramPath("wpsbook-chap10-MIE02.DLL"), scratch / "chap10/MIE02.DLL");
  fs::copy_file(tests::realProgramPath("wpsbook-chap13-MIE02.DLL"), scratch / "chap13/MIE02.DLL");
  const std::string longName(140, 'x');
  const tests::NeModuleSpec spec{
      .resources = {{1, 300, bytesOf(tests::sampleIconPath("disk.ico"))},
                    {1, 1, bytesOf(tests::sampleIconPath("folder.ico"))}}};
  writeBytes(scratch / "Mie02.exe", tests::writeNeModule(spec));
  writeBytes(scratch / (longName + "a.exe"), tests::writeNeModule(spec));
  writeBytes(scratch / (longName + "b.exe"), tests::writeNeModule(spec));
  const std::vector<std::string> args{"extract",   "chap10/MIE02.DLL", "chap13/MIE02.DLL",
                                      "Mie02.exe", longName + "a.exe", longName + "b.exe",
                                      "--library", "book.qrx"};
  // The long names are cut to 129 characters, all of them "x", before they are told apart.
  const std::string cut = longName.substr(0, 127);
  const std::vector<std::string> names{"MIE02-300",   "MIE02-301", "MIE02-300-2",
                                       "Mie02-300-3", "Mie02-1",   cut + "xx",
                                       cut + "-2",    cut + "-3",  cut + "-4"};
  for (int run = 1; run <= 2; ++run) {
    const RunOutput extracted = runOs2Icon(scratch, args);
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(tests::liveNames(tests::viewLibrary(scratch / "book.qrx")), names) << "run " << run;
  }
}

TEST(Os2IconExtract, AFullOrDamagedLibraryIsReportedAndLeftAsItWas) {
  Scratch scratch;
  fs::copy_file(tests::realProgramPath("wpsbook-chap10-MIE02.DLL"), scratch / "book.dll");
  const Bytes full = tests::libraryBytes(
      "full", std::vector<tests::LibraryRecord>(32767, tests::LibraryRecord{"x", {1}}));
  writeBytes(scratch / "full.qrx", full);
  const RunOutput run = runOs2Icon(scratch, {"extract", "book.dll", "--library", "full.qrx"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "os2icon: book.dll, resource 300: not added: the library is full (32767 entries)\n"
            "os2icon: book.dll, resource 301: not added: the library is full (32767 entries)\n");
  EXPECT_EQ(run.out, "book.dll: 0 icons into full.qrx\n");
  EXPECT_EQ(bytesOf(scratch / "full.qrx"), full);

  Bytes damaged = tests::libraryBytes("damaged", {{"x", {1}}}, 2);
  writeBytes(scratch / "damaged.qrx", damaged);
  const RunOutput refused =
      runOs2Icon(scratch, {"extract", "book.dll", "--library", "damaged.qrx"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("os2icon: damaged.qrx: a damaged library (at byte ", 0), 0u)
      << refused.err;
  EXPECT_NE(refused.err.find("; not changed\n"), std::string::npos) << refused.err;
  EXPECT_EQ(bytesOf(scratch / "damaged.qrx"), damaged);
}

// The data of the first 0x0009 field in the local header of the archive's entry `name`.
std::size_t attributeFieldOf(const Bytes& archive, const std::string& name) {
  for (std::size_t at = 0; at + 30 < archive.size(); ++at) {
    if (archive[at] != 'P' || archive[at + 1] != 'K' || archive[at + 2] != 3 ||
        archive[at + 3] != 4)
      continue;
    const std::size_t nameLength = readLe16(archive.data() + at + 26);
    if (std::string(archive.begin() + static_cast<std::ptrdiff_t>(at + 30),
                    archive.begin() + static_cast<std::ptrdiff_t>(at + 30 + nameLength)) != name)
      continue;
    std::size_t field = at + 30 + nameLength;
    while (readLe16(archive.data() + field) != 0x0009)
      field += 4 + readLe16(archive.data() + field + 2);
    return field + 4;
  }
  return 0;
}

TEST(Os2IconExtract, DamagedProgramsAndArchivesLoseOnlyTheirDamagedIcons) {
  Scratch scratch;
  // The packed DLL cut short in its seventh page of icons; the archive's first .ICON attribute
  // list with its deflated bytes spoilt.
  Bytes dll = bytesOf(tests::realProgramPath("xworkplace-icons.dll"));
  dll.resize(40000);
  writeBytes(scratch / "cut.dll", dll);
  Bytes archive = bytesOf(tests::realProgramPath("pwicq-os2win.zip"));
  const std::size_t field = attributeFieldOf(archive, "about.~bm");
  ASSERT_NE(field, 0u);
  archive[field + 10 + 20] ^= 0x55;
  writeBytes(scratch / "spoilt.zip", archive);
  writeBytes(scratch / "windows.exe", tests::writeNeModule({.targetSystem = 2, .resources = {}}));
  scratch.sampleIcon("disk", "disk.ico");

  const RunOutput run = runOs2Icon(
      scratch, {"extract", "cut.dll", "spoilt.zip", "windows.exe", "disk.ico", "-o", "out"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> errors = linesOf(run.err);
  const std::vector<std::string> messages{
      "os2icon: windows.exe: not readable as an OS/2 module: a 16-bit module for another system "
      "(target 2)",
      "os2icon: disk.ico: not an OS/2 program, DLL or ZIP archive",
      "os2icon: cut.dll, resource 107: page 17 lies outside the file",
      "os2icon: cut.dll, resource 108: page 17 lies outside the file",
      "os2icon: cut.dll, resource 109: page 18 lies outside the file",
      "os2icon: cut.dll, resource 110: page 21 lies outside the file",
      "os2icon: cut.dll, resource 111: page 21 lies outside the file",
      "os2icon: cut.dll, resource 112: page 23 lies outside the file",
      "os2icon: cut.dll, resource 113: page 24 lies outside the file",
  };
  ASSERT_EQ(errors.size(), messages.size() + 1) << run.err;
  EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.begin() + 9), messages);
  EXPECT_EQ(errors.back().rfind("os2icon: spoilt.zip, \"about.~bm\", extended attributes: ", 0), 0u)
      << errors.back();
  EXPECT_EQ(linesOf(run.out),
            (std::vector<std::string>{"cut.dll: 7 icons in out", "spoilt.zip: 27 icons in out"}));

  // The sound icons, byte for byte, and nothing else: no partial or temporary file.
  const auto written = digestsIn(scratch / "out", "cut");
  EXPECT_EQ(written.size(), 34u);
  EXPECT_EQ(written.count("about.~bm.ico"), 0u);
  const auto expected = independentDigests();
  for (const auto& [name, digest] : written) {
    ASSERT_EQ(expected.count(name), 1u) << name;
    EXPECT_EQ(digest, expected.at(name)) << name;
  }
}

// A 16-bit program with an icon, a Windows cursor where OS/2 keeps pointers, and a resource of
// type 1 that is no icon.
Bytes sixteenBitProgram() {
  const Bytes disk = bytesOf(tests::sampleIconPath("disk.ico"));
  Bytes cursor(4 + 40 + 8 + 2 * 32 * 4, 0);
  writeLe32(cursor.data() + 4, 40);
  writeLe32(cursor.data() + 8, 32);
  writeLe32(cursor.data() + 12, 64);
  writeLe16(cursor.data() + 16, 1);
  tests::NeModuleSpec spec;
  spec.resources = {{1, 1, disk}, {1, 2, cursor}, {1, 3, Bytes(40, 'x')}};
  return tests::writeNeModule(spec);
}

TEST(Os2IconOnPrograms, InfoTopngAndSheetTakeProgramsAndArchivesToo) {
  Scratch scratch;
  writeBytes(scratch / "OLD.EXE", sixteenBitProgram());
  const RunOutput info = runOs2Icon(scratch, {"info", "OLD.EXE"});
  EXPECT_EQ(info.status, 1) << "resource 3 is not sound";
  const std::vector<std::string> lines = linesOf(info.out);
  ASSERT_EQ(lines.size(), 9u) << info.out;
  EXPECT_EQ(lines[0], "OLD.EXE: 16-bit OS/2 module, 3 icons");
  EXPECT_EQ(lines[1], "OLD.EXE, resource 1: bitmap array of 2 members, 1498 bytes");
  EXPECT_EQ(lines[4], "  sound");
  EXPECT_EQ(lines[5], "OLD.EXE, resource 2: Windows cursor, 308 bytes");
  EXPECT_EQ(lines[6], "  not an OS/2 icon: left out");
  EXPECT_EQ(lines[7], "OLD.EXE, resource 3: no icon, 40 bytes");
  EXPECT_EQ(lines[8], "  not sound: at byte 0: not an OS/2 icon or pointer file");

  const RunOutput pictures = runOs2Icon(scratch, {"topng", "OLD.EXE"});
  EXPECT_EQ(pictures.status, 1);
  EXPECT_EQ(pictures.out, "OLD.EXE: 1 picture in OLD; 1 Windows cursor left out\n");
  EXPECT_EQ(pictures.err, "os2icon: OLD.EXE, resource 3: not an OS/2 icon or pointer file\n");
  EXPECT_EQ(filesIn(scratch / "OLD"), std::set<std::string>{"OLD-1.png"});

  fs::copy_file(tests::realProgramPath("xworkplace-icons.dll"), scratch / "icons.dll");
  const RunOutput all = runOs2Icon(scratch, {"topng", "icons.dll", "-o", "png"});
  EXPECT_EQ(all.status, 0) << all.err;
  const std::set<std::string> png = filesIn(scratch / "png");
  EXPECT_EQ(png.size(), 14u);
  EXPECT_EQ(png.count("icons-100.png"), 1u);
  EXPECT_EQ(readPicture(scratch / "png" / "icons-113.png").width, 32);

  fs::copy_file(tests::realProgramPath("pwicq-os2win.zip"), scratch / "pwicq.zip");
  const RunOutput sheet =
      runOs2Icon(scratch, {"sheet", "icons.dll", "pwicq.zip", "OLD.EXE", "-o", "sheet.png"});
  EXPECT_EQ(sheet.status, 1) << "resource 3 gets a cross";
  EXPECT_EQ(sheet.out.rfind("sheet.png: 44 icons, ", 0), 0u) << sheet.out;
  EXPECT_EQ(sheet.err,
            "os2icon: sheet.png: shows no picture for OLD.EXE, resource 3: not an OS/2 icon or "
            "pointer file\n");
}

}  // namespace
}  // namespace tessaly::converter
