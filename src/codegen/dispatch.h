// dispatch.h - completing a classified statement: its class pattern row, its label, its encoder
#pragma once

#include <cstdint>

#include "codegen/directives.h"
#include "codegen/emission.h"
#include "expression/expression.h"
#include "statement/statement.h"

namespace trevanik {

// After the operand step: ORG goes to its handler; every other statement
// has its label defined (the location counter, or the operand of EQU, BIT,
// DATA and SET, which the line then shows as its address; errors S, W, M
// and P), runs the encoder of the row of its mnemonic that takes its
// operands (S when none does: an operand form the instruction does not
// have), and advances the location counter once by the bytes it produced.
void DispatchStatement(Statement& statement, Emission& emission, DirectiveState& directives,
                       const ExpressionScope& scope, std::uint8_t pass);

}  // namespace trevanik
