// encoding.h - the operand forms of the 8051 instruction set, and what the encoder of a class pattern row works on
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codegen/emission.h"
#include "core/error_letter.h"
#include "statement/statement.h"

namespace trevanik {

struct DirectiveState;

// An operand as a row of the class pattern table names it, in the words of
// the 8051 instruction set.
enum class OperandForm : std::uint8_t {
  kNone,     //          no operand
  kA,        // A
  kRn,       // Rn       R0..R7
  kAtRi,     // @Ri      @R0 @R1
  kData,     // #data    8 bits
  kData16,   // #data16
  kDirect,   // direct   an internal data address
  kBit,      // bit      a bit address, also written byte.n
  kNotBit,   // /bit
  kC,        // C
  kAB,       // AB
  kDptr,     // DPTR
  kAtDptr,   // @DPTR
  kAtADptr,  // @A+DPTR
  kAtAPc,    // @A+PC
  kRel,      // rel      a code address within -128..+127 of the next instruction
  kAddr11,   // addr11   a code address in the 2 KB block of the next instruction
  kAddr16,   // addr16   any code address
  kValue,    // expr     the number a directive takes
  kCount
};

using RowForms = std::array<OperandForm, kMostOperands>;

namespace form_table {
using enum OperandForm;
using K = OperandKind;

// What each form takes: the operand kinds, and the bytes it adds after the
// opcode. An expression is a direct address, a bit or a code address by the
// form it stands in; one that selects a bit (20H.1) is a bit or a number of
// a directive, nothing else.
struct FormEntry {
  OperandForm form;
  std::array<OperandKind, 2> kinds;  // kNone after the last
  std::uint8_t bytes;
};

// ORDER OPERAND FORMS
inline constexpr std::array<FormEntry, static_cast<std::size_t>(OperandForm::kCount)> kForms{{
    // form     kinds                              bytes
    {kNone,     {K::kNone},                        0},
    {kA,        {K::kA},                           0},
    {kRn,       {K::kRegister},                    0},  // in the opcode
    {kAtRi,     {K::kIndirect},                    0},  // in the opcode
    {kData,     {K::kImmediate},                   1},
    {kData16,   {K::kImmediate},                   2},
    {kDirect,   {K::kExpression},                  1},
    {kBit,      {K::kExpression, K::kBitSelector}, 1},
    {kNotBit,   {K::kNotBit},                      1},
    {kC,        {K::kCarry},                       0},
    {kAB,       {K::kPairAB},                      0},
    {kDptr,     {K::kDptr},                        0},
    {kAtDptr,   {K::kAtDptr},                      0},
    {kAtADptr,  {K::kAtADptr},                     0},
    {kAtAPc,    {K::kAtAPc},                       0},
    {kRel,      {K::kExpression},                  1},
    {kAddr11,   {K::kExpression},                  1},  // and 3 bits in the opcode
    {kAddr16,   {K::kExpression},                  2},
    {kValue,    {K::kExpression, K::kBitSelector}, 0},
}};

constexpr bool FormsInOrder() {
  for (std::size_t i = 0; i < kForms.size(); ++i) {
    if (static_cast<std::size_t>(kForms[i].form) != i) return false;
  }
  return true;
}
static_assert(FormsInOrder());
}  // namespace form_table

constexpr const form_table::FormEntry& FormOf(OperandForm form) {
  return form_table::kForms[static_cast<std::size_t>(form)];
}

// Whether an operand of `kind` stands where the row names `form`.
constexpr bool Takes(OperandForm form, OperandKind kind) {
  const auto& kinds = FormOf(form).kinds;
  if (kind == OperandKind::kNone) return form == OperandForm::kNone;
  return kinds[0] == kind || kinds[1] == kind;
}

// The classified statement an encoder reads (the operand record and the
// forms and opcode of its row), and what it may write: the line's bytes,
// the directive state (the directive handlers) and the error letter.
struct Encoding {
  const Statement& statement;
  Emission& emission;
  DirectiveState& directives;
  ErrorState& errors;
  RowForms forms{};
  std::uint8_t opcode = 0;
};

using Encoder = void (*)(Encoding& encoding);

}  // namespace trevanik
