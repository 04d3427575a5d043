// operands.cpp - operand classification: up to two operands, their codes, values and prefix marks
#include "statement/operands.h"

#include "core/chars.h"
#include "statement/keyword_tables.h"
#include "statement/statement_parser.h"

namespace trevanik {

namespace {

bool Reject(ErrorState& errors) {
  RecordError(errors, ErrorLetter::kSyntax);
  return false;
}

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

// The operand text from P: ends at CR, or at ',' or ';' outside quotes, or
// at blanks outside quotes unless they stand around an operator: behind an
// operator or '(', or before an operator or ')'.
std::size_t ScanOperand(const LineBuffer& line, const std::size_t start) {
  QuoteTracker quotes;
  for (std::size_t p = start;; ++p) {
    while (!IsFieldBreak(line.chars[p])) ++p;  // none of these ends the operand or opens a quote
    const std::uint8_t c = line.chars[p];
    if (c == kCarriageReturn) return p;
    if (!quotes.Inside()) {
      if (c == ',' || c == ';') return p;
      if (c == ' ') {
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

// The code of the reserved operand name the operand begins with, if any;
// `runEnd` is the position after the run of name characters.
const std::array<std::uint8_t, 1>* ReservedNameAt(const LineBuffer& line, std::size_t start, std::size_t& runEnd) {
  KeywordKeyBuilder word;
  std::size_t p = start;
  while (word.Length() <= kLongestOperandName && IsNameCharacter(line.chars[p])) word.Add(FoldUpper(line.chars[p++]));
  runEnd = p;
  if (word.Length() == 0 || IsQuote(line.chars[p])) return nullptr;
  return kOperandNameIndex.Find(word.Key());
}

}  // namespace

// operands -> [['@'] operand [',' ['#' | '@' | '/'] operand]]
bool ParseOperands(const LineBuffer& line, Statement& statement, const ExpressionScope& scope) {
  ErrorState& errors = scope.errors;
  statement.lineFlags &= static_cast<std::uint8_t>(~line_flag::kPrefixMarks);
  std::size_t p = statement.parsePosition;
  int count = 0;
  for (;;) {
    p = SkipBlanks(line, p);
    if (line.chars[p] == '@') {
      statement.lineFlags |= line_flag::kFirstIndirect;
      ++p;
    }
    const std::uint8_t c = line.chars[p];
    if (c == ',') {
      if (count != 1) return Reject(errors);
      p = SkipBlanks(line, p + 1);
      switch (line.chars[p]) {
        case '#': statement.lineFlags |= line_flag::kSecondImmediate; ++p; break;
        case '@': statement.lineFlags |= line_flag::kSecondIndirect; ++p; break;
        case '/': statement.lineFlags |= line_flag::kSlash; ++p; break;
        default: break;
      }
    } else if (c == ';' || c == kCarriageReturn) {
      return true;
    } else if (count == 1) {
      return Reject(errors);  // a second operand needs its comma
    }

    const std::size_t start = p;
    const std::size_t end = ScanOperand(line, p);
    if (++count == 3) return Reject(errors);

    std::uint8_t code = operand_code::kExpression;  // also one that begins with a bracket
    std::uint16_t& slot = count == 1 ? statement.firstOperandValue : statement.secondOperandValue;
    bool& fromRegister = count == 1 ? statement.firstFromRegisterEquate : statement.secondFromRegisterEquate;
    std::size_t runEnd = 0;
    if (const auto* reserved = ReservedNameAt(line, start, runEnd)) {
      code = (*reserved)[0];
      const std::uint8_t after = line.chars[runEnd];
      if (after == '+' || after == '-') {
        code = static_cast<std::uint8_t>(operand_code::kCompound | RegisterNumber(code));
        const auto value = EvaluateExpression(line, runEnd, end, scope);
        if (!value) return Reject(errors);
        slot = value->value;
      } else if (runEnd != end) {
        return Reject(errors);
      }
    } else {
      const auto value = EvaluateExpression(line, start, end, scope);
      if (!value) return Reject(errors);
      slot = value->value;
      fromRegister = value->refersToRegisterEquate;
    }

    (count == 1 ? statement.firstOperandCode : statement.secondOperandCode) = code;
    p = end;
  }
}

}  // namespace trevanik
