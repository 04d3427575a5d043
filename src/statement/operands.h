// operands.h - operand classification: up to three operands, their kinds and values
#pragma once

#include <cstddef>

#include "expression/expression.h"
#include "source/line_buffer.h"
#include "statement/statement.h"

namespace trevanik {

// Classifies the operands from ParsePosition up to the end of the field (CR
// or ';') into the operand record: at most three, separated by commas, each
// with at most one prefix '#', '@' or '/', every one that is not a reserved
// register name evaluated. Answers true to go on, false with S recorded (or
// the evaluator's own letter).
bool ParseOperands(const LineBuffer& line, Statement& statement, const ExpressionScope& scope);

// Classifies the one operand written from `start` up to `end` (an item of
// DB or DW); false with S when more than one operand stands there, or with
// the letter of a faulty one.
bool ParseOperandIn(const LineBuffer& line, std::size_t start, std::size_t end, const ExpressionScope& scope,
                    Operand& operand);

}  // namespace trevanik
