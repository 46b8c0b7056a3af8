// The resources the QRX module carries: its five pointers, the three menus whose items the two
// classes add to their context menus, and the two dialog templates (the "~Library" settings page
// and the product information dialog). The pointers are drawn as text beside this file and built
// into icon files by the build's icon drawing tool; QRX_POINTER_DIR names the directory the build
// puts them in.
#include "platform/dos_calls.h"
#include "platform/pm_resource.h"
#include "platform/win_calls.h"
#include "wps/resources/qrx_resource_ids.h"

#ifndef QRX_POINTER_DIR
#error "QRX_POINTER_DIR must name the directory of the built pointer files"
#endif

TESSALY_RESOURCE_FILE(RT_POINTER, QRX_PTR_FOLDER, QRX_POINTER_DIR "/pointer_101.ico")
TESSALY_RESOURCE_FILE(RT_POINTER, QRX_PTR_ICON, QRX_POINTER_DIR "/pointer_107.ico")
TESSALY_RESOURCE_FILE(RT_POINTER, QRX_PTR_PALETTE, QRX_POINTER_DIR "/pointer_112.ico")
TESSALY_RESOURCE_FILE(RT_POINTER, QRX_PTR_BOOKS, QRX_POINTER_DIR "/pointer_113.ico")
TESSALY_RESOURCE_FILE(RT_POINTER, QRX_PTR_GEM, QRX_POINTER_DIR "/pointer_114.ico")

namespace {

using tessaly::pm::ControlTemplate;
using tessaly::pm::DialogTemplate;
using tessaly::pm::MenuItemTemplate;
using tessaly::pm::MenuTemplate;

// The folder's items, placed at the top of its Help cascade.
constexpr MenuItemTemplate kFolderItems[] = {
    {MIS_SEPARATOR, 0x4000, 0xFFFF, ""},
    {MIS_TEXT, 0, QRX_MENUID_PRODUCTINFO, "~Product information"},
};

// The icon object's items: one in its main menu, one at the top of its Open cascade.
constexpr MenuItemTemplate kExtractItems[] = {
    {MIS_TEXT, 0, QRX_MENUID_EXTRACT, "E~xtract..."},
};
constexpr MenuItemTemplate kEditorItems[] = {
    {0x2000, 0, QRX_MENUID_ICONEDITOR, "Icon Editor"},
};

constexpr ULONG kVisible = WS_VISIBLE;

constexpr ControlTemplate kLibraryPageControls[] = {
    {WC_STATIC, kVisible | SS_TEXT | DT_LEFT | DT_VCENTER, 0xFFFF, 12, 96, 133, 10,
     "Icon library path and file name:", ""},
    {WC_ENTRYFIELD, kVisible | ES_AUTOSCROLL | WS_TABSTOP, QRX_DID_LIBRARY_PATH, 11, 82, 101, 12,
     "", ""},
    {WC_BUTTON, kVisible | BS_PUSHBUTTON, QRX_DID_UNDO, 4, 10, 40, 14, "~Undo", ""},
    {WC_BUTTON, kVisible | BS_PUSHBUTTON, QRX_DID_HELP, 50, 10, 40, 14, "Help", ""},
};

constexpr ControlTemplate kProductInfoControls[] = {
    {WC_STATIC, kVisible | SS_GROUPBOX | WS_GROUP, 0xFFFF, 8, 80, 192, 84, "About", ""},
    {WC_STATIC, kVisible | SS_TEXT | DT_CENTER | DT_VCENTER, 0xFFFF, 60, 136, 128, 16, "Tessaly",
     "14.Tms Rmn"},
    {WC_STATIC, kVisible | SS_ICON, 0xFFFF, 20, 136, 21, 16, "#101", ""},
    {WC_STATIC, kVisible | SS_TEXT | DT_LEFT | DT_VCENTER, 0xFFFF, 20, 116, 132, 12, "Version 1.13",
     ""},
    {WC_BUTTON, kVisible | BS_PUSHBUTTON, QRX_DID_HELP, 8, 8, 40, 16, "Help", ""},
    {WC_STATIC, kVisible | SS_ICON, 0xFFFF, 80, 6, 20, 16, "#114", ""},
    {WC_STATIC, kVisible | SS_ICON, 0xFFFF, 120, 6, 20, 16, "#113", ""},
    {WC_STATIC, kVisible | SS_ICON, 0xFFFF, 160, 6, 20, 16, "#112", ""},
};

}  // namespace

TESSALY_RESOURCE(RT_MENU, QRX_MENU_FOLDER, (MenuTemplate{437, kFolderItems}))
TESSALY_RESOURCE(RT_MENU, QRX_MENU_EXTRACT, (MenuTemplate{437, kExtractItems}))
TESSALY_RESOURCE(RT_MENU, QRX_MENU_ICONEDITOR, (MenuTemplate{437, kEditorItems}))

TESSALY_RESOURCE(RT_DIALOG, QRX_DLG_LIBRARY_PAGE,
                 (DialogTemplate{QRX_DLG_LIBRARY_PAGE, 437,
                                 WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_NOBYTEALIGN, 0, 0,
                                 177, 144, "", "", kLibraryPageControls}))
TESSALY_RESOURCE(RT_DIALOG, QRX_DLG_PRODUCT_INFO,
                 (DialogTemplate{
                     QRX_DLG_PRODUCT_INFO, 437,
                     WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER | FS_NOBYTEALIGN,
                     FCF_TITLEBAR | FCF_SYSMENU, 75, 75, 208, 172, "Product Information", "",
                     kProductInfoControls}))
