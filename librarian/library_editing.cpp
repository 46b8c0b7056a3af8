#include "librarian/library_editing.h"

#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "librarian/bulk_memory.h"
#include "library/icon_decompressor.h"
#include "library/terminal_text.h"

namespace tessaly {

namespace {

int compareBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    if (const int c = std::memcmp(a.data(), b.data(), common); c != 0) return c;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

using Icon = std::pmr::vector<std::uint8_t>;

Icon expandedIcon(const LibraryDocument& document, std::size_t place,
                  std::pmr::memory_resource* memory) {
  const int index = static_cast<int>(place);
  Icon icon(static_cast<std::size_t>(std::max<int>(document.entryView(index).iconSize, 0)), memory);
  expandIconInto(document.packedData(index), icon);
  return icon;
}

std::size_t iconSizeOf(const LibraryDocument& document, std::size_t place) {
  return static_cast<std::size_t>(
      std::max<int>(document.entryView(static_cast<int>(place)).iconSize, 0));
}

}  // namespace

// Icons that agree over the length of the shorter one are ordered shorter first: treating them as
// equal would not be a consistent order (two icons can each agree with a third but not with each
// other), and a sort given an inconsistent order may leave the directory in any state.
std::vector<std::size_t> contentOrder(const LibraryDocument& document, std::size_t memory) {
  const auto count = static_cast<std::size_t>(document.entryCount());
  // Consecutive parts of the directory whose icons fit the memory together, each sorted on its
  // own: a stable sort of each, merged with ties going to the earlier part, is the stable sort of
  // the whole.
  std::vector<std::vector<std::size_t>> parts;
  BulkMemory icons;
  for (std::size_t first = 0; first < count;) {
    std::size_t end = first;
    for (std::size_t held = 0;
         end < count && (end == first || held + iconSizeOf(document, end) <= memory); ++end)
      held += iconSizeOf(document, end);
    std::vector<Icon> expanded;
    expanded.reserve(end - first);
    for (std::size_t place = first; place < end; ++place)
      expanded.push_back(expandedIcon(document, place, &icons));
    std::vector<std::size_t> part(end - first);
    std::iota(part.begin(), part.end(), first);
    std::stable_sort(part.begin(), part.end(), [&](std::size_t a, std::size_t b) {
      return compareContents(expanded[a - first], expanded[b - first]) < 0;
    });
    parts.push_back(std::move(part));
    expanded.clear();
    icons.release();
    first = end;
  }
  if (parts.size() <= 1) return parts.empty() ? std::vector<std::size_t>{} : std::move(parts[0]);

  // The merge holds the first icon not yet taken of each part.
  struct Head {
    std::size_t next = 0;
    Icon icon;
  };
  std::vector<Head> heads(parts.size());
  auto later = [&](std::size_t a, std::size_t b) {  // a heap's "less": the later of two heads
    const int c = compareContents(heads[a].icon, heads[b].icon);
    return c > 0 || (c == 0 && a > b);
  };
  std::vector<std::size_t> heap;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    heads[p].icon = expandedIcon(document, parts[p][0], std::pmr::get_default_resource());
    heap.push_back(p);
  }
  std::make_heap(heap.begin(), heap.end(), later);
  std::vector<std::size_t> order;
  order.reserve(count);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const std::size_t p = heap.back();
    Head& head = heads[p];
    order.push_back(parts[p][head.next++]);
    if (head.next == parts[p].size()) {
      heap.pop_back();
      continue;
    }
    const std::size_t place = parts[p][head.next];
    head.icon.resize(iconSizeOf(document, place));
    expandIconInto(document.packedData(static_cast<int>(place)), head.icon);
    std::push_heap(heap.begin(), heap.end(), later);
  }
  return order;
}

void deleteIcon(LibraryDocument& document, std::string_view name, std::ostream& out) {
  const int place = document.findIcon(name);
  if (place < 0) {
    out << "Icon " << printable(name) << " not found\n";
    return;
  }
  document.removeEntry(place);
  out << "Icon " << printable(name) << " deleted\n";
}

int compareNames(const IconEntry& a, const IconEntry& b) {
  return compareBytes(bytesOf(a.name), bytesOf(b.name));
}

int compareContents(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return compareBytes(a, b);
}

void sortIcons(LibraryDocument& document, bool byContent, int /*requestedCodeWidth*/,
               std::ostream& out) {
  out << "Sorting library\n";
  if (byContent) out << "Binary sort\n";

  if (byContent) {
    document.reorder(contentOrder(document));
    return;
  }
  std::vector<std::size_t> order(static_cast<std::size_t>(document.entryCount()));
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compareBytes(bytesOf(document.entryView(static_cast<int>(a)).name),
                        bytesOf(document.entryView(static_cast<int>(b)).name)) < 0;
  });
  document.reorder(order);
}

void lowercaseNames(LibraryDocument& document, bool wholeName, std::ostream& out) {
  out << "Lowercasing all icon names\n";
  for (int i = 0; i < document.entryCount(); ++i) {
    std::string name(document.entryView(i).name);
    for (std::size_t k = wholeName ? 0 : 1; k < name.size(); ++k)
      if (name[k] >= 'A' && name[k] <= 'Z') name[k] = static_cast<char>(name[k] - 'A' + 'a');
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".ico") == 0)
      name.resize(name.size() - 4);
    document.renameEntry(i, std::move(name));
  }
  document.markModified();
}

void setName(LibraryDocument& document, std::string_view name) { document.setLibraryName(name); }

}  // namespace tessaly
