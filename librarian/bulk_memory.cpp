#include "librarian/bulk_memory.h"

#include <sys/mman.h>
#include <algorithm>
#include <cstdint>
#include <new>

namespace tessaly {

namespace {

std::size_t roundUp(std::size_t value, std::size_t step) {
  return (value + step - 1) / step * step;
}

}  // namespace

void BulkMemory::release() {
  for (const Piece& piece : pieces_) {
    if (piece.mapped)
      ::munmap(piece.start, piece.size);
    else
      ::operator delete(piece.start);
  }
  pieces_.clear();
  next_ = nullptr;
  room_ = 0;
  taken_ = 0;
}

void* BulkMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
  auto skip = [&] {
    const auto at = reinterpret_cast<std::uintptr_t>(next_);
    return static_cast<std::size_t>(roundUp(at, alignment) - at);
  };
  if (next_ == nullptr || skip() + bytes > room_) newPiece(bytes + alignment);
  const std::size_t padding = skip();
  void* const given = next_ + padding;
  next_ += padding + bytes;
  room_ -= padding + bytes;
  return given;
}

void BulkMemory::newPiece(std::size_t atLeast) {
  if (atLeast < kOrdinaryPart / 8 && taken_ + atLeast <= kOrdinaryPart) {
    // Pieces that double, up to the ordinary part.
    const std::size_t size = std::max(atLeast, std::max<std::size_t>(taken_, 16 * 1024));
    void* const start = ::operator new(size);
    pieces_.push_back({start, size, false});
    next_ = static_cast<char*>(start);
    room_ = size;
    taken_ += size;
    return;
  }
  // A huge page must start at a multiple of its size: map one more and trim the ends.
  const std::size_t size = roundUp(atLeast, kHugePage);
  void* const mapped =
      ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto at = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = roundUp(at, kHugePage);
  if (aligned > at) ::munmap(mapped, aligned - at);
  if (const std::size_t tail = kHugePage - (aligned - at); tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* const start = reinterpret_cast<void*>(aligned);
  // Only advice: without huge pages the piece is ordinary memory.
  ::madvise(start, size, MADV_HUGEPAGE);
  pieces_.push_back({start, size, true});
  next_ = static_cast<char*>(start);
  room_ = size;
  taken_ += size;
}

}  // namespace tessaly
