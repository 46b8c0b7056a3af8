#include "converter/command_table.h"

namespace tessaly::converter {

std::span<const CommandEntry> commandTable() {
  static const std::vector<CommandEntry> table{
      {"info",
       "info FILE...",
       "Says what each icon holds (of icon files, libraries, OS/2 programs and archives),\n"
       "member by member, and whether it is sound.",
       {},
       runInfo},
      {"topng",
       "topng FILE... [-o OUT] [--size N | --member K | --all]",
       "Writes a member of each icon as an RGBA PNG: by default the one a desktop shows at\n"
       "32 by 32 pixels.",
       {{"-o", "OUT",
         "the picture's file; for a library or --all, the directory of the "
         "pictures"},
        {"--size", "N", "the member a desktop shows at N by N pixels (1 to 1024)"},
        {"--member", "K", "member K, as info numbers them"},
        {"--all", nullptr, "every member, each as NAME-WxH-Bbpp.png"}},
       runToPng},
      {"frompng",
       "frompng PICTURE.png|WINDOWS.ico... -o OUT.ico [--sizes N,N...] [--dither]\n"
       "[--no-limit]",
       "Makes an OS/2 icon with the members real icons carry from one or more pictures (PNG\n"
       "files, or Windows icons with all their entries).",
       {{"-o", "OUT.ico", "the icon file to write"},
        {"--sizes", "N,N...",
         "the sides of the members, 1 to 256 (default 16,20,32,40; 32 is "
         "always among them)"},
        {"--dither", nullptr,
         "spread the error of the nearest colours instead of taking them "
         "plain"},
        {"--no-limit", nullptr, "keep every member, even beyond what a library takes"}},
       runFromPng},
      {"toico",
       "toico ICON -o OUT.ico",
       "Writes the icon as a Windows icon: one entry for each size, from the member a desktop\n"
       "shows at that size.",
       {{"-o", "OUT.ico", "the Windows icon to write"}},
       runToIco},
      {"thumbnail",
       "thumbnail INPUT OUTPUT SIZE",
       "Writes the thumbnail of an OS/2 icon, library or program as a PNG of at most SIZE by\n"
       "SIZE pixels, as file managers run thumbnailers.",
       {},
       runThumbnail},
      {"sheet",
       "sheet LIBRARY.qrx|FILE... -o SHEET.png [--columns N] [--size 16|20|32|40|64]\n[--scale N]",
       "Draws every icon of the libraries and files given, with its name, into one PNG.",
       {{"-o", "SHEET.png", "the sheet to write"},
        {"--columns", "N", "the number of columns (1 to 1000)"},
        {"--size", "N", "the member a desktop shows at N by N pixels: 16, 20, 32, 40 or 64"},
        {"--scale", "N", "every pixel as N by N pixels (1 to 16)"}},
       runSheet},
      {"extract",
       "extract PROGRAM|ARCHIVE.zip... -o DIR|--library LIB.qrx",
       "Writes every OS/2 icon and pointer of OS/2 programs, DLLs and ZIP archives made on OS/2\n"
       "unchanged: as icon files, or into a library.",
       {{"-o", "DIR", "the directory of the icon files (made when it is missing)"},
        {"--library", "LIB.qrx",
         "the library to put them in instead (made when missing; same names replaced)"}},
       runExtract},
      {"edit",
       "edit FILE|LIBRARY.qrx NAME [--member K | --size N | --all] [--redraw]\n"
       "[--editor COMMAND] [--dither]",
       "Opens a member of the icon (or of the library's entry NAME) in an image editor and\n"
       "writes back what was saved there; the other members stay as they are.",
       {{"--member", "K", "member K, as info numbers them"},
        {"--size", "N", "the member a desktop shows at N by N pixels (by default 32)"},
        {"--all", nullptr, "every member, each as a picture of its own"},
        {"--redraw", nullptr, "draw the other members from the edited picture"},
        {"--editor", "COMMAND", "the editor to start (else OS2ICON_EDITOR, else GIMP)"},
        {"--dither", nullptr, "spread the error of the nearest colours when reducing them"}},
       runEdit},
  };
  return table;
}

}  // namespace tessaly::converter
