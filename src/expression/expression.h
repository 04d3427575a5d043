// expression.h - the expression evaluator: terms, operators, brackets and precedence
#pragma once

#include <cstdint>
#include <optional>

namespace trevanik {

struct RunContext;

// Evaluates the text of the LineBuffer from OperandStart up to OperandEnd.
// Answers the 16-bit value, or nothing after recording B, I, O or S.
// U, V and Z are recorded on the way and a value is still delivered.
std::optional<std::uint16_t> EvaluateExpression(RunContext& ctx);

}  // namespace trevanik
