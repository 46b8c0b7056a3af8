// Conformance of the pointer builder: real OS/2 icon files become pointers with their pictures,
// bytes that are no decodable icon give 0, and nothing outside the given bytes is read (each
// input is copied into a block of exactly its size, so the sanitizer build sees any overread).
#include "library/os2_icon.h"
#include "platform/dos_calls.h"
#include "platform/pm_host.h"
#include "platform/win_calls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<BYTE> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosLoadModule(nullptr, 0, "PMWIN", &pmwin_), NO_ERROR);
    PFN pfn = nullptr;
    ASSERT_EQ(DosQueryProcAddr(pmwin_, 0, "WINBUILDPTRHANDLE", &pfn), NO_ERROR);
    build_ = reinterpret_cast<PFNBUILDPTR>(pfn);
  }
  void TearDown() override { DosFreeModule(pmwin_); }

  // Builds from a block that holds exactly the bytes and nothing more.
  HPOINTER buildExact(const std::vector<BYTE>& bytes) const {
    auto block = std::make_unique<BYTE[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    std::copy(bytes.begin(), bytes.end(), block.get());
    return build_(block.get(), static_cast<ULONG>(bytes.size()));
  }

  HMODULE pmwin_ = NULLHANDLE;
  PFNBUILDPTR build_ = nullptr;
};

TEST_F(PointerTest, EveryRealIconBecomesAPointerWithItsPicture) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(TESSALY_OS2_ICONS_DIR)) {
    if (entry.path().extension() != ".ico") continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    std::vector<BYTE> bytes = fileBytes(entry.path());
    HPOINTER hptr = buildExact(bytes);
    ASSERT_NE(hptr, NULLHANDLE);
    auto image = tessaly::pm::queryPointerImage(hptr);
    ASSERT_TRUE(image.has_value());
    // The picture is the decoder's choice for a standard-size icon, unscaled.
    auto decoded = tessaly::decodeOs2Icon(bytes, {32, 32, 24});
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(image->width, decoded->width);
    EXPECT_EQ(image->height, decoded->height);
    EXPECT_EQ(image->hotspotX, decoded->member.hotspotX);
    EXPECT_EQ(image->hotspotY, decoded->member.hotspotY);
    EXPECT_EQ(image->pixels, decoded->pixels);
    EXPECT_EQ(WinDestroyPointer(hptr), TRUE);
    EXPECT_FALSE(tessaly::pm::queryPointerImage(hptr).has_value());
    EXPECT_EQ(WinDestroyPointer(hptr), FALSE);
  }
  EXPECT_GE(files, 30);
}

TEST_F(PointerTest, BytesThatAreNoIconGiveNoPointer) {
  EXPECT_EQ(build_(nullptr, 0), NULLHANDLE);
  EXPECT_EQ(build_(nullptr, 100), NULLHANDLE);
  EXPECT_EQ(buildExact({}), NULLHANDLE);
  EXPECT_EQ(buildExact({'h', 'e', 'l', 'l', 'o'}), NULLHANDLE);
  EXPECT_EQ(buildExact(std::vector<BYTE>(874, 0)), NULLHANDLE);
  EXPECT_EQ(WinDestroyPointer(NULLHANDLE), FALSE);
}

TEST_F(PointerTest, CutAndDamagedIconsAreDecodedOnlyWithinTheirBytes) {
  const fs::path icons = TESSALY_OS2_ICONS_DIR;
  for (const char* name : {"sysload/cpu.ico", "fm2/dir.ico"}) {
    SCOPED_TRACE(name);
    std::vector<BYTE> whole = fileBytes(icons / name);
    ASSERT_FALSE(whole.empty());
    // A cut file gives a pointer exactly when the decoder still finds a whole member in it.
    const std::size_t step = std::max<std::size_t>(1, whole.size() / 600);
    for (std::size_t length = 0; length < whole.size(); length += step) {
      std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      HPOINTER hptr = buildExact(cut);
      EXPECT_EQ(hptr != NULLHANDLE, tessaly::decodeOs2Icon(cut, {32, 32, 24}).ok()) << length;
      if (hptr != NULLHANDLE) WinDestroyPointer(hptr);
    }
    // Any header byte set to 0xFF: a pointer or none, never a read outside.
    for (std::size_t at = 0; at < std::min<std::size_t>(whole.size(), 120); ++at) {
      std::vector<BYTE> damaged = whole;
      damaged[at] = 0xFF;
      HPOINTER hptr = buildExact(damaged);
      EXPECT_EQ(hptr != NULLHANDLE, tessaly::decodeOs2Icon(damaged, {32, 32, 24}).ok()) << at;
      if (hptr != NULLHANDLE) WinDestroyPointer(hptr);
    }
  }
}

}  // namespace
