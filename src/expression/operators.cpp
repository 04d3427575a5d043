// operators.cpp - the operators of the expression language: codes, tables, routines, stacks
#include "expression/operators.h"

#include "core/chars.h"

namespace trevanik {

namespace {

using Word = std::uint16_t;

constexpr Word Truth(bool condition) { return condition ? 0xFFFF : 0x0000; }
constexpr std::int16_t Signed(Word value) { return static_cast<std::int16_t>(value); }

// Prefix routines take their operand as `x`; infix ones take L and R.
Word Identity(ErrorState&, Word, Word x) { return x; }
Word Negate(ErrorState&, Word, Word x) { return static_cast<Word>(0 - x); }
Word Invert(ErrorState&, Word, Word x) { return static_cast<Word>(~x); }
Word HighByte(ErrorState&, Word, Word x) { return static_cast<Word>(x >> 8); }
Word LowByte(ErrorState&, Word, Word x) { return static_cast<Word>(x & 0xFF); }

Word Multiply(ErrorState&, Word l, Word r) {
  return static_cast<Word>(static_cast<std::uint32_t>(l) * r);
}

// R factors of L; 1 for R = 0, 0 for a negative R.
Word Power(ErrorState& errors, Word l, Word r) {
  if (r == 0) return 1;
  if (Signed(r) < 0) return 0;
  Word result = l;
  for (Word factor = 1; factor < r; ++factor) result = Multiply(errors, result, l);
  return result;
}

// L unsigned, R signed, rounded toward zero. A quotient beyond the signed
// range (8000H and up by 1 or by -1) keeps its low 16 bits.
std::int32_t Quotient(Word l, Word r) { return static_cast<std::int32_t>(l) / Signed(r); }

Word Divide(ErrorState& errors, Word l, Word r) {
  if (r == 0) {
    RecordError(errors, ErrorLetter::kDivisionByZero);
    return 0;
  }
  return static_cast<Word>(Quotient(l, r));
}

// L - quotient * R: never negative.
Word Modulo(ErrorState& errors, Word l, Word r) {
  if (r == 0) {
    RecordError(errors, ErrorLetter::kDivisionByZero);
    return 0;
  }
  return static_cast<Word>(l - Quotient(l, r) * Signed(r));
}

// The count is not reduced: 16 or more shifts every bit out.
Word ShiftRight(ErrorState&, Word l, Word r) { return r >= 16 ? 0 : static_cast<Word>(l >> r); }
Word ShiftLeft(ErrorState&, Word l, Word r) { return r >= 16 ? 0 : static_cast<Word>(l << r); }

Word Add(ErrorState&, Word l, Word r) { return static_cast<Word>(l + r); }
Word Subtract(ErrorState&, Word l, Word r) { return static_cast<Word>(l - r); }
Word And(ErrorState&, Word l, Word r) { return static_cast<Word>(l & r); }
Word Or(ErrorState&, Word l, Word r) { return static_cast<Word>(l | r); }
Word Xor(ErrorState&, Word l, Word r) { return static_cast<Word>(l ^ r); }
Word Equal(ErrorState&, Word l, Word r) { return Truth(l == r); }
Word Greater(ErrorState&, Word l, Word r) { return Truth(Signed(l) > Signed(r)); }
Word Less(ErrorState&, Word l, Word r) { return Truth(Signed(l) < Signed(r)); }
Word UnsignedGreater(ErrorState&, Word l, Word r) { return Truth(l > r); }
Word UnsignedLess(ErrorState&, Word l, Word r) { return Truth(l < r); }

enum class OperatorForm : std::uint8_t { kPrefix, kNoOperand, kInfix };

struct OperatorRoutine {
  std::uint8_t code;
  OperatorForm form;
  Word (*apply)(ErrorState& errors, Word left, Word right);  // Z for a division by zero
};

using enum OperatorForm;

// OperatorRoutineTable, indexed by the code's bits 7..3. ORDER OPERATOR CODES:
// every code of kCharOperatorTable and kWordOperatorTable names its row.
constexpr std::array<OperatorRoutine, 22> kOperatorRoutineTable{{
    //code form        routine               written
    {0x07, kPrefix,    Identity},         // "+"
    {0x0F, kPrefix,    Negate},           // "-"
    {0x17, kPrefix,    Invert},           // "\" .NOT.
    {0x1F, kPrefix,    HighByte},         // .HIGH.
    {0x27, kPrefix,    LowByte},          // .LOW.
    {0x2E, kNoOperand, nullptr},          // .RES.
    {0x35, kInfix,     Power},            // "**"
    {0x3D, kInfix,     Multiply},         // "*"
    {0x45, kInfix,     Divide},           // "/"
    {0x4D, kInfix,     Modulo},           // .MOD.
    {0x55, kInfix,     ShiftRight},       // .SHR.
    {0x5D, kInfix,     ShiftLeft},        // .SHL.
    {0x64, kInfix,     Add},              // "+"
    {0x6C, kInfix,     Subtract},         // "-"
    {0x73, kInfix,     And},              // "&" .AND.
    {0x7A, kInfix,     Or},               // "^" .OR.
    {0x82, kInfix,     Xor},              // .XOR.
    {0x89, kInfix,     Equal},            // "=" .EQ.
    {0x91, kInfix,     Greater},          // ">" .GT.
    {0x99, kInfix,     Less},             // "<" .LT.
    {0xA1, kInfix,     UnsignedGreater},  // .UGT.
    {0xA9, kInfix,     UnsignedLess},     // .ULT.
}};
static_assert(kOperatorRoutineTable.size() == OperatorIndex(operator_code::kBracketMark));

// Every code stands in the row its index names.
constexpr bool IsRoutineCode(std::uint8_t code) {
  const std::size_t index = OperatorIndex(code);
  return index < kOperatorRoutineTable.size() && kOperatorRoutineTable[index].code == code;
}

constexpr bool RoutineTableInOrder() {
  for (const OperatorRoutine& routine : kOperatorRoutineTable) {
    if (!IsRoutineCode(routine.code)) return false;
  }
  for (const CharOperator& op : kCharOperatorTable) {
    if (!IsRoutineCode(op.code)) return false;
  }
  for (const KeywordEntry<1>& word : kWordOperatorTable) {
    if (!IsRoutineCode(word.data[0])) return false;
  }
  return IsRoutineCode(operator_code::kPower) &&
         IsRoutineCode(operator_code::kPrefixPlus + operator_code::kPrefixToInfix) &&
         IsRoutineCode(operator_code::kPrefixMinus + operator_code::kPrefixToInfix);
}
static_assert(RoutineTableInOrder());

// Each word that may stand before a bracket is a prefix operator word.
constexpr bool BracketWordsArePrefixOperators() {
  for (const std::string_view name : kBracketOperatorWords) {
    bool found = false;
    for (const KeywordEntry<1>& word : kWordOperatorTable) {
      found = found || (word.name == name && kOperatorRoutineTable[OperatorIndex(word.data[0])].form == kPrefix);
    }
    if (!found) return false;
  }
  return true;
}
static_assert(BracketWordsArePrefixOperators());

}  // namespace

std::optional<std::uint8_t> ReadCharOperator(const LineBuffer& line, std::size_t& position) {
  const char c = static_cast<char>(line.At(position));
  for (const CharOperator& op : kCharOperatorTable) {
    if (op.written != c) continue;
    ++position;
    if (c == '*' && line.At(position) == '*') {
      ++position;
      return operator_code::kPower;
    }
    return op.code;
  }
  return std::nullopt;
}

// .WORD. : a letter after the dot, at most 4 name characters, a closing dot.
std::optional<std::uint8_t> ReadWordOperator(const LineBuffer& line, std::size_t& position) {
  std::size_t at = position + 1;
  const std::uint8_t first = FoldUpper(line.At(at));
  if (first < 'A' || first > 'Z') return std::nullopt;
  NameBuffer word;
  at = ReadName(line, at, word);
  if (line.At(at) != '.' || word.length > kLongestOperatorWord) return std::nullopt;
  const auto* code = kWordOperatorIndex.Find(word);
  if (code == nullptr) return std::nullopt;
  position = at + 1;
  return (*code)[0];
}

std::optional<std::uint8_t> BracketOperatorOf(const NameBuffer& word, std::uint8_t next) {
  if (next != '(') return std::nullopt;
  for (const std::string_view name : kBracketOperatorWords) {
    if (word.View() == name) return (*kWordOperatorIndex.Find(word))[0];
  }
  return std::nullopt;
}

bool ApplyOperator(OperandStack& operands, std::uint8_t code, bool lastWasOperand, ErrorState& errors) {
  const std::size_t index = OperatorIndex(code);
  if (index >= kOperatorRoutineTable.size()) return false;  // the BracketMark
  const OperatorRoutine& routine = kOperatorRoutineTable[index];
  switch (routine.form) {
    case kNoOperand:
      return lastWasOperand;  // RES follows an operand
    case kPrefix:
      if (operands.Empty()) return false;
      operands.Push(routine.apply(errors, 0, operands.Pop()));
      return true;
    case kInfix: {
      if (operands.count < 2) return false;
      const Word right = operands.Pop();
      const Word left = operands.Pop();
      operands.Push(routine.apply(errors, left, right));
      return true;
    }
  }
  return false;
}

}  // namespace trevanik
