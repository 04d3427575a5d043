// dispatch.h - completing a classified statement: register equates, its label, its encoder
#pragma once

#include <cstdint>

#include "codegen/directives.h"
#include "codegen/emission.h"
#include "core/error_letter.h"
#include "expression/expression.h"
#include "source/line_buffer.h"
#include "statement/statement.h"
#include "symbols/names.h"
#include "symbols/symbol_table.h"

namespace trevanik {

// After the operand step: expression operands that hold a register
// equate's value become R0..R7 where a register may stand; ORG goes to its
// handler; every other statement has its label defined (the location
// counter, or the operand of EQU, BIT, DATA and SET, which the line then
// shows as its address; errors S, W, M and P), runs the encoder of its
// class and key (S when the class has none for the key), and advances the
// location counter once by the bytes it produced (none while conditional
// assembly is off).
void DispatchStatement(LineBuffer& line, Statement& statement, Emission& emission, DirectiveState& directives,
                       const ExpressionScope& scope, std::uint8_t pass);

}  // namespace trevanik
