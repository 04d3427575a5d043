// symbol_table.h - the symbol table: predefined 8051 names, labels and equates, kept across passes
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error_letter.h"
#include "symbols/names.h"

namespace trevanik {

// Flag byte of an entry.
namespace symbol_flag {
inline constexpr std::uint8_t kSetMark = 0x01;          // defined by SET
inline constexpr std::uint8_t kMultipleMark = 0x02;     // defined twice in pass 1
inline constexpr std::uint8_t kUnreferencedMark = 0xF0; // whole byte: predefined, unused
}  // namespace symbol_flag

// A register equate (NAME EQU R3) holds 8000H plus the register number.
inline constexpr std::uint16_t kRegisterEquateBase = 0x8000;

constexpr std::uint16_t RegisterEquateValue(std::uint8_t registerNumber) {
  return static_cast<std::uint16_t>(kRegisterEquateBase + registerNumber);
}

// Whether an expression's value stands for a working register: it is one of
// 8000H..8007H and the expression refers to a symbol defined from a register
// (NAME EQU R3, or an EQU of such a name). A number is always a number.
constexpr bool StandsForRegister(std::uint16_t value, bool refersToRegisterEquate) {
  return refersToRegisterEquate && (value >> 8) == (kRegisterEquateBase >> 8) && (value & 0xFF) < 8;
}

struct SymbolData {
  std::uint16_t value = 0;
  std::uint8_t flags = 0;
  bool registerEquate = false;  // defined from a register: its value is 8000H + n
  bool predefined = false;      // a name of the chip that the program has not defined
  bool chip = false;            // predefined at the start: always defined
  bool definedInPass = true;    // defined by the pass in hand (between passes: by the last)
  bool withdrawn = false;       // the last pass did not define it: a reference finds nothing

  bool operator==(const SymbolData&) const = default;
};

// An entry of the table that a line refers to, and where the name stands.
struct SymbolUse {
  const SymbolData* symbol;
  LineSpan written;
};
using SymbolUses = std::vector<SymbolUse>;

// The table. Look-ups go through a hash index; the alphabetical order that
// the symbol reference table prints (byte by byte, a name that is a prefix
// of another first) is produced on demand by InOrder, so that adding a name
// never moves the others. Entries are only added, never removed, and a
// found entry stays where it is while others are added.
class SymbolTable {
 public:
  struct Entry {
    std::string name;
    SymbolData data;
  };

  // The chip whose names are predefined.
  enum class Chip : std::uint8_t {
    kNone,  // $NOMOD51: the program defines its names itself
    k8051,  // the default
    k8052,  // $MOD52: the 8051's names and timer 2's
  };

  SymbolTable();

  // Leaves only the predefined names of `chip`, each with the flag byte F0H.
  void Reset(Chip chip = Chip::k8051);
  // The names are hashed with a seed of the run, so that no set of names
  // can be chosen to collide; nothing else depends on it.
  void SetHashSeed(std::uint64_t seed);
  // A new pass: a name of the program that the pass before did not define
  // (it stood in a block skipped then) is withdrawn until a pass defines
  // it again; no name is defined by the new pass yet.
  void StartPass();
  // The entry of the name, or nullptr.
  SymbolData* Find(std::string_view name);
  SymbolData* Find(const NameBuffer& name) { return Find(name.View()); }
  const SymbolData* Find(std::string_view name) const;
  // Inserts a name that Find did not find.
  SymbolData& Insert(const NameBuffer& name, SymbolData data);

  std::size_t size() const { return entries_.size(); }
  // Every entry in table (alphabetical) order.
  std::vector<const Entry*> InOrder() const;
  // The data of every entry, in an order that stays the same while no
  // name is added: two states of one table compare equal when every value
  // and flag is the same.
  std::vector<SymbolData> State() const;

 private:
  // The index slot that holds the name, or the empty slot where it belongs.
  std::size_t SlotOf(std::string_view name, std::uint64_t hash) const;
  std::uint64_t HashOf(std::string_view name) const;
  void BuildIndex(std::size_t size);

  // The entries in the order of insertion, in blocks that never move.
  class Entries {
   public:
    std::size_t size() const { return count_; }
    Entry& operator[](std::size_t i) { return blocks_[i >> kBlockBits][i & kBlockMask]; }
    const Entry& operator[](std::size_t i) const { return blocks_[i >> kBlockBits][i & kBlockMask]; }
    Entry& push_back(Entry entry) {
      if ((count_ >> kBlockBits) == blocks_.size()) blocks_.push_back(std::make_unique<Entry[]>(kBlockMask + 1));
      Entry& slot = (*this)[count_++];
      slot = std::move(entry);
      return slot;
    }
    void clear() {
      blocks_.clear();
      count_ = 0;
    }

   private:
    static constexpr std::size_t kBlockBits = 9;  // 512 entries a block
    static constexpr std::size_t kBlockMask = (std::size_t{1} << kBlockBits) - 1;
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::size_t count_ = 0;
  };

  Entries entries_;
  std::uint64_t seed_ = 0;
  std::uint64_t secret_;  // the multiplier the seed gives
  std::vector<std::uint64_t> index_;  // open addressing: entry number + 1 and a part of the hash; 0 is empty
};

}  // namespace trevanik
