// The module's resources as the loader finds them: every pointer decodes with the pointer builder
// into exactly the picture its text source draws, the menus and dialogs hold their items, and
// the help library beside the module has its three panels. Also the drawing tool's refusals.
#include "platform/dos_calls.h"
#include "platform/pm_help.h"
#include "platform/pm_host.h"
#include "platform/pm_resource.h"
#include "platform/win_calls.h"
#include "tests/wps/qrx_ui_desk.h"
#include "wps/resources/qrx_resource_ids.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

namespace qrxui {
namespace {

struct Loaded {
  HMODULE module = NULLHANDLE;
  PFNBUILDPTR build = nullptr;
};

Loaded loadModule() {
  desk();  // the desk loads the module with its profile in place
  Loaded l;
  CHAR failed[256] = {};
  EXPECT_EQ(DosLoadModule(failed, sizeof failed, "QRX", &l.module), NO_ERROR) << failed;
  HMODULE pm = NULLHANDLE;
  EXPECT_EQ(DosLoadModule(failed, sizeof failed, "PMMERGE", &pm), NO_ERROR);
  PFN entry = nullptr;
  EXPECT_EQ(DosQueryProcAddr(pm, 0, "WIN16BUILDPTRHANDLE", &entry), NO_ERROR);
  l.build = reinterpret_cast<PFNBUILDPTR>(entry);
  return l;
}

std::vector<BYTE> resource(HMODULE module, ULONG type, ULONG id) {
  ULONG size = 0;
  PVOID data = nullptr;
  if (DosQueryResourceSize(module, type, id, &size) != NO_ERROR) return {};
  if (DosGetResource(module, type, id, &data) != NO_ERROR) return {};
  std::vector<BYTE> bytes(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
  DosFreeResource(data);
  return bytes;
}

// The drawing's 32 rows, top first: the lines after "pixels".
std::vector<std::string> drawing(int id) {
  std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/wps/resources/pointer_" +
                   std::to_string(id) + ".txt");
  std::vector<std::string> rows;
  std::string line;
  bool pixels = false;
  while (std::getline(in, line)) {
    if (pixels) rows.push_back(line);
    pixels = pixels || line == "pixels";
  }
  return rows;
}

// The 16 colours as red, green, blue, in the order the drawings number them.
constexpr std::array<std::array<int, 3>, 16> kColours{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x80},
    {0x00, 0x80, 0x00},
    {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00},
    {0x80, 0x00, 0x80},
    {0x80, 0x80, 0x00},
    {0x80, 0x80, 0x80},
    {0xCC, 0xCC, 0xCC},
    {0x00, 0x00, 0xFF},
    {0x00, 0xFF, 0x00},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00},
    {0xFF, 0x00, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0xFF, 0xFF, 0xFF},
}};

TEST(QrxUiResourcesTest, EveryPointerBuildsThePictureItsDrawingShows) {
  const Loaded l = loadModule();
  ASSERT_NE(l.build, nullptr);
  for (int id : {QRX_PTR_FOLDER, QRX_PTR_ICON, QRX_PTR_PALETTE, QRX_PTR_BOOKS, QRX_PTR_GEM}) {
    SCOPED_TRACE(id);
    const std::vector<BYTE> icon = resource(l.module, RT_POINTER, static_cast<ULONG>(id));
    ASSERT_EQ(icon.size(), 874u) << "a 32x32 16-colour icon";
    const HPOINTER pointer = l.build(icon.data(), static_cast<ULONG>(icon.size()));
    ASSERT_NE(pointer, NULLHANDLE);
    const auto image = tessaly::pm::queryPointerImage(pointer);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 32);
    ASSERT_EQ(image->height, 32);
    EXPECT_EQ(image->hotspotX, 16);
    EXPECT_EQ(image->hotspotY, 16);

    const std::vector<std::string> rows = drawing(id);
    ASSERT_EQ(rows.size(), 32u);
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const char c = rows[y][x];
        const tessaly::Rgba& p = image->pixels[static_cast<std::size_t>(y) * 32 + x];
        if (c == '.') {
          EXPECT_EQ(p.alpha, 0) << x << "," << y;
          continue;
        }
        ++opaque;
        const int index = c <= '9' ? c - '0' : c - 'A' + 10;
        const auto& rgb = kColours[static_cast<std::size_t>(index)];
        EXPECT_EQ(p.alpha, 255) << x << "," << y;
        EXPECT_EQ((std::array<int, 3>{p.red, p.green, p.blue}), rgb) << x << "," << y;
      }
    }
    EXPECT_GT(opaque, 200) << "a picture, not an empty square";
    EXPECT_TRUE(WinDestroyPointer(pointer));
  }
}

