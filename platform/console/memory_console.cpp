#include "platform/console/memory_console.h"

#include <cstdio>

namespace tessaly::console {

MemoryConsole::MemoryConsole(std::vector<int> keys) : keys_(keys.begin(), keys.end()) {}

void MemoryConsole::setBrightBackgrounds() { log_.emplace_back("bright"); }

void MemoryConsole::blank() {
  for (auto& row : cells_) row.fill(Cell{});
  log_.emplace_back("blank");
}

void MemoryConsole::writeCell(int row, int column, Cell cell) {
  ++cellWrites_;
  if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return;
  cells_[row][column] = cell;
}

void MemoryConsole::writeString(int row, int column, std::string_view characters,
                                std::uint8_t attribute) {
  ++cellWrites_;
  placeString(row, column, characters, attribute,
              [this](int r, int c, Cell cell) { cells_[r][c] = cell; });
}

int MemoryConsole::readChar() {
  screensAtKeys_.push_back(cells_);
  if (keys_.empty()) {
    log_.emplace_back("key none");
    return kNoKey;
  }
  const int key = keys_.front();
  keys_.pop_front();
  char text[16];
  std::snprintf(text, sizeof text, "key %02X", static_cast<unsigned>(key) & 0xFFu);
  log_.emplace_back(text);
  return key;
}

std::string MemoryConsole::rowText(int row) const {
  std::string text;
  for (const Cell& cell : cells_[row]) text.push_back(static_cast<char>(cell.character));
  return text;
}

}  // namespace tessaly::console
