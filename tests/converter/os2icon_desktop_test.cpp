// os2icon for the rest of the desktop, end to end on real files: Windows icons written from OS/2
// icons and read back (ours, and ImageMagick's as an independent writer), and thumbnails of
// icons, libraries and programs as a file manager asks for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "library/windows_icon.h"
#include "tests/converter/converter_test_support.h"

namespace tessaly::converter::test_support {
namespace {

namespace fs = std::filesystem;

const char* const kRealIcons[] = {"fm2/app.ico",     "fm2/stick1.ico", "lucide/Lucide.ico",
                                  "sysload/cpu.ico", "gbmv2/gbmv.ico", "fm2/dir.ico"};

std::vector<Os2IconMember> membersOf(const Bytes& icon) {
  auto members = listOs2IconMembers(icon);
  return members ? members.value() : std::vector<Os2IconMember>{};
}

TEST(Os2IconToIco, OneEntryPerSizeWithTheShownMembersPixelsAndMask) {
  Scratch scratch;
  for (const char* name : kRealIcons) {
    SCOPED_TRACE(name);
    const Bytes icon = bytesOf(tests::realIconPath(name));
    std::map<std::pair<int, int>, std::vector<Os2IconMember>> bySize;
    for (const Os2IconMember& m : membersOf(icon)) bySize[{m.width, m.height}].push_back(m);
    const RunOutput run =
        runOs2Icon(scratch, {"toico", tests::realIconPath(name).string(), "-o", "out.ico"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.out.find(std::to_string(bySize.size()) + (bySize.size() == 1 ? " entry" : " entries")),
        std::string::npos)
        << run.out;
    const Bytes written = bytesOf(scratch / "out.ico");
    const auto entries = readWindowsIcon(written);
    ASSERT_TRUE(entries) << describe(entries.error());
    ASSERT_EQ(entries->size(), bySize.size());
    std::size_t i = 0;
    for (const auto& [size, ofSize] : bySize) {
      const WindowsIconEntry& entry = (*entries)[i++];
      const Os2IconMember& best = *shownOs2IconMember(ofSize, size.first);
      const auto expected = decodeOs2IconMember(icon, best);
      ASSERT_TRUE(expected);
      EXPECT_EQ(entry.width, size.first);
      // The member's own depth where its colours are its table's; mono members at 1 bit; true
      // colour at 32 bits, with alpha beside the mask (Qt's reader takes the mask of no 24-bit
      // entry), unless a pixel inverts the screen, which only the mask of 24 bits can say.
      const bool inverts =
          std::ranges::find(expected->mask, Os2MaskPixel::Inverting) != expected->mask.end();
      const int depth = best.hasColourBitmap() ? best.bitsPerPixel : 1;
      EXPECT_EQ(entry.bitsPerPixel, depth == 24 && !inverts ? 32 : depth);
      EXPECT_EQ(shown(entry.picture), shown(expected.value()));
      EXPECT_EQ(entry.mask, expected->mask);
    }
  }
}

TEST(Os2IconToIco, RefusesWhatAWindowsIconCannotHold) {
  Scratch scratch;
  // A library is many icons; an unreadable icon is none.
  writeBytes(scratch / "broken.ico", Bytes{'B', 'A', 0, 0});
  const RunOutput broken = runOs2Icon(scratch, {"toico", "broken.ico", "-o", "out.ico"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("broken.ico"), std::string::npos) << broken.err;
  EXPECT_FALSE(fs::exists(scratch / "out.ico"));
  EXPECT_EQ(runOs2Icon(scratch, {"toico", "broken.ico"}).status, 2);  // no -o
  // Neither toico nor thumbnail writes over its input.
  fs::copy_file(tests::realIconPath("fm2/app.ico"), scratch / "app.ico");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"toico", "app.ico", "-o", "app.ico"},
        std::vector<std::string>{"thumbnail", "app.ico", "app.ico", "64"}}) {
    const RunOutput over = runOs2Icon(scratch, args);
    EXPECT_EQ(over.status, 1) << args[0];
    EXPECT_NE(over.err.find("is the input"), std::string::npos) << over.err;
  }
  EXPECT_EQ(bytesOf(scratch / "app.ico"), bytesOf(tests::realIconPath("fm2/app.ico")));
  // An icon cut short keeps its sound members as entries, and the damage is said, not passed
  // over, as topng says it.
  const Bytes whole = bytesOf(tests::realIconPath("fm2/app.ico"));
  writeBytes(scratch / "cut.ico", Bytes(whole.begin(), whole.begin() + 5000));
  const RunOutput cut = runOs2Icon(scratch, {"toico", "cut.ico", "-o", "cut-win.ico"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("cut.ico: not sound: at byte 896: "), std::string::npos) << cut.err;
  const auto kept = readWindowsIcon(bytesOf(scratch / "cut-win.ico"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 1u);
  const fs::path library =
      fs::path(TESSALY_SOURCE_DIR) / "tests/data/expected-libraries/packed.qrx";
  const RunOutput many = runOs2Icon(scratch, {"toico", library.string(), "-o", "out.ico"});
  EXPECT_EQ(many.status, 1);
  EXPECT_NE(many.err.find("is a library"), std::string::npos) << many.err;
  EXPECT_FALSE(fs::exists(scratch / "out.ico"));
}

TEST(Os2IconFromIco, AWindowsIconsEntriesAreThePictures) {
  Scratch scratch;
  // An OS/2 icon through a Windows icon of ours and back: a 24-bit member is exact.
  const fs::path app = tests::realIconPath("fm2/app.ico");
  ASSERT_EQ(runOs2Icon(scratch, {"toico", app.string(), "-o", "app-win.ico"}).status, 0);
  const RunOutput back = runOs2Icon(scratch, {"frompng", "app-win.ico", "-o", "back.ico"});
  ASSERT_EQ(back.status, 0) << back.err;
  const Bytes original = bytesOf(app);
  const Bytes rebuilt = bytesOf(scratch / "back.ico");
  for (const Os2IconMember& m : membersOf(rebuilt)) {
    if (m.bitsPerPixel != 24) continue;
    SCOPED_TRACE(m.width);
    EXPECT_EQ(shown(memberPicture(rebuilt, m)),
              shown(memberPicture(original, *shownOs2IconMember(membersOf(original), m.width))));
  }

  // ImageMagick's Windows icon, an independent writer's: each member is drawn from the entry of
  // its size.
  const Picture drawing = pictureOf(64, 64, [](int x, int y) {
    return x < 8
               ? Rgba{}
               : Rgba{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 90, 255};
  });
  writeBytes(scratch / "drawing.png", pngBytes(drawing));
  const RunOutput convert = runProgram(
      {{"/usr/bin/convert", "drawing.png", "-define", "icon:auto-resize=32,16", "magick.ico"},
       scratch.path()});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // Its 16-colour entries (bitmaps of 4 bits with their masks) give transparent pixels an index
  // whose colour is black, not index 0.
  const RunOutput sixteen = runProgram(
      {{"/usr/bin/convert", "drawing.png", "(", "+clone", "-scale", "16x16", ")", "(", "-clone",
        "0", "-scale", "32x32", ")", "-delete", "0", "-colors", "16", "magick16.ico"},
       scratch.path()});
  ASSERT_EQ(sixteen.status, 0) << sixteen.err;
  for (const char* windowsIcon : {"magick.ico", "magick16.ico"}) {
    SCOPED_TRACE(windowsIcon);
    const RunOutput made =
        runOs2Icon(scratch, {"frompng", windowsIcon, "-o", "made.ico", "--sizes", "16,32"});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const Os2IconMember& m : membersOf(bytesOf(scratch / "made.ico"))) {
      if (m.bitsPerPixel != 24) continue;
      const Picture member = memberPicture(bytesOf(scratch / "made.ico"), m);
      // The left eighth is transparent at every size.
      EXPECT_EQ(member.at(0, m.height / 2).alpha, 0);
      EXPECT_EQ(member.at(m.width - 1, m.height / 2).alpha, 255);
    }
  }

  // 256 pixels a side: a PNG entry, as Windows expects, which frompng reads back.
  const Picture large = pictureOf(256, 256, [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 40,
                static_cast<std::uint8_t>(x < 128 ? 0 : 255)};
  });
  writeBytes(scratch / "large.png", pngBytes(large));
  ASSERT_EQ(runOs2Icon(scratch, {"frompng", "large.png", "-o", "large.ico", "--sizes", "32,256",
                                 "--no-limit"})
                .status,
            0);
  ASSERT_EQ(runOs2Icon(scratch, {"toico", "large.ico", "-o", "large-win.ico"}).status, 0);
  const Bytes largeWindowsIcon = bytesOf(scratch / "large-win.ico");
  const auto entries = readWindowsIcon(largeWindowsIcon);  // PNG entries are views of the bytes
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->back().width, 256);
  ASSERT_TRUE(entries->back().isPng());
  const PngRead png = readPng(entries->back().png);
  ASSERT_TRUE(png);
  const Bytes largeIcon = bytesOf(scratch / "large.ico");
  EXPECT_EQ(shown(png.value()),
            shown(memberPicture(largeIcon, *shownOs2IconMember(membersOf(largeIcon), 256))));
  EXPECT_FALSE(entries->front().isPng());
  const RunOutput again =
      runOs2Icon(scratch, {"frompng", "large-win.ico", "-o", "again.ico", "--no-limit"});
  EXPECT_EQ(again.status, 0) << again.err;

