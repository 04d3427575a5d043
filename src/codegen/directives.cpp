// directives.cpp - ORG, END, DS, DB, DW and conditional assembly
#include "codegen/directives.h"

#include <cstddef>
#include <cstdint>

#include "core/chars.h"
#include "statement/control_line.h"
#include "statement/keyword_tables.h"
#include "statement/operands.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

bool IsItemEnd(std::uint8_t c) { return c == ',' || c == ';' || c == kCarriageReturn; }


// The value of one expression item from `start` up to the next ',' ';' or
// CR outside quotes (left in `end`), or 0 with S when it is empty, cannot
// be parsed, or is no number at all: a register or register equate, an '@',
// '#' or '/' form, C, AB or DPTR.
std::uint16_t ReadExpressionItem(const LineBuffer& line, const ExpressionScope& scope, std::size_t start,
                                 std::size_t& end) {
  end = OperandEnd(line, start, OperandEnding::kAtComma);
  if (end == start) {  // empty item
    RecordError(scope.errors, ErrorLetter::kSyntax);
    return 0;
  }
  Operand item;
  if (!ParseOperandIn(line, start, end, scope, item)) return 0;
  if (!item.IsValue()) {
    RecordError(scope.errors, ErrorLetter::kSyntax);
    return 0;
  }
  return item.value;
}

// Where a quoted text starting with the quote at `start` closes, or the CR
// that ends the line first. The same quote doubled stands inside.
std::size_t FindClosingQuote(const LineBuffer& line, std::size_t start) {
  QuoteTracker quotes;
  quotes.See(line.chars[start]);
  for (std::size_t p = start + 1;; ++p) {
    const std::uint8_t c = line.chars[p];
    if (c == kCarriageReturn) return p;
    quotes.See(c);
    if (!quotes.Inside() && line.chars[p + 1] != c) return p;  // not a quote doubled
  }
}

// Emits the characters between the quotes, a doubled quote as one.
void EmitString(const LineBuffer& line, Emission& emission, std::size_t start, std::size_t close) {
  const std::uint8_t quote = line.chars[start];
  for (std::size_t p = start + 1; p < close; ++p) {
    EmitByte(emission, line.chars[p]);
    if (line.chars[p] == quote) ++p;
  }
}

// items -> item {',' item} ; shared by DB (one byte per expression, quoted
// texts byte by byte) and DW (two bytes each, high byte first; a quoted text
// alone keeps its text order, low byte first)
void ReadItems(const LineBuffer& line, const Statement& statement, Emission& emission,
               const ExpressionScope& scope, bool words) {
  ErrorState& errors = scope.errors;
  std::size_t p = SkipBlanks(line, statement.parsePosition);
  if (line.chars[p] == kCarriageReturn) return;  // no operand
  if (line.chars[p] == ',') {
    RecordError(errors, ErrorLetter::kSyntax);
    return;
  }
  for (;;) {
    std::size_t end = p;
    bool quotedText = false;  // a quoted text followed by the end of the item
    if (IsQuote(line.chars[p])) {
      const std::size_t close = FindClosingQuote(line, p);
      if (line.chars[close] == kCarriageReturn && !words) {  // unclosed
        RecordError(errors, ErrorLetter::kSyntax);
        break;
      }
      if (line.chars[close] != kCarriageReturn) {
        end = SkipBlanks(line, close + 1);
        quotedText = IsItemEnd(line.chars[end]);
      }
      if (quotedText && !words) EmitString(line, emission, p, close);
    }
    if (words || !quotedText) {
      const std::uint16_t value = ReadExpressionItem(line, scope, p, end);
      if (!words) {
        EmitByte(emission, CheckByte(value, errors, {p, end}));
      } else if (quotedText) {  // the characters in text order
        EmitByte(emission, static_cast<std::uint8_t>(value & 0xFF));
        EmitByte(emission, static_cast<std::uint8_t>(value >> 8));
      } else {
        EmitWord(emission, value);
      }
    }
    if (line.chars[end] != ',') break;  // ';' or the end of the line
    p = SkipBlanks(line, end + 1);
  }
}

}  // namespace

