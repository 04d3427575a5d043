// symbol_table.cpp - the symbol table: predefined 8051 names, labels and equates, kept across passes
#include "symbols/symbol_table.h"

#include <algorithm>
#include <cstring>

#include "symbols/predefined_symbols.h"

namespace trevanik {

// Only the significant characters are kept; the rest of `chars` stays zero,
// so that equal names compare equal as whole records.
SymbolName::SymbolName(const NameBuffer& name) : SymbolName(name.View()) {}

SymbolName::SymbolName(std::string_view name) {
  length = static_cast<std::uint8_t>(std::min(name.size(), kSignificantName));
  std::copy_n(name.begin(), length, chars.begin());
}

namespace {

// Eight characters from `at` as one number, the first the most significant.
std::uint64_t BigEndianWord(const char* at) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = word << 8 | static_cast<std::uint8_t>(at[i]);
  return word;
}

}  // namespace

// The characters after a name are zero and no name holds a zero, so
// comparing the zero-padded characters puts a prefix first.
std::strong_ordering SymbolName::operator<=>(const SymbolName& other) const {
  static_assert(kSignificantName == 15);
  const std::uint64_t high = BigEndianWord(chars.data());
  const std::uint64_t otherHigh = BigEndianWord(other.chars.data());
  if (high != otherHigh) return high <=> otherHigh;
  return BigEndianWord(chars.data() + 7) <=> BigEndianWord(other.chars.data() + 7);
}

namespace {

constexpr std::size_t kFirstIndexSize = 256;  // a power of two

// A hash of the whole 16-byte record (the unused characters are zero).
std::size_t HashOf(const SymbolName& name) {
  static_assert(sizeof(SymbolName) == 16);
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, &name, sizeof low);
  std::memcpy(&high, reinterpret_cast<const char*>(&name) + sizeof low, sizeof high);
  std::uint64_t h = (low * 0x9E3779B97F4A7C15ULL) ^ (high + 0x632BE59BD9B4E019ULL);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

}  // namespace

SymbolTable::SymbolTable() { Reset(); }

void SymbolTable::Reset() {
  entries_.clear();
  index_.assign(kFirstIndexSize, 0);
  for (const PredefinedSymbol& symbol : kPredefinedSymbols) {
    const SymbolName name(symbol.name);
    entries_.emplace_back(name, SymbolData{symbol.value, symbol_flag::kUnreferencedMark});
    index_[SlotOf(name)] = static_cast<std::uint32_t>(entries_.size());
  }
}

std::size_t SymbolTable::SlotOf(const SymbolName& name) const {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = HashOf(name) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = index_[slot];
    if (entry == 0 || entries_[entry - 1].first == name) return slot;
  }
}

void SymbolTable::GrowIndex() {
  index_.assign(index_.size() * 2, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    index_[SlotOf(entries_[i].first)] = static_cast<std::uint32_t>(i + 1);
  }
}

SymbolData* SymbolTable::Find(const NameBuffer& name) {
  const std::uint32_t entry = index_[SlotOf(SymbolName(name))];
  return entry == 0 ? nullptr : &entries_[entry - 1].second;
}

const SymbolData* SymbolTable::Find(std::string_view name) const {
  const std::uint32_t entry = index_[SlotOf(SymbolName(name))];
  return entry == 0 ? nullptr : &entries_[entry - 1].second;
}

SymbolData& SymbolTable::Insert(const NameBuffer& name, SymbolData data) {
  if ((entries_.size() + 1) * 2 > index_.size()) GrowIndex();  // at most half full
  const SymbolName key(name);
  entries_.emplace_back(key, data);
  index_[SlotOf(key)] = static_cast<std::uint32_t>(entries_.size());
  return entries_.back().second;
}

std::vector<const SymbolTable::Entry*> SymbolTable::InOrder() const {
  std::vector<const Entry*> ordered;
  ordered.reserve(entries_.size());
  for (const Entry& entry : entries_) ordered.push_back(&entry);
  std::sort(ordered.begin(), ordered.end(),
            [](const Entry* a, const Entry* b) { return a->first < b->first; });
  return ordered;
}

}  // namespace trevanik
