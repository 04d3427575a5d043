// expression.cpp - the expression evaluator: terms, operators, brackets and precedence
#include "expression/expression.h"

#include "codegen/emission.h"
#include "driver/fold_upper.h"
#include "driver/run_context.h"
#include "expression/operators.h"
#include "expression/terms.h"

namespace trevanik {

namespace {

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }

// One evaluation: operator precedence over two fixed stacks.
class Evaluator {
 public:
  explicit Evaluator(RunContext& ctx)
      : ctx_(ctx),
        line_(ctx.source.line),
        position_(ctx.statement.operandStart),
        end_(ctx.statement.operandEnd) {}

  std::optional<std::uint16_t> Run();

 private:
  std::optional<std::uint16_t> Fail(char letter) {
    RecordError(ctx_, letter);
    return std::nullopt;
  }
  bool PushOperator(std::uint8_t code);
  bool CloseBracket();
  // Applies the stacked operators down to the first one below `precedence`.
  bool ApplyDownTo(std::uint8_t precedence);

  RunContext& ctx_;
  const LineBuffer& line_;
  std::size_t position_;
  const std::size_t end_;
  OperandStack operands_;
  OperatorStack operators_;
  bool lastWasOperand_ = false;
};

std::optional<std::uint16_t> Evaluator::Run() {
  while (position_ != end_) {
    if (position_ > end_) return Fail('S');  // a term ran past the end
    const std::uint8_t c = CharAt(line_, position_);
    Term term;
    if (IsDigit(c)) {
      term = ReadNumber(ctx_, position_);
    } else if (IsLetter(FoldUpper(c))) {
      term = ReadSymbolTerm(ctx_, position_);
    } else if (c == '.' && IsDigit(CharAt(line_, position_ + 1))) {
      term = SelectBit(ctx_, position_, operands_);
      if (term.kind == Term::Kind::kFailure) return std::nullopt;  // S recorded
    } else if (c == '.') {
      const std::optional<std::uint8_t> code = ReadWordOperator(ctx_, position_);
      if (!code) return Fail('S');
      if (!PushOperator(*code)) return std::nullopt;
      continue;
    } else if (c == '\'') {
      term = ReadCharConstant(ctx_, position_);
    } else if (c == '(') {
      ++position_;
      if (!operators_.Push(operator_code::kBracketMark)) return Fail('O');
      lastWasOperand_ = false;
      continue;
    } else if (c == ')') {
      ++position_;
      if (!CloseBracket()) return std::nullopt;
      lastWasOperand_ = true;
      continue;
    } else if (c == '$') {
      term.value = ctx_.emission.locationCounter;
      ++position_;
    } else {
      const std::optional<std::uint8_t> code = ReadCharOperator(line_, position_);
      if (!code) return Fail('I');
      if (!PushOperator(*code)) return std::nullopt;
      continue;
    }

    // An operand. A term error makes the whole expression 0.
    if (term.kind == Term::Kind::kTermError) {
      RecordError(ctx_, 'V');
      return 0;
    }
    if (!operands_.Push(term.value)) return Fail('O');
    lastWasOperand_ = true;
  }

  // End of the text: every pending operator is applied.
  while (!operators_.Empty()) {
    const std::uint8_t code = operators_.Pop();
    if (code == operator_code::kBracketMark) return Fail('B');
    if (!ApplyOperator(ctx_, operands_, code, lastWasOperand_)) return Fail('S');
  }
  if (operands_.count != 1) return Fail('S');  // no value, or more than one
  return operands_.Pop();
}

bool Evaluator::PushOperator(std::uint8_t code) {
  if (code == operator_code::kPrefixPlus || code == operator_code::kPrefixMinus) {
    if (lastWasOperand_) code = static_cast<std::uint8_t>(code + operator_code::kPrefixToInfix);
  } else if (code >= operator_code::kFirstInfix && !lastWasOperand_) {
    RecordError(ctx_, 'S');  // infix operator without a left operand
    return false;
  }
  // A prefix operator in prefix position leaves the waiting ones waiting.
  if (lastWasOperand_ && !ApplyDownTo(OperatorPrecedence(code))) return false;
  if (!operators_.Push(code)) {
    RecordError(ctx_, 'O');
    return false;
  }
  lastWasOperand_ = false;
  return true;
}

bool Evaluator::ApplyDownTo(std::uint8_t precedence) {
  while (!operators_.Empty() && OperatorPrecedence(operators_.Top()) >= precedence) {
    if (!ApplyOperator(ctx_, operands_, operators_.Pop(), lastWasOperand_)) {
      RecordError(ctx_, 'S');
      return false;
    }
  }
  return true;
}

bool Evaluator::CloseBracket() {
  for (;;) {
    if (operators_.Empty()) {
      RecordError(ctx_, 'B');
      return false;
    }
    const std::uint8_t code = operators_.Pop();
    if (code == operator_code::kBracketMark) return true;
    if (!ApplyOperator(ctx_, operands_, code, lastWasOperand_)) {
      RecordError(ctx_, 'S');
      return false;
    }
  }
}

}  // namespace

std::optional<std::uint16_t> EvaluateExpression(RunContext& ctx) {
  return Evaluator(ctx).Run();
}

}  // namespace trevanik