bool SkipsLine(const LineBuffer& line, DirectiveState& directives) {
  if (IsControlLine(line)) return true;
  Statement words;
  words.StartLine();
  ErrorState unheard;  // a skipped line is not assembled: nothing on it is wrong
  if (!ReadLabelField(line, words, unheard) || !ReadMnemonicField(line, words, unheard)) return true;
  const bool inner = directives.openBlocks != directives.skipFrom;  // a block inside the skipped branch
  switch (words.instructionClass) {
    case instruction_class::kIf:
      ++directives.openBlocks;
      return true;
    case instruction_class::kElse:
      return inner;
    case instruction_class::kEndif:
      if (!inner) return false;
      --directives.openBlocks;
      return true;
    case instruction_class::kEnd:
      return false;  // the source ends here, skipped or not
    default:
      return true;
  }
}

// ORG expression
void HandleOrg(Encoding& encoding) {
  const std::uint16_t origin = encoding.statement.operands[0].value;
  encoding.emission.SetOrigin(origin);
  encoding.emission.lineAddress = origin;
  encoding.directives.recordBreak = true;
}

// END [expression] - the operand, 0 when there is none, goes to the end
// record; S when a conditional block is still open (the source ends here all
// the same)
void HandleEnd(Encoding& encoding) {
  if (encoding.directives.openBlocks != 0) RecordError(encoding.errors, ErrorLetter::kSyntax);
  const std::uint16_t start = encoding.statement.operands[0].value;
  encoding.directives.endAddress = start;
  encoding.emission.lineAddress = start;
  encoding.directives.endProcessed = true;
}

// DS expression - the counter moves, nothing is emitted; V when the space
// runs beyond the top of memory (the counter stops there)
void HandleDs(Encoding& encoding) {
  Emission& emission = encoding.emission;
  const std::size_t size = encoding.statement.operands[0].value;
  const std::size_t room = emission.RoomToTop();
  if (size > room) {
    RecordValueError(encoding.errors, ErrorLetter::kValue, encoding.statement.operands[0].span,
                     static_cast<std::uint16_t>(size));
  }
  emission.Advance(size < room ? size : room);
  encoding.directives.recordBreak = true;
}

// IF expression - opens a block, skipped while the value is 0 (an IF in a
// skipped branch is counted by SkipsLine)
void HandleIf(Encoding& encoding) {
  DirectiveState& d = encoding.directives;
  ++d.openBlocks;
  if (encoding.statement.operands[0].value == 0) d.skipFrom = d.openBlocks;
}

// ELSE - the other branch of the innermost open block; S without one
void HandleElse(Encoding& encoding) {
  DirectiveState& d = encoding.directives;
  if (d.openBlocks == 0) return RecordError(encoding.errors, ErrorLetter::kSyntax);
  d.skipFrom = d.Skipping() ? 0 : d.openBlocks;
}

// ENDIF - closes the innermost open block; S without one
void HandleEndif(Encoding& encoding) {
  DirectiveState& d = encoding.directives;
  if (d.openBlocks == 0) return RecordError(encoding.errors, ErrorLetter::kSyntax);
  if (d.skipFrom == d.openBlocks) d.skipFrom = 0;
  --d.openBlocks;
}

// DB item {',' item} - strings and bytes
void ReadDbItems(const LineBuffer& line, const Statement& statement, Emission& emission,
                 const ExpressionScope& scope) {
  ReadItems(line, statement, emission, scope, false);
}

// DW item {',' item} - words, high byte first unless quoted
void ReadDwItems(const LineBuffer& line, const Statement& statement, Emission& emission,
                 const ExpressionScope& scope) {
  ReadItems(line, statement, emission, scope, true);
}

}  // namespace trevanik
