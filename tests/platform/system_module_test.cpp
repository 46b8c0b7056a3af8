// Conformance of module loading, entry points and module resources, with the tiny test modules
// built beside these tests (TestMod.dll and RefuseMod.dll).
#include "platform/dos_calls.h"
#include "platform/pm_host.h"
#include "platform/pm_resource.h"
#include "platform/prf_calls.h"
#include "platform/win_calls.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaly::pm::parseDialogTemplate;
using tessaly::pm::parseMenuTemplate;

const std::string kModuleDir = TESSALY_TEST_MODULE_DIR;
const std::string kIconFile = std::string(TESSALY_OS2_ICONS_DIR) + "/sysload/cpu.ico";

std::vector<BYTE> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string profileValue(const char* key) {
  char value[CCHMAXPATH] = "";
  PrfQueryProfileString(HINI_USERPROFILE, "TestMod", key, "", value, sizeof value);
  return value;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tessaly::pm::setUserProfilePath("");
    tessaly::pm::setModulePath({"/nonexistent-directory", kModuleDir});
  }
  void TearDown() override { tessaly::pm::setModulePath({}); }
};

TEST_F(ModuleTest, LoadsByNameCallsTheEntryOnceAndUnloadsOnTheLastFree) {
  char failed[64] = "sentinel";
  HMODULE hmod = NULLHANDLE;
  // Module names do not care about case; the file is TestMod.dll.
  ASSERT_EQ(DosLoadModule(failed, sizeof failed, "testmod", &hmod), NO_ERROR);
  EXPECT_STREQ(failed, "sentinel");
  ASSERT_NE(hmod, NULLHANDLE);

  char name[CCHMAXPATH] = "";
  ASSERT_EQ(DosQueryModuleName(hmod, sizeof name, name), NO_ERROR);
  EXPECT_EQ(fs::path(name), fs::canonical(kModuleDir + "/TestMod.dll"));
  // The entry ran with the handle it gets and could already ask for its own name.
  EXPECT_EQ(profileValue("handle"), std::to_string(hmod));
  EXPECT_EQ(profileValue("init"), name);
  EXPECT_EQ(DosQueryModuleName(hmod, static_cast<ULONG>(std::strlen(name)), name),
            ERROR_BUFFER_OVERFLOW);

  // A second load answers the same module without running the entry again.
  PrfWriteProfileString(HINI_USERPROFILE, "TestMod", "init", nullptr);
  HMODULE again = NULLHANDLE;
  ASSERT_EQ(DosLoadModule(nullptr, 0, (kModuleDir + "/TestMod.dll").c_str(), &again), NO_ERROR);
  EXPECT_EQ(again, hmod);
  EXPECT_EQ(profileValue("init"), "");

  PFN pfn = nullptr;
  ASSERT_EQ(DosQueryProcAddr(hmod, 0, "TestModAnswer", &pfn), NO_ERROR);
  EXPECT_EQ(reinterpret_cast<ULONG (*)(ULONG)>(pfn)(20), 41u);
  EXPECT_EQ(DosQueryProcAddr(hmod, 0, "NoSuchEntry", &pfn), ERROR_PROC_NOT_FOUND);
  // Shared objects have no ordinals.
  EXPECT_EQ(DosQueryProcAddr(hmod, 1, nullptr, &pfn), ERROR_PROC_NOT_FOUND);

  ASSERT_EQ(DosFreeModule(hmod), NO_ERROR);
  EXPECT_EQ(profileValue("term"), "");
  ASSERT_EQ(DosFreeModule(hmod), NO_ERROR);
  EXPECT_EQ(profileValue("term"), std::to_string(hmod));
  EXPECT_EQ(DosQueryModuleName(hmod, sizeof name, name), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFreeModule(hmod), ERROR_INVALID_HANDLE);
}

