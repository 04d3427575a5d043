// symbol_table.cpp - the symbol table: predefined 8051 names, labels and equates, kept across passes
#include "symbols/symbol_table.h"

#include <algorithm>
#include <cstring>

#include "symbols/predefined_symbols.h"

namespace trevanik {

namespace {

constexpr std::size_t kFirstIndexSize = 256;  // a power of two

// The halves of a 128-bit product, folded: the mixing step of the name
// hash. Its result depends on every bit of both factors.
__extension__ typedef unsigned __int128 Product;
constexpr std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t kLengthKey = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kWordKey = 0xA0761D6478BD642FULL;
constexpr std::uint64_t kTailKey = 0xE7037ED1A0B428DBULL;

// The multiplier of a run: odd, and spread over all 64 bits for every seed
// (splitmix64).
constexpr std::uint64_t SecretOf(std::uint64_t seed) {
  std::uint64_t z = seed + kLengthKey;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return (z ^ (z >> 31)) | 1;
}

// An index slot: the entry number + 1 in the low half (0: empty), the
// high half of the name's hash above it, compared before the name.
constexpr std::uint64_t SlotValue(std::size_t entry, std::uint64_t hash) {
  return (hash & 0xFFFFFFFF00000000ULL) | (entry + 1);
}
constexpr std::size_t EntryOf(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xFFFFFFFFU) - 1; }

}  // namespace

SymbolTable::SymbolTable() : secret_(SecretOf(0)) { Reset(); }

// A hash of the name, eight characters at a time, keyed by the seed: every
// step multiplies by a secret of the run, so that which names share a slot
// cannot be known without it.
std::uint64_t SymbolTable::HashOf(std::string_view name) const {
  std::uint64_t h = seed_ ^ (kLengthKey * (name.size() + 1));
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, sizeof word);
    h = Fold(h ^ word ^ kWordKey, secret_);
  }
  std::uint64_t tail = 0;
  for (std::size_t shift = 0; at < name.size(); ++at, shift += 8) {
    tail |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(name[at])) << shift;
  }
  return Fold(h ^ tail ^ kTailKey, secret_);
}

void SymbolTable::SetHashSeed(std::uint64_t seed) {
  seed_ = seed;
  secret_ = SecretOf(seed);
  BuildIndex(index_.size());
}

void SymbolTable::Reset(Chip chip) {
  entries_.clear();
  index_.assign(kFirstIndexSize, 0);
  const auto predefine = [this](const PredefinedSymbol& symbol) {
    entries_.push_back(
        {std::string(symbol.name), SymbolData{symbol.value, symbol_flag::kUnreferencedMark, false, true, true}});
    const std::uint64_t hash = HashOf(symbol.name);
    index_[SlotOf(symbol.name, hash)] = SlotValue(entries_.size() - 1, hash);
  };
  if (chip == Chip::kNone) return;
  for (const PredefinedSymbol& symbol : kPredefinedSymbols) predefine(symbol);
  if (chip == Chip::k8052) {
    for (const PredefinedSymbol& symbol : k8052Symbols) predefine(symbol);
  }
}

void SymbolTable::StartPass() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    SymbolData& data = entries_[i].data;
    if (!data.chip) data.withdrawn = !data.definedInPass;
    data.definedInPass = false;
  }
}

std::size_t SymbolTable::SlotOf(std::string_view name, std::uint64_t hash) const {
  const std::size_t mask = index_.size() - 1;
  const std::uint64_t tag = SlotValue(0, hash) & 0xFFFFFFFF00000000ULL;
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t value = index_[slot];
    if (value == 0) return slot;
    if ((value & 0xFFFFFFFF00000000ULL) == tag && entries_[EntryOf(value)].name == name) return slot;
  }
}

void SymbolTable::BuildIndex(std::size_t size) {
  index_.assign(size, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].name;
    const std::uint64_t hash = HashOf(name);
    index_[SlotOf(name, hash)] = SlotValue(i, hash);
  }
}

SymbolData* SymbolTable::Find(std::string_view name) {
  const std::uint64_t slot = index_[SlotOf(name, HashOf(name))];
  return slot == 0 ? nullptr : &entries_[EntryOf(slot)].data;
}

const SymbolData* SymbolTable::Find(std::string_view name) const {
  const std::uint64_t slot = index_[SlotOf(name, HashOf(name))];
  return slot == 0 ? nullptr : &entries_[EntryOf(slot)].data;
}

SymbolData& SymbolTable::Insert(const NameBuffer& name, SymbolData data) {
  if ((entries_.size() + 1) * 2 > index_.size()) BuildIndex(index_.size() * 2);  // at most half full
  Entry& entry = entries_.push_back({std::string(name.View()), data});
  const std::uint64_t hash = HashOf(name.View());
  index_[SlotOf(name.View(), hash)] = SlotValue(entries_.size() - 1, hash);
  return entry.data;
}

std::vector<const SymbolTable::Entry*> SymbolTable::InOrder() const {
  // std::string compares its characters as unsigned bytes, a prefix first;
  // the first sixteen as two numbers compare so too (a name holds no NUL),
  // and only names that share them are compared in full.
  struct Keyed {
    std::uint64_t first;
    std::uint64_t second;
    const Entry* entry;
  };
  const auto keyOf = [](const std::string& name, std::size_t from) {
    std::uint64_t key = 0;
    for (std::size_t at = from; at < from + 8; ++at) {
      key = key << 8 | (at < name.size() ? static_cast<std::uint8_t>(name[at]) : 0);
    }
    return key;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].name;
    keyed.push_back({keyOf(name, 0), keyOf(name, 8), &entries_[i]});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    return a.entry->name < b.entry->name;
  });
  std::vector<const Entry*> ordered;
  ordered.reserve(keyed.size());
  for (const Keyed& k : keyed) ordered.push_back(k.entry);
  return ordered;
}

std::vector<SymbolData> SymbolTable::State() const {
  std::vector<SymbolData> state;
  state.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) state.push_back(entries_[i].data);
  return state;
}

}  // namespace trevanik
