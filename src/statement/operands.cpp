// operands.cpp - operand classification: up to three operands, their kinds and values
#include "statement/operands.h"

#include "core/chars.h"
#include "statement/keyword_tables.h"
#include "statement/statement_parser.h"
#include "symbols/symbol_table.h"

namespace trevanik {

namespace {

bool Reject(ErrorState& errors, LineSpan where = {}) {
  RecordError(errors, ErrorLetter::kSyntax, where);
  return false;
}

bool IsPrefix(std::uint8_t c) { return c == '#' || c == '@' || c == '/'; }
bool EndsOperandField(std::uint8_t c) { return c == kCarriageReturn || c == ';'; }

// An operator character, or the dot of an operator word or bit selector.
bool IsOperatorCharacter(std::uint8_t c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '\\': case '&': case '^':
    case '=': case '>': case '<': case '.':
      return true;
    default:
      return false;
  }
}

// OperandEnd, inline for the operand reader.
[[gnu::always_inline]] inline std::size_t TextEnd(const LineBuffer& line, const std::size_t start,
                                                  OperandEnding ending) {
  QuoteTracker quotes;
  for (std::size_t p = start;; ++p) {
    while (!IsFieldBreak(line.chars[p])) ++p;  // none of these ends the operand or opens a quote
    const std::uint8_t c = line.chars[p];
    if (c == kCarriageReturn) return p;
    if (!quotes.Inside()) {
      if (c == ',' || c == ';') return p;
      if (c == ' ' && ending == OperandEnding::kAtBlanks) {
        if (p == start) return p;  // no blank behind a prefix
        const std::uint8_t before = line.chars[p - 1];
        const std::size_t next = SkipBlanks(line, p);
        const std::uint8_t after = line.chars[next];
        const bool bridged = IsOperatorCharacter(before) || before == '(' ||
                             IsOperatorCharacter(after) || after == ')';
        if (!bridged) return p;
        p = next - 1;
        continue;
      }
    }
    quotes.See(c);
  }
}

// The run of name characters from `start`, folded, as a keyword key of up
// to `longest` characters (0 when it is longer); `runEnd` is where it ends.
std::uint64_t NameRunAt(const LineBuffer& line, std::size_t start, std::size_t longest, std::size_t& runEnd) {
  KeywordKeyBuilder word;
  std::size_t p = start;
  while (word.Length() <= longest && IsNameCharacter(line.chars[p])) word.Add(FoldUpper(line.chars[p++]));
  runEnd = p;
  return word.Length() == 0 || word.Length() > longest ? 0 : word.Key();
}

// The code of the reserved operand name the operand begins with, if any;
// `runEnd` is the position after the run of name characters.
const std::array<std::uint8_t, 1>* ReservedNameAt(const LineBuffer& line, std::size_t start, std::size_t& runEnd) {
  const std::uint64_t key = NameRunAt(line, start, kLongestOperandName, runEnd);
  if (key == 0 || IsQuote(line.chars[runEnd])) return nullptr;
  return kOperandNameIndex.Find(key);
}

// The kind of the text after '@' when it is an indexed address: A, '+' and
// DPTR or PC, blanks allowed around the '+'; kNone when it begins otherwise
// (no A directly followed by blanks or '+'), kOther when what follows the
// '+' is neither.
OperandKind IndexedKindAt(const LineBuffer& line, std::size_t start, std::size_t end) {
  static constexpr std::uint64_t kDptrKey = KeywordKey("DPTR", 4);
  static constexpr std::uint64_t kPcKey = KeywordKey("PC", 2);
  if (FoldUpper(line.chars[start]) != 'A' || IsNameCharacter(line.chars[start + 1])) return OperandKind::kNone;
  std::size_t p = SkipBlanks(line, start + 1);
  if (line.chars[p] != '+') return OperandKind::kNone;
  p = SkipBlanks(line, p + 1);
  std::size_t runEnd = p;
  const std::uint64_t key = NameRunAt(line, p, 4, runEnd);
  if (runEnd != end) return OperandKind::kOther;
  if (key == kDptrKey) return OperandKind::kAtADptr;
  if (key == kPcKey) return OperandKind::kAtAPc;
  return OperandKind::kOther;
}

// The kind of a register operand Rn written with `prefix`: Rn bare, @R0 and
// @R1 with '@'; with any other prefix, or @R2..@R7, no form has it.
OperandKind RegisterKind(std::uint8_t prefix, std::uint8_t n) {
  if (prefix == 0) return OperandKind::kRegister;
  return prefix == '@' && n <= 1 ? OperandKind::kIndirect : OperandKind::kOther;
}

// The kind of the reserved name of `code` written with `prefix`.
OperandKind ReservedKind(std::uint8_t prefix, std::uint8_t code, std::uint8_t& registerNumber) {
  if ((code & 0xF0) == operand_code::kRegister) {
    registerNumber = code & 0x07;
    return RegisterKind(prefix, registerNumber);
  }
  if (prefix == '@') return code == operand_code::kDptr ? OperandKind::kAtDptr : OperandKind::kOther;
  if (prefix != 0) return OperandKind::kOther;
  switch (code) {
    case operand_code::kAccumulator: return OperandKind::kA;
    case operand_code::kCarry: return OperandKind::kCarry;
    case operand_code::kPairAB: return OperandKind::kPairAB;
    default: return OperandKind::kDptr;
  }
}

// The kind of an evaluated expression written with `prefix`. One that
// refers to a register equate is that register where it stands for one
// (COUNT, COUNT+1, @PTR) and no number anywhere: #COUNT, HIGH(COUNT).
OperandKind ExpressionKind(std::uint8_t prefix, const ExpressionValue& result, std::uint8_t& registerNumber) {
  if (result.refersToRegisterEquate) {
    if (!StandsForRegister(result.value, true)) return OperandKind::kOther;
    registerNumber = static_cast<std::uint8_t>(result.value & 0x07);
    return RegisterKind(prefix, registerNumber);
  }
  switch (prefix) {
    case 0: return result.selectsBit ? OperandKind::kBitSelector : OperandKind::kExpression;
    case '#': return result.selectsBit ? OperandKind::kOther : OperandKind::kImmediate;  // a bit is no data
    case '/': return OperandKind::kNotBit;
    default: return OperandKind::kOther;  // '@' before a number
  }
}

// operand -> ['#' | '@' | '/'] text ; `next` is where the text ends.
bool ReadOperand(const LineBuffer& line, std::size_t p, const ExpressionScope& scope, Operand& operand,
                 std::size_t& next) {
  ErrorState& errors = scope.errors;
  const std::size_t written = p;
  const std::uint8_t prefix = IsPrefix(line.chars[p]) ? line.chars[p++] : 0;
  const std::size_t start = p;
  const std::size_t end = TextEnd(line, start, OperandEnding::kAtBlanks);
  next = end;
  operand.span = {written, end};
  if (end == start) return Reject(errors, {written, written + 1});  // nothing written, or a blank behind the prefix

  if (prefix == '@') {
    const OperandKind indexed = IndexedKindAt(line, start, end);
    if (indexed != OperandKind::kNone) {
      operand.kind = indexed;
      return true;
    }
  }
  std::size_t runEnd = start;
  if (const auto* reserved = ReservedNameAt(line, start, runEnd)) {
    const std::uint8_t after = line.chars[runEnd];
    if (after == '+' || after == '-') {  // R0+1, A-2: evaluated, and no form
      ExpressionValue value;
      if (!EvaluateExpression(line, runEnd, end, scope, value)) return Reject(errors);
      operand.kind = OperandKind::kOther;
      operand.value = value.value;
      return true;
    }
    if (runEnd != end) return Reject(errors, operand.span);
    operand.kind = ReservedKind(prefix, (*reserved)[0], operand.registerNumber);
    return true;
  }
  ExpressionValue value;
  if (!EvaluateExpression(line, start, end, scope, value)) return Reject(errors);
  operand.value = value.value;
  operand.kind = ExpressionKind(prefix, value, operand.registerNumber);
  return true;
}

}  // namespace

