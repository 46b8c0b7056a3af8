// A tiny module for the conformance tests of module loading, resources and dialogs. Built twice:
// as TestMod.dll, and with TEST_MODULE_REFUSES as RefuseMod.dll, whose initialisation refuses
// the load. Its initialisation and termination leave their traces in the user profile, which
// outlives the module.
#include "platform/dos_calls.h"
#include "platform/pm_resource.h"
#include "platform/prf_calls.h"
#include "platform/win_calls.h"

#include <array>
#include <string>

#ifndef TEST_ICON_FILE
#error "TEST_ICON_FILE must name an OS/2 icon file"
#endif

namespace {

// Not an icon: a pointer resource whose bytes the pointer builder must refuse.
constexpr std::array<BYTE, 6> kNotAnIcon{'N', 'O', 'T', 'I', 'C', 'O'};

constexpr tessaly::pm::MenuItemTemplate kCascade[] = {
    {MIS_TEXT, 0, 0x0311, "~Inner"},
};
constexpr tessaly::pm::MenuItemTemplate kMenu[] = {
    {MIS_SEPARATOR, 0x4000, 0xFFFF, ""},
    {MIS_TEXT, 0, 0x0301, "~First"},
    {MIS_SUBMENU, 0, 0x0302, "~Cascade", kCascade, 1},
    {0x2000, 0, 0x0303, "Last"},
};

// A modal dialog: an entry field that takes the focus first, two push buttons, and decorations.
constexpr tessaly::pm::ControlTemplate kDialogControls[] = {
    {WC_STATIC, WS_VISIBLE | SS_GROUPBOX, 0xFFFF, 4, 40, 150, 60, "Group", ""},
    {WC_STATIC, WS_VISIBLE | SS_TEXT | DT_LEFT, 0xFFFF, 8, 80, 100, 10, "Name:", "10.Helv"},
    {WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP, 201, 8, 60, 100, 12, "start", ""},
    {WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON, 202, 8, 8, 40, 14, "~Apply", ""},
    {WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON, 203, 50, 8, 40, 14, "Help", ""},
    {WC_STATIC, WS_VISIBLE | SS_ICON, 0xFFFF, 120, 60, 20, 16, "#300", ""},
    {WC_STATIC, WS_VISIBLE | SS_ICON, 0xFFFF, 120, 40, 20, 16, "#301", ""},
};

// The same controls with a default push button, for the Enter key.
constexpr tessaly::pm::ControlTemplate kDefaultButtonControls[] = {
    {WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP, 201, 8, 60, 100, 12, "", ""},
    {WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT, 202, 8, 8, 40, 14, "~Apply", ""},
};

// The Tab key's walk: a label, a disabled button and a push button after the field.
constexpr tessaly::pm::ControlTemplate kTabOrderControls[] = {
    {WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP, 201, 8, 60, 100, 12, "", ""},
    {WC_STATIC, WS_VISIBLE | SS_TEXT, 0xFFFF, 8, 40, 100, 10, "Label", ""},
    {WC_BUTTON, WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 202, 8, 8, 40, 14, "~Apply", ""},
    {WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON, 203, 50, 8, 40, 14, "Help", ""},
};

}  // namespace

TESSALY_RESOURCE_FILE(RT_POINTER, 300, TEST_ICON_FILE)
TESSALY_RESOURCE(RT_POINTER, 301, kNotAnIcon)
TESSALY_RESOURCE(RT_MENU, 400, (tessaly::pm::MenuTemplate{850, kMenu}))
TESSALY_RESOURCE(RT_DIALOG, 200,
                 (tessaly::pm::DialogTemplate{200, 437, WS_VISIBLE | FS_DLGBORDER,
                                              FCF_TITLEBAR | FCF_SYSMENU, 30, 40, 160, 110,
                                              "Test dialog", "8.Helv", kDialogControls}))
TESSALY_RESOURCE(RT_DIALOG, 210,
                 (tessaly::pm::DialogTemplate{210, 437, WS_VISIBLE, 0, 0, 0, 160, 110, "", "",
                                              kDefaultButtonControls}))
TESSALY_RESOURCE(RT_DIALOG, 220,
                 (tessaly::pm::DialogTemplate{220, 437, WS_VISIBLE, 0, 0, 0, 160, 110, "", "",
                                              kTabOrderControls}))
// The field and the label alone: nothing else takes the focus.
TESSALY_RESOURCE(RT_DIALOG, 230,
                 (tessaly::pm::DialogTemplate{230, 437, WS_VISIBLE, 0, 0, 0, 160, 110, "", "",
                                              std::span(kTabOrderControls).first(2)}))

extern "C" __attribute__((visibility("default"))) ULONG _DLL_InitTerm(HMODULE hmod, ULONG flag) {
#ifdef TEST_MODULE_REFUSES
  (void)hmod, (void)flag;
  return 0;
#else
  if (flag == 0) {
    char name[CCHMAXPATH] = "";
    DosQueryModuleName(hmod, sizeof name, name);
    PrfWriteProfileString(HINI_USERPROFILE, "TestMod", "init", name);
    PrfWriteProfileString(HINI_USERPROFILE, "TestMod", "handle", std::to_string(hmod).c_str());
  } else {
    PrfWriteProfileString(HINI_USERPROFILE, "TestMod", "term", std::to_string(hmod).c_str());
  }
  return 1;
#endif
}

// An ordinary export, found by DosQueryProcAddr.
extern "C" __attribute__((visibility("default"))) ULONG TestModAnswer(ULONG value) {
  return value * 2 + 1;
}
