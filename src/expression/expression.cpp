// expression.cpp - the expression evaluator: terms, operators, brackets and precedence
#include "expression/expression.h"

#include <algorithm>
#include <string_view>

#include "core/chars.h"
#include "expression/operators.h"
#include "expression/terms.h"

namespace trevanik {

namespace {

// Computes the value of an expression that occupies part of a source line, in one pass from left
// to right. Evaluator::Run puts terms on an operand stack, while PushOperator and CloseBracket
// decide when waiting operators are applied to it. The flag lastWasOperand_ ties them together: it
// tells a sign from an infix operator and must be kept up to date after each piece of text. A
// failure is recorded in the scope's ErrorState and ends the evaluation without a value; a bad
// term instead gives the value 0.
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// One evaluation: operator precedence over two fixed stacks.
class Evaluator {
 public:
  // The line and the scope are held by reference, so both must outlive the evaluation. An object
  // serves one Run, as the stacks and flags are not reset.
  Evaluator(const LineBuffer& line, std::size_t start, std::size_t end, const ExpressionScope& scope)
      : scope_(scope), errors_(scope.errors), line_(line), start_(start), position_(start), end_(end) {}

  std::optional<ExpressionValue> Run();

 private:
  // The error is about the whole expression.
  [[gnu::cold, gnu::noinline]] std::optional<ExpressionValue> Fail(ErrorLetter letter) {
    RecordError(errors_, letter, Whole());
    return std::nullopt;
  }
  LineSpan Whole() const { return {start_, end_}; }
  // V for the term from `termStart`, which is no number: the term as
  // written is what it is about.
  [[gnu::cold, gnu::noinline]] void RejectTerm(std::size_t termStart) {
    // A term may have been read past the end of the expression; the quoted text stops at that end.
    const LineSpan written{termStart, std::min(position_, end_)};
    RecordError(errors_, ErrorLetter::kValue, written, TextOf(written));
  }
  // The view points into the line buffer and holds only as long as that buffer is unchanged.
  std::string_view TextOf(LineSpan span) const {
    return {reinterpret_cast<const char*>(line_.chars.data()) + span.begin, std::size_t{span.end} - span.begin};
  }
  bool PushOperator(std::uint8_t code);
  // Applies operators back to the nearest open bracket and removes its mark.
  bool CloseBracket();
  // Applies the stacked operators down to the first one below `precedence`.
  bool ApplyDownTo(std::uint8_t precedence);

