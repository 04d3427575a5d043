// symbol_table.cpp - the symbol table: predefined 8051 names, labels and equates, kept across passes
#include "symbols/symbol_table.h"

#include <algorithm>

#include "symbols/predefined_symbols.h"

namespace trevanik {

// Only the significant characters are kept; the rest of `chars` stays zero,
// so that equal names compare equal as whole records.
SymbolName::SymbolName(const NameBuffer& name) : SymbolName(name.View()) {}

SymbolName::SymbolName(std::string_view name) {
  length = static_cast<std::uint8_t>(std::min(name.size(), kSignificantName));
  std::copy_n(name.begin(), length, chars.begin());
}

std::strong_ordering SymbolName::operator<=>(const SymbolName& other) const {
  const std::size_t common = std::min(length, other.length);
  for (std::size_t i = 0; i < common; ++i) {
    const auto mine = static_cast<std::uint8_t>(chars[i]);
    const auto theirs = static_cast<std::uint8_t>(other.chars[i]);
    if (mine != theirs) return mine <=> theirs;
  }
  return length <=> other.length;  // a prefix sorts first
}

SymbolTable::SymbolTable() { Reset(); }

void SymbolTable::Reset() {
  entries_.clear();
  for (const PredefinedSymbol& symbol : kPredefinedSymbols) {
    entries_.emplace_hint(entries_.end(), SymbolName(symbol.name),
                          SymbolData{symbol.value, symbol_flag::kUnreferencedMark});
  }
}

SymbolData* SymbolTable::Find(const NameBuffer& name) {
  const auto found = entries_.find(SymbolName(name));
  return found == entries_.end() ? nullptr : &found->second;
}

const SymbolData* SymbolTable::Find(std::string_view name) const {
  const auto found = entries_.find(SymbolName(name));
  return found == entries_.end() ? nullptr : &found->second;
}

SymbolData& SymbolTable::Insert(const NameBuffer& name, SymbolData data) {
  return entries_.emplace(SymbolName(name), data).first->second;
}

}  // namespace trevanik
