// Identifiers of the QRX module's resources, of the controls of its dialogs and of its menu
// items. Plain numbers, so that the resource declarations can spell them into the module.
#pragma once

// Pointers.
#define QRX_PTR_FOLDER 101   // the Icon Folder's class icon
#define QRX_PTR_ICON 107     // the icon object's class icon
#define QRX_PTR_PALETTE 112  // the foot of the product information dialog
#define QRX_PTR_BOOKS 113
#define QRX_PTR_GEM 114

// Menus and their items.
#define QRX_MENU_FOLDER 108            // separator and "~Product information"
#define QRX_MENU_EXTRACT 25858         // "E~xtract..."
#define QRX_MENU_ICONEDITOR 25859      // "Icon Editor"
#define QRX_MENUID_PRODUCTINFO 0x6501  // also the view that shows the product information
#define QRX_MENUID_EXTRACT 0x6502
#define QRX_MENUID_ICONEDITOR 0x6503

// Dialogs and their controls.
#define QRX_DLG_LIBRARY_PAGE 102
#define QRX_DLG_PRODUCT_INFO 107
#define QRX_DID_LIBRARY_PATH 103
#define QRX_DID_UNDO 105
#define QRX_DID_HELP 106

// Help panels.
#define QRX_HELP_FOLDER 9001
#define QRX_HELP_LIBRARY_PAGE 9002
#define QRX_HELP_PRODUCT_INFO 9003
