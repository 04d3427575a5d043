// keyword_search.h - the length-grouped keyword tables, SearchKeywordTable and the index over a table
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

inline constexpr std::size_t kLongestIndexedKeyword = 7;

// The key of a name of up to 7 characters: the characters, the first in
// the lowest byte, and the length in the top byte. Equal keys, equal names.
constexpr std::uint64_t KeywordKey(const char* chars, std::size_t length) {
  std::uint64_t key = static_cast<std::uint64_t>(length) << 56;
  for (std::size_t i = 0; i < length; ++i) key |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(chars[i])) << (8 * i);
  return key;
}

// The key of a name built as its characters are read; a name longer than
// 7 characters has no key a keyword has.
class KeywordKeyBuilder {
 public:
  constexpr void Add(std::uint8_t c) {
    if (length_ < kLongestIndexedKeyword) chars_ |= static_cast<std::uint64_t>(c) << (8 * length_);
    ++length_;
  }
  constexpr std::size_t Length() const { return length_; }
  constexpr std::uint64_t Key() const {
    return length_ > kLongestIndexedKeyword ? 0 : chars_ | static_cast<std::uint64_t>(length_) << 56;
  }

 private:
  std::uint64_t chars_ = 0;
  std::size_t length_ = 0;
};

// A perfect hash over a keyword table of distinct names of up to 7
// characters: a multiplier found when the program is built gives every
// name a slot of its own, so a look-up is one multiplication, one slot and
// one comparison of keys. It answers what SearchKeywordTable answers.
template <std::size_t K, std::size_t N>
class KeywordIndex {
 public:
  explicit constexpr KeywordIndex(const std::array<KeywordEntry<K>, N>& table) : table_(&table) {
    for (std::size_t i = 0; i < N; ++i) {
      if (table[i].name.size() > kLongestIndexedKeyword) throw "a keyword too long for the index";
      keys_[i] = KeywordKey(table[i].name.data(), table[i].name.size());
      for (std::size_t j = 0; j < i; ++j) {
        if (keys_[j] == keys_[i]) throw "a keyword twice in its table";
      }
    }
    for (std::uint64_t attempt = 0; attempt < kMostAttempts; ++attempt) {
      multiplier_ = (0x9E3779B97F4A7C15ULL + attempt * 0xD1B54A32D192ED03ULL) | 1;
      if (Place()) return;
    }
    throw "no multiplier places every keyword";
  }

  // The number of the entry of `key` in the table, or N when none is.
  std::size_t NumberOf(std::uint64_t key) const {
    const std::uint8_t slot = slots_[SlotOf(key)];
    return slot != 0 && keys_[slot - 1] == key ? std::size_t{slot} - 1 : N;
  }
  const std::array<std::uint8_t, K>* Find(std::uint64_t key) const {
    const std::size_t number = NumberOf(key);
    return number < N ? &(*table_)[number].data : nullptr;
  }
  const std::array<std::uint8_t, K>* Find(const NameBuffer& name) const {
    if (name.length > kLongestIndexedKeyword) return nullptr;
    return Find(KeywordKey(name.chars.data(), name.length));
  }

 private:
  static constexpr std::size_t kSlotBits = [] {
    std::size_t bits = 1;
    while ((std::size_t{1} << bits) < 8 * N) ++bits;  // at most an eighth full
    return bits;
  }();
  static constexpr std::size_t kMostAttempts = 10000;
  static_assert(N < 255, "slots hold the entry number + 1 in a byte");

  constexpr std::size_t SlotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * multiplier_) >> (64 - kSlotBits));
  }
  // Fills the slots with the current multiplier; false on a collision.
  constexpr bool Place() {
    slots_ = {};
    for (std::size_t i = 0; i < N; ++i) {
      std::uint8_t& slot = slots_[SlotOf(keys_[i])];
      if (slot != 0) return false;
      slot = static_cast<std::uint8_t>(i + 1);
    }
    return true;
  }

  const std::array<KeywordEntry<K>, N>* table_;
  std::array<std::uint64_t, N> keys_{};
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots_{};  // entry number + 1; 0 is empty
  std::uint64_t multiplier_ = 0;
};

}  // namespace trevanik