TEST_F(ModuleTest, FailedLoadsNameTheModule) {
  const tessaly::tests::ScratchFolder scratch("tessaly_mod");
  const fs::path& bad = scratch.path();
  std::ofstream(bad / "Broken.dll") << "not a shared object";
  tessaly::pm::setModulePath({kModuleDir, bad.string()});

  struct Case {
    const char* name;
    APIRET expected;
  };
  const Case cases[] = {
      {"REFUSEMOD", ERROR_INIT_ROUTINE_FAILED},  // its entry answers 0
      {"Missing", ERROR_MOD_NOT_FOUND},
      {"broken", ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char failed[CCHMAXPATH] = "";
    HMODULE hmod = 0x1234;
    EXPECT_EQ(DosLoadModule(failed, sizeof failed, c.name, &hmod), c.expected);
    EXPECT_STREQ(failed, c.name);
    EXPECT_EQ(hmod, HMODULE{0x1234});
  }
  // The failing name is cut to the buffer, terminated.
  char small[4] = "xxx";
  HMODULE hmod = NULLHANDLE;
  EXPECT_EQ(DosLoadModule(small, sizeof small, "Missing", &hmod), ERROR_MOD_NOT_FOUND);
  EXPECT_STREQ(small, "Mis");
}

TEST_F(ModuleTest, BuiltInWindowManagerModulesHoldThePointerBuilder) {
  struct Case {
    const char* module;
    const char* entry;
    const char* foreign;  // the other module's entry, not found here
  };
  const Case cases[] = {{"PMWIN", "WINBUILDPTRHANDLE", "WIN16BUILDPTRHANDLE"},
                        {"pmmerge", "WIN16BUILDPTRHANDLE", "WINBUILDPTRHANDLE"}};
  std::vector<BYTE> icon = fileBytes(kIconFile);
  ASSERT_FALSE(icon.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    HMODULE hmod = NULLHANDLE;
    ASSERT_EQ(DosLoadModule(nullptr, 0, c.module, &hmod), NO_ERROR);
    PFN pfn = nullptr;
    ASSERT_EQ(DosQueryProcAddr(hmod, 0, c.entry, &pfn), NO_ERROR);
    EXPECT_EQ(DosQueryProcAddr(hmod, 0, c.foreign, &pfn), ERROR_PROC_NOT_FOUND);
    ASSERT_EQ(DosQueryProcAddr(hmod, 0, c.entry, &pfn), NO_ERROR);
    auto build = reinterpret_cast<PFNBUILDPTR>(pfn);
    HPOINTER hptr = build(icon.data(), static_cast<ULONG>(icon.size()));
    EXPECT_NE(hptr, NULLHANDLE);
    EXPECT_TRUE(tessaly::pm::queryPointerImage(hptr).has_value());
    EXPECT_EQ(WinDestroyPointer(hptr), TRUE);
    EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
  }
}

TEST_F(ModuleTest, ResourcesComeFromTheModuleFile) {
  HMODULE hmod = NULLHANDLE;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "TestMod", &hmod), NO_ERROR);

  // A pointer taken in from a file holds that file's bytes unchanged.
  std::vector<BYTE> icon = fileBytes(kIconFile);
  ULONG size = 0;
  ASSERT_EQ(DosQueryResourceSize(hmod, RT_POINTER, 300, &size), NO_ERROR);
  EXPECT_EQ(size, icon.size());
  PVOID data = nullptr;
  ASSERT_EQ(DosGetResource(hmod, RT_POINTER, 300, &data), NO_ERROR);
  EXPECT_EQ(std::memcmp(data, icon.data(), icon.size()), 0);
  EXPECT_EQ(DosFreeResource(data), NO_ERROR);
  EXPECT_EQ(DosFreeResource(data), ERROR_INVALID_ADDRESS);

  ASSERT_EQ(DosQueryResourceSize(hmod, RT_POINTER, 301, &size), NO_ERROR);
  EXPECT_EQ(size, 6u);

  // Type and identifier both count.
  EXPECT_EQ(DosQueryResourceSize(hmod, RT_MENU, 300, &size), ERROR_RESOURCE_NOT_FOUND);
  EXPECT_EQ(DosGetResource(hmod, RT_POINTER, 999, &data), ERROR_RESOURCE_NOT_FOUND);

  ASSERT_EQ(DosQueryResourceSize(hmod, RT_MENU, 400, &size), NO_ERROR);
  ASSERT_EQ(DosGetResource(hmod, RT_MENU, 400, &data), NO_ERROR);
  auto menu = parseMenuTemplate({static_cast<const BYTE*>(data), size});
  EXPECT_EQ(DosFreeResource(data), NO_ERROR);
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(menu->codepage, 850);
  ASSERT_EQ(menu->items.size(), 4u);
  EXPECT_EQ(menu->items[0].style, MIS_SEPARATOR);
  EXPECT_EQ(menu->items[0].attribute, 0x4000);
  EXPECT_EQ(menu->items[0].id, 0xFFFF);
  EXPECT_EQ(menu->items[1].text, "~First");
  ASSERT_EQ(menu->items[2].submenu.size(), 1u);
  EXPECT_EQ(menu->items[2].submenu[0].text, "~Inner");
  EXPECT_EQ(menu->items[2].submenu[0].id, 0x0311);
  EXPECT_EQ(menu->items[3].style, 0x2000);
  EXPECT_EQ(menu->items[3].text, "Last");

  ASSERT_EQ(DosQueryResourceSize(hmod, RT_DIALOG, 200, &size), NO_ERROR);
  ASSERT_EQ(DosGetResource(hmod, RT_DIALOG, 200, &data), NO_ERROR);
  auto dialog = parseDialogTemplate({static_cast<const BYTE*>(data), size});
  EXPECT_EQ(DosFreeResource(data), NO_ERROR);
  ASSERT_TRUE(dialog.has_value());
  EXPECT_EQ(dialog->title, "Test dialog");
  EXPECT_EQ(dialog->font, "8.Helv");
  EXPECT_EQ(dialog->frameFlags, FCF_TITLEBAR | FCF_SYSMENU);
  EXPECT_EQ(dialog->x, 30);
  EXPECT_EQ(dialog->cy, 110);
  ASSERT_EQ(dialog->controls.size(), 7u);
  EXPECT_EQ(dialog->controls[1].font, "10.Helv");
  EXPECT_EQ(dialog->controls[2].windowClass, "#6");
  EXPECT_EQ(dialog->controls[2].id, 201);
  EXPECT_EQ(dialog->controls[2].text, "start");
  EXPECT_EQ(dialog->controls[2].style, WS_VISIBLE | WS_TABSTOP);
  EXPECT_EQ(dialog->controls[5].text, "#300");

  EXPECT_EQ(DosFreeModule(hmod), NO_ERROR);
  EXPECT_EQ(DosQueryResourceSize(hmod, RT_POINTER, 300, &size), ERROR_INVALID_HANDLE);
}

