// keyword_search.h - the length-grouped keyword tables and SearchKeywordTable
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "symbols/names.h"

namespace trevanik {

// One entry of a keyword table: an upper-case name and K data bytes.
template <std::size_t K>
struct KeywordEntry {
  std::string_view name;
  std::array<std::uint8_t, K> data;
};

// Searches the group of the name's own length for an exact match and answers
// the entry's data bytes, or nullptr. The table's entries stand grouped by
// length, shortest first; names of a length with no group are never found.
template <std::size_t K>
const std::array<std::uint8_t, K>* SearchKeywordTable(std::span<const KeywordEntry<K>> table,
                                                      const NameBuffer& name) {
  const std::string_view wanted = name.View();
  for (const KeywordEntry<K>& entry : table) {
    if (entry.name.size() > wanted.size()) break;  // past the group
    if (entry.name.size() == wanted.size() && entry.name[0] == wanted[0] && entry.name == wanted) {
      return &entry.data;
    }
  }
  return nullptr;
}

}  // namespace trevanik
