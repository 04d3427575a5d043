// terms.h - the terms of an expression: numbers, character constants, symbols, bit selection
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error_letter.h"
#include "expression/operators.h"
#include "source/line_buffer.h"
#include "symbols/symbol_table.h"

namespace trevanik {

// What a term reader yields. A term error makes the whole expression 0
// (with V); a failure ends the evaluation.
struct Term {
  enum class Kind : std::uint8_t { kValue, kTermError, kFailure };
  Kind kind = Kind::kValue;
  std::uint16_t value = 0;
  bool registerEquate = false;  // a symbol defined from a register
};

// Each reader starts at the term's first character and leaves `position`
// after the term.
// Digits with a radix letter B, O, Q, D or H (none: decimal). Records V and
// keeps the low 16 bits of a number above FFFFH.
Term ReadNumber(const LineBuffer& line, std::size_t& position, ErrorState& errors);
// 'x' or 'xy' (x low, y high), or the same in double quotes; the quote
// doubled inside stands for one.
Term ReadCharConstant(const LineBuffer& line, std::size_t& position);
// A name, read already at `written`, looked up in the symbol table; U and 0
// when it is not there. Marks the entry referenced, and notes the use in
// `uses` when given. Never a term error.
Term SymbolTerm(const NameBuffer& name, SymbolTable& symbols, ErrorState& errors, LineSpan written = {},
                SymbolUses* uses = nullptr);
// .n after a byte address, which it takes from the operand stack (its
// expression began at `expressionStart`). S and a failure for a bit number
// of 8 or more.
Term SelectBit(const LineBuffer& line, std::size_t& position, OperandStack& operands, ErrorState& errors,
               std::size_t expressionStart = 0);

}  // namespace trevanik