TEST(ResourceReadingTest, DamagedModuleBytesAreReadWithinBounds) {
  std::vector<BYTE> module = fileBytes(kModuleDir + "/TestMod.dll");
  auto section = tessaly::pm::readElfSection(module, "os2res");
  ASSERT_TRUE(section.has_value());
  auto records = tessaly::pm::parseResourceSection(*section);
  ASSERT_EQ(records.size(), 7u);  // two pointers, a menu, four dialogs

  // The section headers sit at the end of the file, so no cut of it has the section; the
  // sanitizer build checks that each attempt stays inside the bytes it was given.
  for (std::size_t length = 0; length < module.size(); length += 97) {
    std::vector<BYTE> cut(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(tessaly::pm::readElfSection(cut, "os2res").has_value()) << length;
  }
  // Section header offset, entry size, count and name index pointing anywhere.
  for (std::size_t field = 0x28; field < 0x40; ++field) {
    std::vector<BYTE> damaged = module;
    damaged[field] = 0xFF;
    auto found = tessaly::pm::readElfSection(damaged, "os2res");
    EXPECT_TRUE(!found || *found == *section) << field;
  }
  EXPECT_FALSE(tessaly::pm::readElfSection(module, "os2re").has_value());

  // Every cut of the section gives the records that lie wholly before the cut.
  for (std::size_t length = 0; length <= section->size(); ++length) {
    std::vector<BYTE> cut(section->begin(), section->begin() + static_cast<std::ptrdiff_t>(length));
    auto some = tessaly::pm::parseResourceSection(cut);
    ASSERT_LE(some.size(), records.size());
    for (std::size_t i = 0; i < some.size(); ++i) EXPECT_EQ(some[i].data, records[i].data);
  }
  // A record whose size runs past the section ends the reading.
  std::vector<BYTE> bad = *section;
  bad[12] = 0xFF, bad[13] = 0xFF, bad[14] = 0xFF, bad[15] = 0x7F;
  EXPECT_TRUE(tessaly::pm::parseResourceSection(bad).empty());
}

TEST(ResourceReadingTest, TemplatesCutShortAreRefused) {
  static constexpr tessaly::pm::MenuItemTemplate kInner[] = {{MIS_TEXT, 0, 7, "In"}};
  static constexpr tessaly::pm::MenuItemTemplate kItems[] = {{MIS_TEXT, 1, 2, "A"},
                                                             {MIS_SUBMENU, 0, 3, "B", kInner, 1}};
  static constexpr tessaly::pm::MenuTemplate kMenu{437, kItems};
  constexpr std::size_t kMenuSize = tessaly::pm::detail::dataSize(kMenu);
  tessaly::pm::detail::ArraySink<kMenuSize> menuBytes;
  tessaly::pm::detail::putData(menuBytes, kMenu);

  static constexpr tessaly::pm::ControlTemplate kControls[] = {
      {WC_BUTTON, BS_PUSHBUTTON, 5, 1, -2, 3, 4, "OK", "9.Tms"}};
  static constexpr tessaly::pm::DialogTemplate kDialog{9, 437, WS_VISIBLE, FCF_TITLEBAR, -1, 2, 3,
                                                       4, "T", "",         kControls};
  constexpr std::size_t kDialogSize = tessaly::pm::detail::dataSize(kDialog);
  tessaly::pm::detail::ArraySink<kDialogSize> dialogBytes;
  tessaly::pm::detail::putData(dialogBytes, kDialog);

  auto menu = parseMenuTemplate(menuBytes.bytes);
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(menu->items[1].submenu[0].id, 7);
  auto dialog = parseDialogTemplate(dialogBytes.bytes);
  ASSERT_TRUE(dialog.has_value());
  EXPECT_EQ(dialog->x, -1);
  EXPECT_EQ(dialog->controls[0].y, -2);
  EXPECT_EQ(dialog->controls[0].font, "9.Tms");

  for (std::size_t length = 0; length < kMenuSize; ++length) {
    std::vector<BYTE> cut(menuBytes.bytes.begin(),
                          menuBytes.bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(parseMenuTemplate(cut).has_value()) << length;
  }
  for (std::size_t length = 0; length < kDialogSize; ++length) {
    std::vector<BYTE> cut(dialogBytes.bytes.begin(),
                          dialogBytes.bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(parseDialogTemplate(cut).has_value()) << length;
  }
  // Submenus nest at most 16 deep, so that a crafted template cannot exhaust the stack.
  std::vector<BYTE> deep = {0xB5, 0x01};
  for (int level = 0; level < 40; ++level)
    deep.insert(deep.end(), {1, 0, MIS_SUBMENU, 0, 0, 0, 1, 0, 0, 0});
  deep.insert(deep.end(), {0, 0});
  EXPECT_FALSE(parseMenuTemplate(deep).has_value());
}

}  // namespace
