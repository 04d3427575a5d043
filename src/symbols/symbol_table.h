// symbol_table.h - the symbol table: predefined 8051 names, labels and equates, kept across passes
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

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

// A register equate (NAME EQU R3) holds 8000H plus the register number.
inline constexpr std::uint16_t kRegisterEquateBase = 0x8000;

constexpr std::uint16_t RegisterEquateValue(std::uint8_t registerNumber) {
  return static_cast<std::uint16_t>(kRegisterEquateBase + registerNumber);
}

// Whether `value` stands for a working register: 8000H..8007H.
constexpr bool IsRegisterEquateValue(std::uint16_t value) {
  return (value >> 8) == (kRegisterEquateBase >> 8) && (value & 0xFF) < 8;
}

struct SymbolData {
  std::uint16_t value = 0;
  std::uint8_t flags = 0;
};

// The table. Look-ups go through a hash index; the alphabetical order that
// the symbol reference table prints is produced on demand by InOrder, so
// that adding a name never moves the others. Entries are only added, never
// removed, and a found entry stays where it is while others are added.
class SymbolTable {
 public:
  using Entry = std::pair<SymbolName, SymbolData>;

  SymbolTable();

  // Leaves only the 64 predefined names, each with the flag byte F0H.
  void Reset();
  // The entry of the name, or nullptr.
  SymbolData* Find(const NameBuffer& name);
  const SymbolData* Find(std::string_view name) const;
  // Inserts a name that Find did not find.
  SymbolData& Insert(const NameBuffer& name, SymbolData data);

  std::size_t size() const { return entries_.size(); }
  // Every entry in table (alphabetical) order.
  std::vector<const Entry*> InOrder() const;

 private:
  // The index slot that holds the name, or the empty slot where it belongs.
  std::size_t SlotOf(const SymbolName& name) const;
  void GrowIndex();

  std::deque<Entry> entries_;         // in the order of insertion
  std::vector<std::uint32_t> index_;  // open addressing: entry number + 1; 0 is empty
};

}  // namespace trevanik
