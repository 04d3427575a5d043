// operands.h - operand classification, register equates and pattern dispatch
#pragma once

#include <cstdint>

namespace trevanik {

struct RunContext;

// Classifies up to two operands from ParsePosition into the operand record
// and the prefix bits of LineFlags. Answers true for "go on", false for
// "error recorded" (S, or the evaluator's own letter).
bool ParseOperands(RunContext& ctx);

// Turns expression operands holding 8000H..8007H back into R0..R7 for the
// keys where a register may stand.
void ConvertRegisterEquates(RunContext& ctx, std::uint8_t key);

// Defines the label, runs the encoder of the class and key (ORG goes to its
// handler instead) and advances the location counter once.
void DispatchStatement(RunContext& ctx);

}  // namespace trevanik
