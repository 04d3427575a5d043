// symbol_definition.h - a name defined in pass 1 and checked in passes 2 and 3
#pragma once

#include <cstdint>

#include "core/error_letter.h"
#include "symbols/names.h"
#include "symbols/symbol_table.h"

namespace trevanik {

// What defines the name.
enum class DefinitionKind : std::uint8_t {
  kLabel,    // a label: the address of its statement
  kDbLabel,  // a label on a DB line: not reported missing after pass 1
  kEquate,   // EQU, BIT, DATA: a fixed value
  kSet,      // SET: a value that later SETs may change
};

// Pass 1 inserts the name (a second definition marks it multiple, unless a
// SET meets a SET); passes 2 and 3 compare: M on every line that defines a
// multiple name, P when a label or equate has a new value or register mark
// (which it takes) or is new (a block that pass 1 skipped: it is inserted);
// SET stores its value. The errors are about `where`, the name in the
// line, and name it.
void DefineSymbol(SymbolTable& symbols, ErrorState& errors, std::uint8_t pass, const NameBuffer& name,
                  DefinitionKind kind, std::uint16_t value, bool registerEquate = false, LineSpan where = {});

}  // namespace trevanik
