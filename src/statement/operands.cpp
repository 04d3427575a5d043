// operands.cpp - operand classification, register equates and pattern dispatch
#include "statement/operands.h"

#include "codegen/directives.h"
#include "codegen/emission.h"
#include "driver/fold_upper.h"
#include "driver/run_context.h"
#include "expression/expression.h"
#include "statement/class_pattern_table.h"
#include "statement/keyword_tables.h"
#include "statement/statement_parser.h"
#include "symbols/symbol_definition.h"

namespace trevanik {

namespace {

constexpr std::uint8_t kPrefixBits = line_flag::kFirstIndirect | line_flag::kSecondImmediate |
                                     line_flag::kSecondIndirect | line_flag::kSlashOrQuote;

bool Reject(RunContext& ctx) {
  RecordError(ctx, 'S');
  return false;
}

// The operand text from P: ends at CR, or at a blank, ',' or ';' outside
// apostrophes.
std::size_t ScanOperand(RunContext& ctx, std::size_t p) {
  const LineBuffer& line = ctx.source.line;
  bool insideQuotes = false;
  for (;; ++p) {
    const std::uint8_t c = line.chars[p];
    if (c == '\'') {
      ctx.statement.lineFlags |= line_flag::kSlashOrQuote;
      insideQuotes = !insideQuotes;
    } else if (c == kCarriageReturn) {
      return p;
    } else if ((c == ' ' || c == ',' || c == ';') && !insideQuotes) {
      return p;
    }
  }
}

// The reserved operand name the operand begins with, if any; `runEnd` is the
// position after it.
const std::array<std::uint8_t, 1>* ReservedNameAt(RunContext& ctx, std::size_t start,
                                                 std::size_t& runEnd) {
  const LineBuffer& line = ctx.source.line;
  NameBuffer& name = ctx.statement.nameBuffer;
  name.length = 0;
  std::size_t p = start;
  while (name.length <= kLongestOperandName && IsNameCharacter(line.chars[p])) {
    if (name.length < kLongestOperandName) {
      name.chars[name.length] = static_cast<char>(FoldUpper(line.chars[p]));
    }
    ++name.length;
    ++p;
  }
  runEnd = p;
  if (name.length == 0 || name.length > kLongestOperandName || line.chars[p] == '\'') return nullptr;
  return SearchKeywordTable<1>(kOperandNameTable, name);
}

}  // namespace

// operands -> [['@'] operand [',' ['#' | '@' | '/'] operand]]
bool ParseOperands(RunContext& ctx) {
  Statement& st = ctx.statement;
  const LineBuffer& line = ctx.source.line;
  st.lineFlags &= static_cast<std::uint8_t>(~kPrefixBits);
  std::size_t p = st.parsePosition;
  int count = 0;
  for (;;) {
    p = SkipBlanks(line, p);
    if (line.chars[p] == '@') {
      st.lineFlags |= line_flag::kFirstIndirect;
      ++p;
    }
    const std::uint8_t c = line.chars[p];
    if (c == ',') {
      if (count != 1) return Reject(ctx);
      p = SkipBlanks(line, p + 1);
      switch (line.chars[p]) {
        case '#': st.lineFlags |= line_flag::kSecondImmediate; ++p; break;
        case '@': st.lineFlags |= line_flag::kSecondIndirect; ++p; break;
        case '/': st.lineFlags |= line_flag::kSlashOrQuote; ++p; break;
        default: break;
      }
    } else if (c == ';' || c == kCarriageReturn) {
      return true;
    } else if (count == 1) {
      return Reject(ctx);  // a second operand needs its comma
    }

    st.operandStart = p;
    st.operandEnd = ScanOperand(ctx, p);
    if (++count == 3) return Reject(ctx);

    const bool bracketed = line.chars[st.operandStart] == '(' && st.operandEnd > st.operandStart &&
                           line.chars[st.operandEnd - 1] == ')';
    if (bracketed) {
      ++st.operandStart;
      --st.operandEnd;
    }

    std::uint8_t code = operand_code::kExpression;
    std::uint16_t* slot = count == 1 ? &st.firstOperandValue : &st.secondOperandValue;
    std::size_t runEnd = 0;
    if (const auto* reserved = ReservedNameAt(ctx, st.operandStart, runEnd)) {
      code = (*reserved)[0];
      const std::uint8_t after = line.chars[runEnd];
      if (after == '+' || after == '-') {
        code = static_cast<std::uint8_t>(operand_code::kCompound | (code & 0x0F));
        st.operandStart = runEnd;
        const auto value = EvaluateExpression(ctx);
        if (!value) return Reject(ctx);
        *slot = *value;
      } else if (runEnd != st.operandEnd) {
        return Reject(ctx);
      }
    } else {
      const auto value = EvaluateExpression(ctx);
      if (!value) return Reject(ctx);
      *slot = *value;
    }

    if (bracketed) {
      const BracketPair* pair = nullptr;
      for (const BracketPair& candidate : kBracketMap) {
        if (candidate.code == code) pair = &candidate;
      }
      if (pair == nullptr) return Reject(ctx);
      code = pair->replacement;
      ++st.operandEnd;
    }
    (count == 1 ? st.firstOperandCode : st.secondOperandCode) = code;
    p = st.operandEnd;
  }
}

void ConvertRegisterEquates(RunContext& ctx, std::uint8_t key) {
  Statement& st = ctx.statement;
  const auto convert = [](std::uint8_t& code, std::uint16_t value) {
    if ((value >> 8) == 0x80 && (value & 0xFF) < 8) {
      code = static_cast<std::uint8_t>(operand_code::kRegister | (value & 0xFF));
    }
  };
  switch (key) {
    case 0x16: convert(st.secondOperandCode, st.secondOperandValue); break;
    case 0x60:
    case 0x61: convert(st.firstOperandCode, st.firstOperandValue); break;
    case 0x66:
      convert(st.firstOperandCode, st.firstOperandValue);
      convert(st.secondOperandCode, st.secondOperandValue);
      break;
    default: break;
  }
}

void DispatchStatement(RunContext& ctx) {
  Statement& st = ctx.statement;
  ConvertRegisterEquates(ctx, PatternKey(st.firstOperandCode, st.secondOperandCode));
  if (st.instructionClass == instruction_class::kOrg) {
    HandleOrg(ctx);
    return;
  }
  DefineLabel(ctx);
  const std::uint8_t key = PatternKey(st.firstOperandCode, st.secondOperandCode);
  for (std::size_t row = kClassListHeads[st.instructionClass];; ++row) {
    const PatternEntry& entry = kClassPatternTable[row];
    if (entry.key == key && entry.encoder != nullptr) {
      entry.encoder(ctx);
      break;
    }
    if (entry.key == kEndNoEncoder) break;
    if (IsEndMarker(entry.key)) {
      RecordError(ctx, 'S');
      break;
    }
  }
  AdvanceLocation(ctx);
}

}  // namespace trevanik
