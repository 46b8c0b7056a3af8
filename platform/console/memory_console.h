#pragma once
// An in-memory screen and keyboard: every cell written is kept, every screen-wide operation and
// every key read is logged in order, and the keys come from a queue the test fills.

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/console/console.h"

namespace tessaly::console {

class MemoryConsole final : public Screen, public Keyboard {
 public:
  using Cells = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

  // Queues key characters; once they run out, readChar gives kNoKey.
  explicit MemoryConsole(std::vector<int> keys = {});

  void setBrightBackgrounds() override;
  void blank() override;
  void writeCell(int row, int column, Cell cell) override;
  void writeString(int row, int column, std::string_view characters,
                   std::uint8_t attribute) override;
  int readChar() override;

  const Cell& cell(int row, int column) const { return cells_[row][column]; }
  const Cells& cells() const { return cells_; }
  // The characters of one row, as written.
  std::string rowText(int row) const;

  // Screen-wide operations and key reads in order: "bright", "blank", "key XX" (two hex
  // digits) or "key none". Cell and string writes are counted instead.
  const std::vector<std::string>& log() const { return log_; }
  std::size_t cellWrites() const { return cellWrites_; }
  // The screen as it stood at each key read, oldest first.
  const std::vector<Cells>& screensAtKeys() const { return screensAtKeys_; }
  std::size_t keysLeft() const { return keys_.size(); }

 private:
  Cells cells_{};
  std::vector<std::string> log_;
  std::size_t cellWrites_ = 0;
  std::vector<Cells> screensAtKeys_;
  std::deque<int> keys_;
};

}  // namespace tessaly::console
