// terms.h - the terms of an expression: numbers, character constants, symbols, bit selection
#pragma once

#include <cstddef>
#include <cstdint>

#include "expression/operators.h"
#include "os/os_services.h"

namespace trevanik {

struct LineBuffer;
struct RunContext;

// What a term reader yields. A term error makes the whole expression 0
// (with V); a failure ends the evaluation.
struct Term {
  enum class Kind : std::uint8_t { kValue, kTermError, kFailure };
  Kind kind = Kind::kValue;
  std::uint16_t value = 0;
};

// The character at `position`; CR beyond the end of the buffer.
std::uint8_t CharAt(const LineBuffer& line, std::size_t position);

// Characters whose folded form is 0..9, A..F, H, O or Q.
bool IsNumberCharacter(std::uint8_t c);

// Each reader starts at the term's first character and leaves `position`
// after the term.
// Digits with a radix letter B, O, Q, D or H (none: decimal). Records V and
// keeps the low 16 bits of a number above FFFFH.
Term ReadNumber(RunContext& ctx, std::size_t& position);
// 'x' or 'xy' (x low, y high); '' inside stands for one apostrophe.
Term ReadCharConstant(RunContext& ctx, std::size_t& position);
// A name looked up in the symbol table; U and 0 when it is not there.
// Marks the entry referenced. Never a term error.
Term ReadSymbolTerm(RunContext& ctx, std::size_t& position);
// .n after a byte address, which it takes from the operand stack. S and a
// failure for a bit number of 8 or more.
Term SelectBit(RunContext& ctx, std::size_t& position, OperandStack& operands);

}  // namespace trevanik
