// operands.h - operand classification: up to two operands, their codes, values and prefix marks
#pragma once

#include "expression/expression.h"
#include "source/line_buffer.h"
#include "statement/statement.h"

namespace trevanik {

// Classifies up to two operands from ParsePosition into the operand record
// and the prefix marks of LineFlags, evaluating every operand that is not a
// reserved register name. Answers true to go on, false with S recorded (or
// the evaluator's own letter). May run again on the same statement (the
// CJNE target, each DB and DW item): every run starts with its own marks.
bool ParseOperands(const LineBuffer& line, Statement& statement, const ExpressionScope& scope);

}  // namespace trevanik
