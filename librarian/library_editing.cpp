#include "librarian/library_editing.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <ostream>
#include <vector>

#include "librarian/terminal_text.h"
#include "library/icon_decompressor.h"

namespace tessaly {

namespace {

int compareBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    if (const int c = std::memcmp(a.data(), b.data(), common); c != 0) return c;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Puts the entries into the order given by `order` (a permutation of their places).
void reorder(std::vector<IconEntry>& entries, const std::vector<std::size_t>& order) {
  std::vector<IconEntry> sorted;
  sorted.reserve(entries.size());
  for (std::size_t place : order) sorted.push_back(std::move(entries[place]));
  entries = std::move(sorted);
}

}  // namespace

void deleteIcon(LibraryDocument& document, std::string_view name, std::ostream& out) {
  const int place = document.findIcon(name);
  if (place < 0) {
    out << "Icon " << printable(name) << " not found\n";
    return;
  }
  std::vector<IconEntry>& entries = document.editEntries();
  entries.erase(entries.begin() + place);
  out << "Icon " << printable(name) << " deleted\n";
}

int compareNames(const IconEntry& a, const IconEntry& b) {
  return compareBytes(bytesOf(a.name), bytesOf(b.name));
}

int compareContents(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return compareBytes(a, b);
}

void sortIcons(LibraryDocument& document, bool byContent, int requestedCodeWidth,
               std::ostream& out) {
  out << "Sorting library\n";
  if (byContent) out << "Binary sort\n";

  std::vector<IconEntry>& entries = document.editEntries();
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});

  if (!byContent) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return compareNames(entries[a], entries[b]) < 0;
    });
    reorder(entries, order);
    return;
  }

  // Each icon is expanded once, not once per comparison. Icons that agree over the length of the
  // shorter one are ordered shorter first: treating them as equal would not be a consistent order
  // (two icons can each agree with a third but not with each other), and a sort given an
  // inconsistent order may leave the directory in any state.
  std::vector<std::vector<std::uint8_t>> expanded;
  expanded.reserve(entries.size());
  for (const IconEntry& entry : entries)
    expanded.push_back(expandIcon(entry.packedData,
                                  static_cast<std::size_t>(std::max<int>(entry.iconSize, 0)),
                                  requestedCodeWidth)
                           .bytes);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compareContents(expanded[a], expanded[b]) < 0;
  });
  reorder(entries, order);
}

void lowercaseNames(LibraryDocument& document, bool wholeName, std::ostream& out) {
  out << "Lowercasing all icon names\n";
  for (IconEntry& entry : document.editEntries()) {
    std::string& name = entry.name;
    for (std::size_t i = wholeName ? 0 : 1; i < name.size(); ++i)
      if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".ico") == 0)
      name.resize(name.size() - 4);
  }
}

void setName(LibraryDocument& document, std::string_view name) { document.setLibraryName(name); }

}  // namespace tessaly