TEST(QrxUiResourcesTest, MenusHoldTheirItems) {
  const Loaded l = loadModule();
  struct Item {
    ULONG menu;
    USHORT style, attribute, id;
    const char* text;
  };
  const Item expected[] = {
      {QRX_MENU_FOLDER, MIS_SEPARATOR, 0x4000, 0xFFFF, ""},
      {QRX_MENU_FOLDER, MIS_TEXT, 0, QRX_MENUID_PRODUCTINFO, "~Product information"},
      {QRX_MENU_EXTRACT, MIS_TEXT, 0, QRX_MENUID_EXTRACT, "E~xtract..."},
      {QRX_MENU_ICONEDITOR, 0x2000, 0, QRX_MENUID_ICONEDITOR, "Icon Editor"},
  };
  for (ULONG menuId : {QRX_MENU_FOLDER, QRX_MENU_EXTRACT, QRX_MENU_ICONEDITOR}) {
    SCOPED_TRACE(menuId);
    auto menu = tessaly::pm::parseMenuTemplate(resource(l.module, RT_MENU, menuId));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->codepage, 437);
    std::size_t i = 0;
    for (const Item& e : expected) {
      if (e.menu != menuId) continue;
      ASSERT_LT(i, menu->items.size());
      const auto& item = menu->items[i++];
      EXPECT_EQ(item.style, e.style);
      EXPECT_EQ(item.attribute, e.attribute);
      EXPECT_EQ(item.id, e.id);
      EXPECT_EQ(item.text, e.text);
    }
    EXPECT_EQ(i, menu->items.size());
  }
}

