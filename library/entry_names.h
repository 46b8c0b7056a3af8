#pragma once
// The names that a new library entry, or an icon read from a file, takes from the file name or
// the title it comes with. The three programs name icons differently by design, each as its own
// users know it; the rules stand here side by side so that the differences are plain.
//
//   from                     rule                                           FOLDER.ICO  a.b.ico
//   entryNameFromFileName    glyphbox: the icon-file argument               Folder      a
//   entryNameFromTitle       the Icon Folder: a dropped object's title      Folder      a.b
//   iconNameFromPath         os2icon: an icon file it reads or writes for   FOLDER      a.b
//   fileNameStem             os2icon: a program, an archive, a new library  FOLDER      a.b
//
// The first two share the capitals rule: a name without a lower-case letter a to z keeps its
// first character and has every other letter A to Z made lower case.

#include <string>
#include <string_view>

namespace tessaly {

// glyphbox's entry name for an icon-file argument: the part after the last "/" or "\" (an OS/2
// path or one of this system), cut at its first "."; at most 129 characters; then the capitals
// rule. C:\ICONS\FOLDER.ICO and icons/FOLDER.ICO give Folder, icons/MyDisk.ico keeps MyDisk,
// a.b.ico gives a.
std::string entryNameFromFileName(std::string_view argument);

// The Icon Folder's entry name for a dropped object's title: a title that ends in ".ICO" or
// ".ico" (exactly these spellings) loses them and then takes the capitals rule; any other title
// stays as it is. At most 129 characters are kept. FOLDER.ICO gives Folder, Disk.Ico stays
// Disk.Ico, README stays README. A null title gives the empty name.
std::string entryNameFromTitle(const char* title);

// os2icon's name for an icon file: the file name without its directory ("/" only) and without a
// last ".ico" in any case, when something is left before it. The case is kept: it also names the
// pictures os2icon writes beside the file. icons/FOLDER.ICO gives FOLDER, .ico stays .ico.
std::string iconNameFromPath(std::string_view path);

// os2icon's name for the icons it finds in an OS/2 program or archive (followed by what tells them
// apart) and for a library it makes: the file name without its directory ("/" only) and without
// its last extension, whatever it is; a name that is nothing but an extension stays whole.
// icons/xwp.dll gives xwp, a.b.zip gives a.b, .profile stays .profile.
std::string fileNameStem(std::string_view path);

}  // namespace tessaly
