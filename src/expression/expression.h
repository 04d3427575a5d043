// expression.h - the expression evaluator: terms, operators, brackets and precedence
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error_letter.h"
#include "source/line_buffer.h"
#include "symbols/symbol_table.h"

namespace trevanik {

// What an expression reads besides its text, and where its errors go.
struct ExpressionScope {
  SymbolTable& symbols;          // names are looked up here and marked referenced
  std::uint16_t locationCounter;  // the value of '$'
  ErrorState& errors;
  SymbolUses* uses = nullptr;    // when given, every name found is noted here
};

// The value of an expression, whether it refers to a register equate, and
// whether it selects a bit (20H.1, P1.0: the expression is a bit address).
struct ExpressionValue {
  std::uint16_t value = 0;
  bool refersToRegisterEquate = false;
  bool selectsBit = false;
};

// Evaluates the text of `line` from `start` up to, not including, `end`,
// into `result`. Answers true to go on, false after recording B, I, O or S.
// U, V and Z are recorded on the way and a value is still delivered.
bool EvaluateExpression(const LineBuffer& line, std::size_t start, std::size_t end, const ExpressionScope& scope,
                        ExpressionValue& result);

}  // namespace trevanik
