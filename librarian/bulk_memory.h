#pragma once
// Memory for the large arrays of a run over a big library: the directory of tens of thousands of
// entries, the packed icons added to it, the icons a content sort expands.
//
// Every 4 KiB page a program touches for the first time costs a page fault, and on some machines
// (virtual ones) a page fault costs tens of microseconds: filling 32 MiB page by page can then
// take longer than the work done in it. Beyond its first few hundred kilobytes, this memory comes
// from the system in pieces of 2 MiB, placed and marked so that the kernel may back each with one
// huge page: one fault where there would be 512. Where the kernel does not, they are ordinary
// pages.
//
// What is given out is only given back when the whole is released: the arrays live as long as the
// document or the sort that holds them.

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace tessaly {

class BulkMemory : public std::pmr::memory_resource {
 public:
  BulkMemory() = default;
  ~BulkMemory() override { release(); }
  BulkMemory(const BulkMemory&) = delete;
  BulkMemory& operator=(const BulkMemory&) = delete;

  // Gives everything back; whatever was allocated here must no longer be used.
  void release();

 private:
  static constexpr std::size_t kHugePage = 2 * 1024 * 1024;
  // Below this much in all, and for requests of less than an eighth of it, memory comes in
  // ordinary pieces: a small run should not pay for clearing a whole huge page.
  static constexpr std::size_t kOrdinaryPart = 512 * 1024;

  struct Piece {
    void* start;
    std::size_t size;
    bool mapped;  // from mmap, else from operator new
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
  void newPiece(std::size_t atLeast);

  std::vector<Piece> pieces_;
  char* next_ = nullptr;  // free room of the newest piece
  std::size_t room_ = 0;
  std::size_t taken_ = 0;  // of the system, in all
};

}  // namespace tessaly
