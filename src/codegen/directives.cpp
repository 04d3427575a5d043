// directives.cpp - ORG, END, DS, DB, DW and conditional assembly
#include "codegen/directives.h"

#include <cstddef>
#include <cstdint>

#include "codegen/emission.h"
#include "driver/program_flow.h"
#include "driver/run_context.h"
#include "statement/operands.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kPrefixBits = line_flag::kFirstIndirect | line_flag::kSecondImmediate |
                                     line_flag::kSecondIndirect | line_flag::kSlashOrQuote;

constexpr std::uint8_t kNoOperand = 0x00;   // PatternKey of an empty operand field
constexpr std::uint8_t kExpression = 0x60;  // PatternKey of one expression

std::uint8_t Key(const Statement& st) {
  return PatternKey(st.firstOperandCode, st.secondOperandCode);
}

bool IsItemEnd(std::uint8_t c) { return c == ',' || c == ';' || c == kCarriageReturn; }

// A fresh operand record and prefix bits, as before a line.
void ClearOperandRecord(Statement& st) {
  st.lineFlags &= static_cast<std::uint8_t>(~kPrefixBits);
  st.firstOperandCode = st.secondOperandCode = 0;
  st.firstOperandValue = st.secondOperandValue = 0;
}

// The value of one expression item from `start` up to the next ',' ';' or
// CR (left in `end`), or 0 with S when it is empty or cannot be parsed. A
// comma ending the item is cut for the operand step and written back.
std::uint16_t ReadExpressionItem(RunContext& ctx, std::size_t start, std::size_t& end) {
  Statement& st = ctx.statement;
  auto& text = ctx.source.line.chars;
  end = start;
  while (!IsItemEnd(text[end])) ++end;
  ClearOperandRecord(st);
  if (end == start) {  // empty item
    RecordError(ctx, 'S');
    return 0;
  }
  const bool cut = text[end] == ',';
  if (cut) text[end] = kCarriageReturn;
  st.parsePosition = start;
  const bool parsed = ParseOperands(ctx);
  if (cut) text[end] = ',';
  return parsed ? st.firstOperandValue : 0;
}

// Where a string item starting with the apostrophe at `start` closes, or
// the CR that ends the line first. Doubled apostrophes stand inside.
std::size_t FindClosingQuote(const LineBuffer& line, std::size_t start) {
  std::size_t p = start + 1;
  for (;;) {
    const std::uint8_t c = line.chars[p];
    if (c == kCarriageReturn) return p;
    if (c == '\'') {
      if (line.chars[p + 1] != '\'') return p;
      p += 2;
    } else {
      ++p;
    }
  }
}

// Emits the characters between the apostrophes, a doubled one as one 27H.
void EmitString(RunContext& ctx, std::size_t start, std::size_t close) {
  const auto& text = ctx.source.line.chars;
  for (std::size_t p = start + 1; p < close; ++p) {
    EmitByte(ctx, text[p]);
    if (text[p] == '\'') ++p;
  }
}

// items -> item {',' item} ; shared by DB (strings allowed, one byte per
// expression) and DW (expressions only, two bytes each)
void ReadItems(RunContext& ctx, bool words) {
  Statement& st = ctx.statement;
  const LineBuffer& line = ctx.source.line;
  std::size_t p = SkipBlanks(line, st.parsePosition);
  if (line.chars[p] == kCarriageReturn) return;  // no operand
  if (line.chars[p] == ',') {
    RecordError(ctx, 'S');
    return;
  }
  for (;;) {
    std::size_t end = p;
    bool stringItem = false;
    if (!words && line.chars[p] == '\'') {
      const std::size_t close = FindClosingQuote(line, p);
      if (line.chars[close] == kCarriageReturn) {  // unclosed
        RecordError(ctx, 'S');
        break;
      }
      end = SkipBlanks(line, close + 1);
      if (line.chars[end] != '.') {  // a quote directly before '.' is a term
        if (!IsItemEnd(line.chars[end])) {
          RecordError(ctx, 'S');
          break;
        }
        EmitString(ctx, p, close);
        stringItem = true;
      }
    }
    if (!stringItem) {
      const std::uint16_t value = ReadExpressionItem(ctx, p, end);
      if (!words) {
        EmitByte(ctx, CheckByte(ctx, value));
      } else if (st.Flag(line_flag::kSlashOrQuote)) {  // characters in text order
        EmitByte(ctx, static_cast<std::uint8_t>(value & 0xFF));
        EmitByte(ctx, static_cast<std::uint8_t>(value >> 8));
      } else {
        EmitWord(ctx, value);
      }
      st.lineFlags &= static_cast<std::uint8_t>(~line_flag::kSlashOrQuote);
    }
    if (line.chars[end] != ',') break;  // ';' or the end of the line
    p = SkipBlanks(line, end + 1);
  }
  ClearOperandRecord(st);
}

}  // namespace

// ORG expression
void HandleOrg(RunContext& ctx) {
  const Statement& st = ctx.statement;
  if (Key(st) != kExpression) {
    RecordError(ctx, 'S');
    return;
  }
  ctx.emission.locationCounter = st.firstOperandValue;
  ctx.emission.lineAddress = st.firstOperandValue;
  ctx.directives.recordBreak = true;
}

// END [expression]
void HandleEnd(RunContext& ctx) {
  const Statement& st = ctx.statement;
  const std::uint8_t key = Key(st);
  if (key != kNoOperand && key != kExpression) {
    RecordError(ctx, 'S');
    return;
  }
  ctx.directives.endAddress = st.firstOperandValue;
  ctx.emission.lineAddress = st.firstOperandValue;
  ctx.driver.endMark = kEndProcessed;
}

// DS expression - the counter moves, nothing is emitted
void HandleDs(RunContext& ctx) {
  const Statement& st = ctx.statement;
  if (Key(st) != kExpression) {
    RecordError(ctx, 'S');
    return;
  }
  ctx.emission.locationCounter =
      static_cast<std::uint16_t>(ctx.emission.locationCounter + st.firstOperandValue);
  ctx.directives.recordBreak = true;
}

// IF expression - skip while the value is 0
void HandleIf(RunContext& ctx) {
  Statement& st = ctx.statement;
  if (Key(st) != kExpression) {
    RecordError(ctx, 'S');
    return;
  }
  if (st.firstOperandValue == 0) {
    st.lineFlags |= line_flag::kIfSkip;
  } else {
    st.lineFlags &= static_cast<std::uint8_t>(~line_flag::kIfSkip);
  }
}

// ENDIF
void HandleEndif(RunContext& ctx) {
  Statement& st = ctx.statement;
  if (Key(st) != kNoOperand) {
    RecordError(ctx, 'S');
    return;
  }
  st.lineFlags &= static_cast<std::uint8_t>(~line_flag::kIfSkip);
}

// ELSE
void HandleElse(RunContext& ctx) {
  Statement& st = ctx.statement;
  if (Key(st) != kNoOperand) {
    RecordError(ctx, 'S');
    return;
  }
  st.lineFlags ^= line_flag::kIfSkip;
}

// DB item {',' item} - strings and bytes
void ReadDbItems(RunContext& ctx) { ReadItems(ctx, false); }

// DW item {',' item} - words, high byte first unless quoted
void ReadDwItems(RunContext& ctx) { ReadItems(ctx, true); }

}  // namespace trevanik