  const ExpressionScope& scope_;
  ErrorState& errors_;
  const LineBuffer& line_;
  const std::size_t start_;
  std::size_t position_;
  const std::size_t end_;
  OperandStack operands_;
  OperatorStack operators_;
  // True after a term or a closing bracket, false at the start and after an operator or an opening
  // bracket.
  bool lastWasOperand_ = false;
  bool refersToRegisterEquate_ = false;
  bool selectsBit_ = false;
};

std::optional<ExpressionValue> Evaluator::Run() {
  while (position_ != end_) {
    // The loop runs on "not equal" so that an overshoot gets in here and is reported; with "less
    // than" it would pass as a normal end.
    if (position_ > end_) return Fail(ErrorLetter::kSyntax);  // a term ran past the end
    const std::uint8_t c = line_.At(position_);
    const std::size_t termStart = position_;
    Term term;
    if (c == ' ') {  // blanks around an operator
      ++position_;
      continue;
    }
    if (IsDigit(c)) {
      term = ReadNumber(line_, position_, errors_);
    } else if (IsLetterCharacter(c)) {
      NameBuffer name;
      position_ = ReadName(line_, position_, name);
      // The bracket itself is not consumed: the next round finds it and pushes the bracket mark
      // above this operator.
      if (const std::optional<std::uint8_t> code = BracketOperatorOf(name, line_.At(position_))) {
        if (!PushOperator(*code)) return std::nullopt;  // HIGH( or LOW(
        continue;
      }
      term = SymbolTerm(name, scope_.symbols, errors_, {termStart, position_}, scope_.uses);
      // Once set it stays set, so one such symbol anywhere marks the whole result.
      refersToRegisterEquate_ = refersToRegisterEquate_ || term.registerEquate;
    } else if (c == '.' && IsDigit(line_.At(position_ + 1))) {
      // Tried before the word operators, which begin with a dot too. The value to the left of the
      // dot is already on the operand stack, which is why SelectBit is given that stack.
      selectsBit_ = true;
      term = SelectBit(line_, position_, operands_, errors_, start_);
      if (term.kind == Term::Kind::kFailure) return std::nullopt;  // S recorded
    } else if (c == '.') {
      const std::optional<std::uint8_t> code = ReadWordOperator(line_, position_);
      if (!code) return Fail(ErrorLetter::kSyntax);
      if (!PushOperator(*code)) return std::nullopt;
      continue;
    } else if (IsQuote(c)) {
      term = ReadCharConstant(line_, position_);
    } else if (c == '(') {
      ++position_;
      if (!operators_.Push(operator_code::kBracketMark)) return Fail(ErrorLetter::kStackOverflow);
      // A minus right after the bracket is thus a sign, as in `(-3)`.
      lastWasOperand_ = false;
      continue;
    } else if (c == ')') {
      ++position_;
      if (!CloseBracket()) return std::nullopt;
      // The bracket's value now counts as a left operand, so in `(1)-2` the minus is infix. For
      // `()` no value was pushed, and the count at the end finds it.
      lastWasOperand_ = true;
      continue;
    } else if (c == '$') {
      term.value = scope_.locationCounter;
      ++position_;
    } else {
      const std::optional<std::uint8_t> code = ReadCharOperator(line_, position_);
      if (!code) {
        // Points at the one character rather than at the whole expression.
        RecordError(errors_, ErrorLetter::kIllegalCharacter, {position_, position_ + 1});
        return std::nullopt;
      }
      if (!PushOperator(*code)) return std::nullopt;
      continue;
    }

    // An operand. A term error makes the whole expression 0.
    if (term.kind == Term::Kind::kTermError) [[unlikely]] {
      RejectTerm(termStart);
      // Still a success for the caller, with the error recorded; the rest of the text is not read.
      return ExpressionValue{0, false, selectsBit_};
    }
    if (!operands_.Push(term.value)) return Fail(ErrorLetter::kStackOverflow);
    lastWasOperand_ = true;
  }

  // End of the text: every pending operator is applied.
  while (!operators_.Empty()) {
    const std::uint8_t code = operators_.Pop();
    // A mark left over here belongs to a bracket that was never closed.
    if (code == operator_code::kBracketMark) return Fail(ErrorLetter::kBrackets);
    if (!ApplyOperator(operands_, code, lastWasOperand_, errors_)) return Fail(ErrorLetter::kSyntax);
  }
  // An empty expression ends here with a count of 0, and `2(3)` with a count of 2.
  if (operands_.count != 1) return Fail(ErrorLetter::kSyntax);  // no value, or more than one
  return ExpressionValue{operands_.Pop(), refersToRegisterEquate_, selectsBit_};
}

bool Evaluator::PushOperator(std::uint8_t code) {
  if (code == operator_code::kPrefixPlus || code == operator_code::kPrefixMinus) {
    // In `5-3` the minus follows an operand and becomes infix; in `-3` it keeps its prefix code.
    if (lastWasOperand_) code = static_cast<std::uint8_t>(code + operator_code::kPrefixToInfix);
  } else if (code >= operator_code::kFirstInfix && !lastWasOperand_) {
    RecordError(errors_, ErrorLetter::kSyntax, Whole());  // infix operator without a left operand
    return false;
  }
  // A prefix operator in prefix position leaves the waiting ones waiting.
  if (lastWasOperand_ && !ApplyDownTo(OperatorPrecedence(code))) return false;
  if (!operators_.Push(code)) {
    RecordError(errors_, ErrorLetter::kStackOverflow, Whole());
    return false;
  }
  lastWasOperand_ = false;
  return true;
}

bool Evaluator::ApplyDownTo(std::uint8_t precedence) {
  // Equal precedence is applied as well, which makes operators group from the left: `10-4-3` gives
  // 6 and then 3, not 9. There is no test for the bracket mark here, so the loop relies on the
  // mark's precedence being lower than the one passed in.
  while (!operators_.Empty() && OperatorPrecedence(operators_.Top()) >= precedence) {
    if (!ApplyOperator(operands_, operators_.Pop(), lastWasOperand_, errors_)) {
      RecordError(errors_, ErrorLetter::kSyntax, Whole());
      return false;
    }
  }
  return true;
}

bool Evaluator::CloseBracket() {
  for (;;) {
    // No mark was found, so this closing bracket has no opening one.
    if (operators_.Empty()) {
      RecordError(errors_, ErrorLetter::kBrackets, Whole());
      return false;
    }
    const std::uint8_t code = operators_.Pop();
    if (code == operator_code::kBracketMark) return true;
    if (!ApplyOperator(operands_, code, lastWasOperand_, errors_)) {
      RecordError(errors_, ErrorLetter::kSyntax, Whole());
      return false;
    }
  }
}

}  // namespace

bool EvaluateExpression(const LineBuffer& line, std::size_t start, std::size_t end, const ExpressionScope& scope,
                        ExpressionValue& result) {
  const std::optional<ExpressionValue> value = Evaluator(line, start, end, scope).Run();
  // `result` is left untouched on failure.
  if (!value) return false;
  result = *value;
  return true;
}

}  // namespace trevanik
