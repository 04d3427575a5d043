// symbol_table.h - the symbol table: predefined 8051 names, labels and equates, kept across passes
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "symbols/names.h"

namespace trevanik {

// Flag byte of an entry.
namespace symbol_flag {
inline constexpr std::uint8_t kSetMark = 0x01;          // defined by SET
inline constexpr std::uint8_t kMultipleMark = 0x02;     // defined twice in pass 1
inline constexpr std::uint8_t kUnreferencedMark = 0xF0; // whole byte: predefined, unused
}  // namespace symbol_flag

// A name as the table orders it: byte by byte as unsigned codes, a name
// that is a prefix of another sorting first.
struct SymbolName {
  std::uint8_t length = 0;
  std::array<char, kSignificantName> chars{};

  explicit SymbolName(const NameBuffer& name);
  explicit SymbolName(std::string_view name);
  std::string_view View() const { return {chars.data(), length}; }
  std::strong_ordering operator<=>(const SymbolName& other) const;
  bool operator==(const SymbolName& other) const = default;
};

struct SymbolData {
  std::uint16_t value = 0;
  std::uint8_t flags = 0;
};

// The table, sorted at all times. Entries are only added, never removed.
class SymbolTable {
 public:
  SymbolTable();

  // Leaves only the 64 predefined names, each with the flag byte F0H.
  void Reset();
  // The entry of the name, or nullptr.
  SymbolData* Find(const NameBuffer& name);
  const SymbolData* Find(std::string_view name) const;
  // Inserts a name that Find did not find.
  SymbolData& Insert(const NameBuffer& name, SymbolData data);

  std::size_t size() const { return entries_.size(); }
  // Entries in table (alphabetical) order.
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::map<SymbolName, SymbolData> entries_;
};

}  // namespace trevanik
