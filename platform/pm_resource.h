// Module resources: pointers, menu templates and dialog templates that a module carries inside
// itself as data, declared in C++ and found by DosGetResource without any exported symbol.
//
// Where they live: every resource is one record in the module's ELF section "os2res". The loader
// reads that section from the module file through its section headers. A record is
//
//   magic "PMRS" (4)   type (4)   identifier (4)   data size n (4)   data (n)   zeros to a multiple
//   of 4
//
// all integers little-endian. Records follow one another; zero bytes between records (alignment
// added by the linker) are passed over. A record that runs past the section ends the reading.
//
// Data of each type (integers little-endian; a "string" is a 2-byte length and that many bytes):
//
//   RT_POINTER   the bytes of an OS/2 icon file, unchanged.
//   RT_MENU      code page (2), then an item list: count (2), then per item: style (2),
//                attribute (2), identifier (2), text (string); an item whose style has
//                MIS_SUBMENU is followed by the item list of its submenu.
//   RT_DIALOG    code page (2), identifier (2), style (4), frame flags (4), x, y, cx, cy (2 each,
//                signed, dialog units from the lower left corner), title (string), font (string,
//                "" for the default), control count (2), then per control: window class (string,
//                e.g. "#5"), identifier (2; 0xFFFF for none), style (4), x, y, cx, cy (2 each,
//                signed), text (string; a static icon names its pointer as "#<id>"), font (string).
//
// Declaring resources in a module's source file:
//
//   constexpr tessaly::pm::MenuItemTemplate kItems[] = {
//       {MIS_SEPARATOR, 0x4000, 0xFFFF, ""},
//       {MIS_TEXT, 0, 0x6501, "~Product information"},
//   };
//   TESSALY_RESOURCE(RT_MENU, 108, (tessaly::pm::MenuTemplate{437, kItems}))
//   TESSALY_RESOURCE(RT_POINTER, 110, kIconBytes)          // a constexpr array of bytes
//   TESSALY_RESOURCE_FILE(RT_POINTER, 101, "/abs/path/pointer_101.ico")  // bytes of a file,
//                                                          // taken in by the assembler
#pragma once

#include "platform/os2def.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Menu item styles.
#define MIS_TEXT 0x0001
#define MIS_SEPARATOR 0x0004
#define MIS_SUBMENU 0x0010
// Menu item attributes.
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000

