// operators.h - the operators of the expression language: codes, tables, routines, stacks
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error_letter.h"
#include "source/line_buffer.h"
#include "symbols/keyword_search.h"

namespace trevanik {

// OperatorCode: bits 7..3 index the OperatorRoutineTable, bits 2..0 are the
// precedence, 7 binding tightest.
constexpr std::size_t OperatorIndex(std::uint8_t code) { return code >> 3; }
constexpr std::uint8_t OperatorPrecedence(std::uint8_t code) { return code & 0x07; }

namespace operator_code {
inline constexpr std::uint8_t kPrefixPlus = 0x07;
inline constexpr std::uint8_t kPrefixMinus = 0x0F;
inline constexpr std::uint8_t kPower = 0x35;
inline constexpr std::uint8_t kFirstInfix = 0x3D;    // "*" and every code above
inline constexpr std::uint8_t kPrefixToInfix = 0x5D;  // 07H -> 64H, 0FH -> 6CH
inline constexpr std::uint8_t kBracketMark = 0xB0;    // index 22, precedence 0
}  // namespace operator_code

// The fixed stacks of one evaluation.
inline constexpr std::size_t kStackDepth = 10;

template <typename T>
struct EvaluationStack {
  std::array<T, kStackDepth> items{};
  std::size_t count = 0;

  bool Empty() const { return count == 0; }
  // False when the stack is full.
  bool Push(T item) {
    if (count == items.size()) return false;
    items[count++] = item;
    return true;
  }
  T Top() const { return items[count - 1]; }  // not on an empty stack
  T Pop() { return items[--count]; }          // not on an empty stack
};

using OperandStack = EvaluationStack<std::uint16_t>;
using OperatorStack = EvaluationStack<std::uint8_t>;

struct CharOperator {
  char written;
  std::uint8_t code;
};

// CharOperatorTable: the one-character operators, as written (not folded).
// "**" is read as one operator, 35H. ORDER OPERATOR CODES
inline constexpr std::array<CharOperator, 10> kCharOperatorTable{{
    {'+',  0x07},
    {'-',  0x0F},
    {'\\', 0x17},
    {'*',  0x3D},
    {'/',  0x45},
    {'&',  0x73},
    {'^',  0x7A},
    {'=',  0x89},
    {'>',  0x91},
    {'<',  0x99},
}};

// WordOperatorTable: the operator words written between dots, grouped by
// length (no word of one character). ORDER OPERATOR CODES
inline constexpr std::array<KeywordEntry<1>, 15> kWordOperatorTable{{
    {"OR",   {0x7A}},
    {"EQ",   {0x89}},
    {"GT",   {0x91}},
    {"LT",   {0x99}},
    {"NOT",  {0x17}},
    {"LOW",  {0x27}},
    {"RES",  {0x2E}},
    {"MOD",  {0x4D}},
    {"SHR",  {0x55}},
    {"SHL",  {0x5D}},
    {"AND",  {0x73}},
    {"XOR",  {0x82}},
    {"UGT",  {0xA1}},
    {"ULT",  {0xA9}},
    {"HIGH", {0x1F}},
}};
inline constexpr std::size_t kLongestOperatorWord = 4;
inline constexpr KeywordIndex kWordOperatorIndex{kWordOperatorTable};

// Reads the one-character operator at `position` and steps past it.
// Nothing when the character is no operator.
std::optional<std::uint8_t> ReadCharOperator(const LineBuffer& line, std::size_t& position);

// Reads .WORD. at `position` (a dot) and steps past the closing dot.
// Nothing when no operator word stands there.
std::optional<std::uint8_t> ReadWordOperator(const LineBuffer& line, std::size_t& position);

// The operator words that may also be written before a bracket, as
// HIGH(expr) and LOW(expr): the same prefix operators.
inline constexpr std::array<std::string_view, 2> kBracketOperatorWords{"HIGH", "LOW"};

// The operator of the word HIGH or LOW, read already, when `next`, the
// character directly after it, is '('. Nothing otherwise (a symbol named
// HIGH or LOW stays a symbol).
std::optional<std::uint8_t> BracketOperatorOf(const NameBuffer& word, std::uint8_t next);

// Runs the routine of `code` on the operand stack. False when the stack
// lacks an operand the operator needs (or, for RES, when the item read
// last was not an operand). Records Z for a division by zero.
bool ApplyOperator(OperandStack& operands, std::uint8_t code, bool lastWasOperand, ErrorState& errors);

}  // namespace trevanik
