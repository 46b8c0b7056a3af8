// The first icon of an OS/2 program or DLL, for its file object. Only the few bytes that tell a
// module are read from other files, so that a film dropped on the desktop costs nothing.
#include "platform/program_icon.h"

#include "library/little_endian.h"
#include "library/module_icons.h"

#include <array>
#include <fstream>

namespace tessaly::shell {

namespace {

// Programs and DLLs of OS/2 are rarely more than a few MiB.
constexpr std::uint64_t kLargestProgram = 64u << 20;
constexpr std::size_t kNewHeaderField = 0x3C;

bool readAt(std::ifstream& in, std::uint64_t at, char* to, std::size_t size) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  return static_cast<bool>(in.read(to, static_cast<std::streamsize>(size)));
}

bool moduleSignature(const char* two) {
  return (two[0] == 'L' && two[1] == 'X') || (two[0] == 'N' && two[1] == 'E');
}

// Whether the file starts as a module: its own signature, or a DOS program naming one.
bool startsAsModule(std::ifstream& in, std::uint64_t size) {
  std::array<char, kNewHeaderField + 4> start{};
  if (size < 2 || !readAt(in, 0, start.data(), 2)) return false;
  if (moduleSignature(start.data())) return true;
  if (start[0] != 'M' || start[1] != 'Z' || size < start.size()) return false;
  if (!readAt(in, 0, start.data(), start.size())) return false;
  const std::uint32_t header =
      readLe32(reinterpret_cast<const BYTE*>(start.data()) + kNewHeaderField);
  std::array<char, 2> signature{};
  return header <= size - 2 && readAt(in, header, signature.data(), 2) &&
         moduleSignature(signature.data());
}

}  // namespace

std::vector<BYTE> programFileIcon(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff end = in.tellg();
  if (end <= 0 || static_cast<std::uint64_t>(end) > kLargestProgram) return {};
  const auto size = static_cast<std::uint64_t>(end);
  if (!startsAsModule(in, size)) return {};
  std::vector<BYTE> file(static_cast<std::size_t>(size));
  if (!readAt(in, 0, reinterpret_cast<char*>(file.data()), file.size())) return {};
  auto icons = readModuleIcons(file);
  if (!icons) return {};
  const FoundIcon* first = firstProgramIcon(*icons);
  return first ? first->bytes : std::vector<BYTE>{};
}

}  // namespace tessaly::shell
