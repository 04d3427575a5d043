// operands.h - operand classification: up to three operands, their kinds and values
#pragma once

#include <cstddef>
#include <cstdint>

#include "expression/expression.h"
#include "source/line_buffer.h"
#include "statement/statement.h"

namespace trevanik {

// What ends the text of an operand besides CR, and ',' or ';' outside quotes.
enum class OperandEnding : std::uint8_t {
  kAtBlanks,  // an operand: blanks outside quotes too, unless they stand around an operator
  kAtComma,   // an item of DB or DW: nothing else
};

// Where the operand or item that begins at `start` ends. Blanks that stand
// around an operator (behind an operator or '(', or before an operator or
// ')') do not end an operand.
std::size_t OperandEnd(const LineBuffer& line, std::size_t start, OperandEnding ending);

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