std::size_t OperandEnd(const LineBuffer& line, std::size_t start, OperandEnding ending) {
  return TextEnd(line, start, ending);
}

// operands -> [operand {',' operand}] ; at most three
bool ParseOperands(const LineBuffer& line, Statement& statement, const ExpressionScope& scope) {
  statement.ClearOperands();
  std::size_t p = SkipBlanks(line, statement.parsePosition);
  if (EndsOperandField(line.chars[p])) return true;
  for (std::size_t count = 0;; ++count) {
    if (count == kMostOperands) return Reject(scope.errors);  // a fourth operand
    std::size_t next = p;
    if (!ReadOperand(line, p, scope, statement.operands[count], next)) return false;
    p = SkipBlanks(line, next);
    if (EndsOperandField(line.chars[p])) return true;
    if (line.chars[p] != ',') return Reject(scope.errors);  // the next operand needs its comma
    p = SkipBlanks(line, p + 1);
  }
}

bool ParseOperandIn(const LineBuffer& line, std::size_t start, std::size_t end, const ExpressionScope& scope,
                    Operand& operand) {
  std::size_t next = start;
  if (!ReadOperand(line, start, scope, operand, next)) return false;
  if (SkipBlanks(line, next) != end) return Reject(scope.errors);  // two terms with blanks between
  return true;
}

}  // namespace trevanik