TEST(QrxUiResourcesTest, DialogTemplatesHaveTheirControlsInPlace) {
  const Loaded l = loadModule();
  struct Control {
    ULONG dialog;
    const char* windowClass;
    USHORT id;
    SHORT x, y, cx, cy;
    const char* text;
  };
  const Control expected[] = {
      {QRX_DLG_LIBRARY_PAGE, "#5", 0xFFFF, 12, 96, 133, 10, "Icon library path and file name:"},
      {QRX_DLG_LIBRARY_PAGE, "#6", 103, 11, 82, 101, 12, ""},
      {QRX_DLG_LIBRARY_PAGE, "#3", 105, 4, 10, 40, 14, "~Undo"},
      {QRX_DLG_LIBRARY_PAGE, "#3", 106, 50, 10, 40, 14, "Help"},
      {QRX_DLG_PRODUCT_INFO, "#5", 0xFFFF, 8, 80, 192, 84, "About"},
      {QRX_DLG_PRODUCT_INFO, "#5", 0xFFFF, 60, 136, 128, 16, "Tessaly"},
      {QRX_DLG_PRODUCT_INFO, "#5", 0xFFFF, 20, 136, 21, 16, "#101"},
      {QRX_DLG_PRODUCT_INFO, "#5", 0xFFFF, 20, 116, 132, 12, "Version 1.13"},
      {QRX_DLG_PRODUCT_INFO, "#3", 106, 8, 8, 40, 16, "Help"},
      {QRX_DLG_PRODUCT_INFO, "#5", 0xFFFF, 80, 6, 20, 16, "#114"},
      {QRX_DLG_PRODUCT_INFO, "#5", 0xFFFF, 120, 6, 20, 16, "#113"},
      {QRX_DLG_PRODUCT_INFO, "#5", 0xFFFF, 160, 6, 20, 16, "#112"},
  };
  struct Frame {
    ULONG id;
    SHORT x, y, cx, cy;
    const char* title;
  };
  for (const Frame& f : {Frame{QRX_DLG_LIBRARY_PAGE, 0, 0, 177, 144, ""},
                         Frame{QRX_DLG_PRODUCT_INFO, 75, 75, 208, 172, "Product Information"}}) {
    SCOPED_TRACE(f.id);
    auto dialog = tessaly::pm::parseDialogTemplate(resource(l.module, RT_DIALOG, f.id));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->id, f.id);
    EXPECT_EQ(dialog->codepage, 437);
    EXPECT_EQ((std::array<SHORT, 4>{dialog->x, dialog->y, dialog->cx, dialog->cy}),
              (std::array<SHORT, 4>{f.x, f.y, f.cx, f.cy}));
    EXPECT_EQ(dialog->title, f.title);
    std::size_t i = 0;
    for (const Control& e : expected) {
      if (e.dialog != f.id) continue;
      ASSERT_LT(i, dialog->controls.size());
      const auto& c = dialog->controls[i++];
      SCOPED_TRACE(e.text);
      EXPECT_EQ(c.windowClass, e.windowClass);
      EXPECT_EQ(c.id, e.id);
      EXPECT_EQ((std::array<SHORT, 4>{c.x, c.y, c.cx, c.cy}),
                (std::array<SHORT, 4>{e.x, e.y, e.cx, e.cy}));
      EXPECT_EQ(c.text, e.text);
    }
    EXPECT_EQ(i, dialog->controls.size());
  }
}

TEST(QrxUiResourcesTest, HelpLibraryBesideTheModuleHasItsThreePanels) {
  std::ifstream in(std::string(QRX_MODULE_DIR) + "/QRX.hlp");
  std::stringstream text;
  text << in.rdbuf();
  auto panels = tessaly::pm::parseHelpLibrary(text.str());
  ASSERT_TRUE(panels);
  for (ULONG id : {QRX_HELP_FOLDER, QRX_HELP_LIBRARY_PAGE, QRX_HELP_PRODUCT_INFO}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(panels->count(id), 1u);
    EXPECT_FALSE(panels->at(id).title.empty());
    EXPECT_GT(panels->at(id).text.size(), 100u);
  }
}

TEST(QrxUiResourcesTest, DrawingToolRefusesBrokenDrawingsAndWritesNoFile) {
  const fs::path dir = testDirectory();
  const std::string head = "form 1\nbare\nicon 32 32\npalette vga\n";
  const std::string row(32, '.');
  std::string rows;
  for (int i = 0; i < 32; ++i) rows += row + "\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a short row", head + "pixels\n" + row.substr(1) + "\n" + rows.substr(33)},
      {"a colour that is no digit", head + "pixels\nG" + rows.substr(1)},
      {"31 rows", head + "pixels\n" + rows.substr(33)},
      {"33 rows", head + "pixels\n" + rows + row + "\n"},
      {"hotspot outside", head + "hotspot 32 0\npixels\n" + rows},
  };
  const std::string tool = std::string(TESSALY_BINARY_DIR) + "/tools/icon_drawing_tool";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "in.txt") << c.text;
    EXPECT_EQ(runProgram({tool, dir.string(), (dir / "in.txt").string()}), 1);
    EXPECT_FALSE(fs::exists(dir / "in.ico"));
  }
  std::ofstream(dir / "in.txt") << "# fine\n" << head << "pixels\n" << rows;
  EXPECT_EQ(runProgram({tool, dir.string(), (dir / "in.txt").string()}), 0);
  EXPECT_EQ(fs::file_size(dir / "in.ico"), 874u);
}

}  // namespace
}  // namespace qrxui
