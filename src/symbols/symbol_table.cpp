// symbol_table.cpp - the symbol table: predefined 8051 names, labels and equates, kept across passes
#include "symbols/symbol_table.h"

#include <algorithm>

#include "symbols/predefined_symbols.h"

namespace trevanik {

namespace {

constexpr std::size_t kFirstIndexSize = 256;  // a power of two

// FNV-1a over the name's characters.
std::size_t HashOf(std::string_view name) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (const char c : name) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001B3ULL;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

SymbolTable::SymbolTable() { Reset(); }

void SymbolTable::Reset(Chip chip) {
  entries_.clear();
  index_.assign(kFirstIndexSize, 0);
  const auto predefine = [this](const PredefinedSymbol& symbol) {
    entries_.push_back({std::string(symbol.name), SymbolData{symbol.value, symbol_flag::kUnreferencedMark, false, true}});
    index_[SlotOf(symbol.name, HashOf(symbol.name))] = static_cast<std::uint32_t>(entries_.size());
  };
  if (chip == Chip::kNone) return;
  for (const PredefinedSymbol& symbol : kPredefinedSymbols) predefine(symbol);
  if (chip == Chip::k8052) {
    for (const PredefinedSymbol& symbol : k8052Symbols) predefine(symbol);
  }
}

std::size_t SymbolTable::SlotOf(std::string_view name, std::size_t hash) const {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = index_[slot];
    if (entry == 0 || entries_[entry - 1].name == name) return slot;
  }
}

void SymbolTable::GrowIndex() {
  index_.assign(index_.size() * 2, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].name;
    index_[SlotOf(name, HashOf(name))] = static_cast<std::uint32_t>(i + 1);
  }
}

SymbolData* SymbolTable::Find(std::string_view name) {
  const std::uint32_t entry = index_[SlotOf(name, HashOf(name))];
  return entry == 0 ? nullptr : &entries_[entry - 1].data;
}

const SymbolData* SymbolTable::Find(std::string_view name) const {
  const std::uint32_t entry = index_[SlotOf(name, HashOf(name))];
  return entry == 0 ? nullptr : &entries_[entry - 1].data;
}

SymbolData& SymbolTable::Insert(const NameBuffer& name, SymbolData data) {
  if ((entries_.size() + 1) * 2 > index_.size()) GrowIndex();  // at most half full
  entries_.push_back({std::string(name.View()), data});
  index_[SlotOf(name.View(), HashOf(name.View()))] = static_cast<std::uint32_t>(entries_.size());
  return entries_.back().data;
}

std::vector<const SymbolTable::Entry*> SymbolTable::InOrder() const {
  std::vector<const Entry*> ordered;
  ordered.reserve(entries_.size());
  for (const Entry& entry : entries_) ordered.push_back(&entry);
  // std::string compares its characters as unsigned bytes, a prefix first.
  std::sort(ordered.begin(), ordered.end(), [](const Entry* a, const Entry* b) { return a->name < b->name; });
  return ordered;
}

std::vector<SymbolData> SymbolTable::State() const {
  std::vector<SymbolData> state;
  state.reserve(entries_.size());
  for (const Entry& entry : entries_) state.push_back(entry.data);
  return state;
}

}  // namespace trevanik