  const Bytes magick = bytesOf(scratch / "magick.ico");
  writeBytes(scratch / "cut.ico", Bytes(magick.begin(), magick.begin() + 100));
  const RunOutput cut = runOs2Icon(scratch, {"frompng", "cut.ico", "-o", "never.ico"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("damaged Windows icon"), std::string::npos) << cut.err;
  EXPECT_FALSE(fs::exists(scratch / "never.ico"));
}

TEST(Os2IconThumbnail, IconsLibrariesAndProgramsAsAFileManagerAsks) {
  Scratch scratch;
  const fs::path app = tests::realIconPath("fm2/app.ico");  // members of 16, 20, 32 and 40
  const Bytes icon = bytesOf(app);
  struct Case {
    int size;
    int side;  // of the thumbnail
  };
  // 128: the 40-pixel member three times; 32: the 32-pixel one as it is; 24: the 20-pixel one;
  // 12: the 16-pixel one, reduced.
  for (const Case c : {Case{128, 120}, Case{32, 32}, Case{24, 20}, Case{12, 12}}) {
    SCOPED_TRACE(c.size);
    const RunOutput run =
        runOs2Icon(scratch, {"thumbnail", app.string(), "thumb.png", std::to_string(c.size)});
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture thumb = readPicture(scratch / "thumb.png");
    ASSERT_EQ(thumb.width, c.side);
    ASSERT_EQ(thumb.height, c.side);
    const std::vector<Os2IconMember> members = membersOf(icon);
    const Os2IconMember& member = *shownOs2IconMember(members, c.size);
    if (c.side % member.width != 0) continue;
    // Crisp: every pixel of the member repeated factor x factor times.
    const int factor = c.side / member.width;
    const Picture original = memberPicture(icon, member);
    const Picture repeated = pictureOf(thumb.width, thumb.height, [&](int x, int y) {
      return original.at(x / factor, y / factor);
    });
    EXPECT_EQ(shown(thumb), shown(repeated));
  }

  // A library: its first icons two by two, each in its quarter.
  const fs::path library =
      fs::path(TESSALY_SOURCE_DIR) / "tests/data/expected-libraries/packed.qrx";
  ASSERT_EQ(runOs2Icon(scratch, {"thumbnail", library.string(), "lib.png", "128"}).status, 0);
  const Picture sheet = readPicture(scratch / "lib.png");
  ASSERT_EQ(sheet.width, 128);
  int quartersShown = 0;
  for (int q = 0; q < 4; ++q) {
    int opaque = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) opaque += sheet.at(q % 2 * 64 + x, q / 2 * 64 + y).alpha != 0;
    }
    quartersShown += opaque > 500;
  }
  EXPECT_EQ(quartersShown, 3);  // folder, disk and star; the other entries are no icons

  // A program: its first icon.
  const RunOutput program = runOs2Icon(
      scratch,
      {"thumbnail", tests::realProgramPath("xworkplace-icons.dll").string(), "dll.png", "64"});
  ASSERT_EQ(program.status, 0) << program.err;
  EXPECT_GT(readPicture(scratch / "dll.png").width, 0);

  // Tumbler makes the output file, keeps it open and reads the thumbnail through that: it must
  // land in that very file, not in a new one renamed over it.
  const fs::path held = scratch / "tumbler-held.png";
  const int fd = ::open(held.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  const RunOutput inPlace = runOs2Icon(scratch, {"thumbnail", library.string(), held, "128"});
  Bytes throughHeld(4096);
  const ssize_t got = ::pread(fd, throughHeld.data(), throughHeld.size(), 0);
  ::close(fd);
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  ASSERT_GT(got, 0);
  throughHeld.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(throughHeld, bytesOf(scratch / "lib.png"));

  // Anything else is a failure for that file, and nothing is written.
  writeBytes(scratch / "notes.txt", Bytes{'C', 'I', ' ', 'n', 'o', 't', 'e', 's'});
  const RunOutput text = runOs2Icon(scratch, {"thumbnail", "notes.txt", "never.png", "128"});
  EXPECT_EQ(text.status, 1);
  EXPECT_FALSE(fs::exists(scratch / "never.png"));
  EXPECT_EQ(runOs2Icon(scratch, {"thumbnail", app.string(), "never.png", "0"}).status, 2);
  EXPECT_EQ(runOs2Icon(scratch, {"thumbnail", app.string(), "never.png"}).status, 2);
}

}  // namespace
}  // namespace tessaly::converter::test_support