namespace tessaly::pm {

// ---- Declaring (compile time) ---------------------------------------------------------------

struct MenuItemTemplate {
  USHORT style = MIS_TEXT;
  USHORT attribute = 0;
  USHORT id = 0;
  const char* text = "";
  const MenuItemTemplate* submenu = nullptr;  // with MIS_SUBMENU: the submenu's items
  std::size_t submenuCount = 0;
};

struct MenuTemplate {
  USHORT codepage = 437;
  std::span<const MenuItemTemplate> items;
};

struct ControlTemplate {
  const char* windowClass = "";  // WC_STATIC, WC_ENTRYFIELD, WC_BUTTON
  ULONG style = 0;
  USHORT id = 0xFFFF;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  const char* text = "";
  const char* font = "";  // presentation parameter font, e.g. "14.Tms Rmn"
};

struct DialogTemplate {
  USHORT id = 0;
  USHORT codepage = 437;
  ULONG style = 0;
  ULONG frameFlags = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  const char* title = "";
  const char* font = "";
  std::span<const ControlTemplate> controls;
};

namespace detail {

struct SizeSink {
  std::size_t size = 0;
  constexpr void put(BYTE) { ++size; }
};

template <std::size_t N>
struct ArraySink {
  std::array<BYTE, N> bytes{};
  std::size_t size = 0;
  constexpr void put(BYTE b) { bytes[size++] = b; }
};

template <typename Sink>
constexpr void put16(Sink& sink, ULONG v) {
  sink.put(static_cast<BYTE>(v & 0xFF));
  sink.put(static_cast<BYTE>((v >> 8) & 0xFF));
}

template <typename Sink>
constexpr void put32(Sink& sink, ULONG v) {
  put16(sink, v & 0xFFFF);
  put16(sink, v >> 16);
}

template <typename Sink>
constexpr void putString(Sink& sink, const char* s) {
  std::string_view text = s == nullptr ? std::string_view{} : std::string_view{s};
  put16(sink, static_cast<ULONG>(text.size()));
  for (char c : text) sink.put(static_cast<BYTE>(c));
}

template <typename Sink>
constexpr void putItems(Sink& sink, std::span<const MenuItemTemplate> items) {
  put16(sink, static_cast<ULONG>(items.size()));
  for (const MenuItemTemplate& item : items) {
    put16(sink, item.style);
    put16(sink, item.attribute);
    put16(sink, item.id);
    putString(sink, item.text);
    if (item.style & MIS_SUBMENU) putItems(sink, {item.submenu, item.submenuCount});
  }
}

template <typename Sink>
constexpr void putData(Sink& sink, const MenuTemplate& menu) {
  put16(sink, menu.codepage);
  putItems(sink, menu.items);
}

template <typename Sink>
constexpr void putData(Sink& sink, const DialogTemplate& dialog) {
  put16(sink, dialog.codepage);
  put16(sink, dialog.id);
  put32(sink, dialog.style);
  put32(sink, dialog.frameFlags);
  for (SHORT v : {dialog.x, dialog.y, dialog.cx, dialog.cy}) put16(sink, static_cast<USHORT>(v));
  putString(sink, dialog.title);
  putString(sink, dialog.font);
  put16(sink, static_cast<ULONG>(dialog.controls.size()));
  for (const ControlTemplate& control : dialog.controls) {
    putString(sink, control.windowClass);
    put16(sink, control.id);
    put32(sink, control.style);
    for (SHORT v : {control.x, control.y, control.cx, control.cy})
      put16(sink, static_cast<USHORT>(v));
    putString(sink, control.text);
    putString(sink, control.font);
  }
}

template <typename Sink>
constexpr void putData(Sink& sink, std::span<const BYTE> bytes) {
  for (BYTE b : bytes) sink.put(b);
}

template <typename T>
constexpr std::size_t dataSize(const T& resource) {
  SizeSink sink;
  putData(sink, resource);
  return sink.size;
}

constexpr std::size_t recordSize(std::size_t dataSize) { return 16 + (dataSize + 3) / 4 * 4; }

template <std::size_t N, typename T>
constexpr std::array<BYTE, N> record(ULONG type, ULONG id, const T& resource) {
  ArraySink<N> sink;
  for (char c : {'P', 'M', 'R', 'S'}) sink.put(static_cast<BYTE>(c));
  put32(sink, type);
  put32(sink, id);
  put32(sink, static_cast<ULONG>(dataSize(resource)));
  putData(sink, resource);
  return sink.bytes;  // the padding is already zero
}

// Lets TESSALY_RESOURCE take an array of bytes as well as a template.
template <typename T>
constexpr const T& asResource(const T& resource) {
  return resource;
}
template <std::size_t N>
constexpr std::span<const BYTE> asResource(const std::array<BYTE, N>& bytes) {
  return bytes;
}
template <std::size_t N>
constexpr std::span<const BYTE> asResource(const BYTE (&bytes)[N]) {
  return bytes;
}

}  // namespace detail

#define TESSALY_PM_CONCAT2(a, b) a##b
#define TESSALY_PM_CONCAT(a, b) TESSALY_PM_CONCAT2(a, b)
#define TESSALY_PM_STRING2(x) #x
#define TESSALY_PM_STRING(x) TESSALY_PM_STRING2(x)

// Places one resource (a MenuTemplate, a DialogTemplate or a constexpr array of bytes) in the
// module. Use at namespace scope, once per resource.
#define TESSALY_RESOURCE(type, id, resource)                                                \
  [[gnu::used, gnu::section("os2res")]] alignas(4) static constexpr auto TESSALY_PM_CONCAT( \
      tessalyResource_, __LINE__) =                                                         \
      ::tessaly::pm::detail::record<::tessaly::pm::detail::recordSize(                      \
          ::tessaly::pm::detail::dataSize(::tessaly::pm::detail::asResource(resource)))>(   \
          (type), (id), ::tessaly::pm::detail::asResource(resource));

// Places the bytes of a file (a pointer's icon file, for one) in the module as one resource. The
// path is a string literal, absolute or relative to the compiler's working directory; type and id
// are plain numbers (or macros that expand to them).
#define TESSALY_RESOURCE_FILE(type, id, path) \
  __asm__(".pushsection os2res,\"a\"\n"                                                           \
          ".balign 4\n"                                                                           \
          ".ascii \"PMRS\"\n"                                                                     \
          ".long " TESSALY_PM_STRING(type) ", " TESSALY_PM_STRING(id) "\n"                        \
          ".long 2f - 1f\n"                                                                       \
          "1:\n"                                                                                  \
          ".incbin \"" path "\"\n"                                                                \
          "2:\n"                                                                                  \
          ".balign 4, 0\n"                                                                        \
          ".popsection\n");

// ---- Reading (run time) ---------------------------------------------------------------------

struct ResourceRecord {
  ULONG type = 0;
  ULONG id = 0;
  std::vector<BYTE> data;
};

// The records of an "os2res" section as laid out above. Never reads outside the bytes; stops at
// the first record that does not fit or does not start with the magic.
std::vector<ResourceRecord> parseResourceSection(std::span<const BYTE> section);

// The bytes of the named section of an ELF file (64-bit, little-endian); nothing when the file
// cannot be read, is no such ELF file or has no such section. Every offset is checked against
// the file's size.
std::optional<std::vector<BYTE>> readElfSection(std::span<const BYTE> file, std::string_view name);

struct MenuItem {
  USHORT style = 0;
  USHORT attribute = 0;
  USHORT id = 0;
  std::string text;
  std::vector<MenuItem> submenu;
};

struct Menu {
  USHORT codepage = 0;
  std::vector<MenuItem> items;
};

// Nothing when the bytes are no complete menu template (or nest deeper than 16 levels).
std::optional<Menu> parseMenuTemplate(std::span<const BYTE> data);

struct DialogControl {
  std::string windowClass;
  USHORT id = 0xFFFF;
  ULONG style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
  std::string font;
};

struct Dialog {
  USHORT codepage = 0;
  USHORT id = 0;
  ULONG style = 0;
  ULONG frameFlags = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  std::string font;
  std::vector<DialogControl> controls;
};

// Nothing when the bytes are no complete dialog template.
std::optional<Dialog> parseDialogTemplate(std::span<const BYTE> data);

}  // namespace tessaly::pm
