/*
 * Gives the tests real icons, icon blocks, program runs and module exports to work with. The three
 * named icons are read at first use and then kept for the life of the process, so the references
 * handed out stay valid. Most helpers check their own steps with EXPECT, which records a failure
 * but does not stop: the caller goes on with whatever came back. The listing helper builds on the
 * program runner and turns glyphbox's text into names.
 */
#include "tests/wps/qrx_core_support.h"

#include "tests/support/test_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace qrxcore {

Bytes realIcon(const std::string& name) {
  Bytes bytes = readFile(realIconPath(name));
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

const Bytes& skull() {
  static const Bytes bytes = realIcon("fm2/skull0.ico");
  return bytes;
}
const Bytes& note() {
  static const Bytes bytes = realIcon("fm2/thrdnote.ico");
  return bytes;
}
const Bytes& floppy() {
  static const Bytes bytes = realIcon("fm2/floppy.ico");
  return bytes;
}

IconBlock::IconBlock(const Bytes& icon, ULONG room)
    : memory(sizeof(ICONINFO) + std::max<std::size_t>(icon.size(), room)) {
  PICONINFO info = header();
  // cb leaves out spare room: a 100-byte icon with room 500 gets 500 bytes behind the header, but
  // cb counts only 100 of them.
  info->cb = static_cast<ULONG>(sizeof(ICONINFO) + icon.size());
  info->fFormat = ICON_DATA;
  info->cbIconData = static_cast<ULONG>(icon.size());
  info->pIconData = memory.data() + sizeof(ICONINFO);
  if (!icon.empty()) std::memcpy(memory.data() + sizeof(ICONINFO), icon.data(), icon.size());
}

Bytes IconBlock::data() const {
  const auto* info = reinterpret_cast<const ICONINFO*>(memory.data());
  // Follows the header's own pointer and length, so changes made to the header by a callee show up
  // here.
  const auto* p = static_cast<const std::uint8_t*>(info->pIconData);
  return Bytes(p, p + info->cbIconData);
}

int runProgram(const std::vector<std::string>& argv, std::string* output,
               const fs::path& directory) {
  tessaly::tests::ProgramRun program;
  program.argv = argv;
  program.directory = directory;
  program.errorsIntoOutput = true;
  const tessaly::tests::RunOutput run = tessaly::tests::runProgram(program);
  if (output != nullptr) *output = run.out;
  return run.status;
}

std::string glyphboxProgram() {
#ifdef GLYPHBOX_PROGRAM
  return GLYPHBOX_PROGRAM;
#else
  return {};
#endif
}

std::vector<std::string> glyphboxListing(const fs::path& library) {
  std::string output;
  EXPECT_EQ(runProgram({glyphboxProgram(), library.string(), "-v"}, &output), 0) << output;
  std::vector<std::string> names;
  const std::size_t rule = output.find("-----\n");
  if (rule == std::string::npos) return names;
  // Skips the rest of the rule line, then takes the first word of each line below it. Without a
  // rule the list stays empty.
  std::istringstream lines(output.substr(output.find('\n', rule) + 1));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    if (words >> name) names.push_back(name);
  }
  return names;
}

}  // namespace qrxcore

#include "platform/dos_calls.h"

namespace qrxcore {

void* moduleExport(const char* name) {
  char failName[64] = "";
  HMODULE module = NULLHANDLE;
  EXPECT_EQ(DosLoadModule(failName, sizeof failName, "QRX", &module), NO_ERROR);
  PFN entry = nullptr;
  EXPECT_EQ(DosQueryProcAddr(module, 0, name, &entry), NO_ERROR) << name;
  return reinterpret_cast<void*>(entry);
}

}  // namespace qrxcore
