// statement.h - the statement being assembled: fields, operand kinds and the operand record
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/error_letter.h"
#include "symbols/names.h"

namespace trevanik {

// Bits of LineFlags.
namespace line_flag {
inline constexpr std::uint8_t kNoStatement = 0x40;  // blank or comment-only line, or a skipped one
}  // namespace line_flag

// What an operand is, as written. The class pattern table matches these
// kinds; an expression's role (a direct address, a bit or a code address)
// comes from its position in the form.
enum class OperandKind : std::uint8_t {
  kNone,         // no operand
  kA,            // A
  kRegister,     // R0..R7, or an expression naming a register equate
  kIndirect,     // @R0 @R1 (also '@' and a register equate of R0 or R1)
  kImmediate,    // '#' expression: data
  kExpression,   // expression: a direct address, a bit or a code address
  kBitSelector,  // expression holding a bit selector (20H.1, P1.0): a bit
  kNotBit,       // '/' expression: a complemented bit
  kCarry,        // C
  kPairAB,       // AB
  kDptr,         // DPTR
  kAtDptr,       // @DPTR
  kAtADptr,      // @A+DPTR
  kAtAPc,        // @A+PC
  kOther,        // a form no instruction has: R0+1, @30H, #R3, /A, @R2, #20H.1, HIGH(R3)...
  kCount
};

inline constexpr std::size_t kMostOperands = 3;  // CJNE has three
inline constexpr std::uint8_t kNoMnemonic = 0xFF;  // a line with an empty mnemonic field

struct Operand {
  OperandKind kind = OperandKind::kNone;
  std::uint8_t registerNumber = 0;  // of kRegister and kIndirect
  std::uint16_t value = 0;          // of an expression, whatever its prefix
  LineSpan span;                    // where it stands in the line, its prefix included

  // An operand that stands for a number: an expression, or one with a bit
  // selector (what the directives take).
  bool IsValue() const { return kind == OperandKind::kExpression || kind == OperandKind::kBitSelector; }
};

// The statement of the current line: its fields and the operand record.
// Reset before each line.
struct Statement {
  std::uint8_t lineFlags = 0;
  std::uint8_t instructionClass = 0;
  std::uint8_t baseOpcode = 0;
  std::uint8_t mnemonic = 0;         // its entry in the MnemonicTable (kNoMnemonic: none)
  NameBuffer labelName;              // length 0: no label
  LineSpan labelSpan;                // where the label stands
  std::size_t mnemonicEnd = 0;       // behind the mnemonic (0: none read); the operand field follows
  std::size_t parsePosition = 0;     // where the next field begins
  std::array<Operand, kMostOperands> operands{};

  // Every field as before a line, the label's characters left as they are.
  void StartLine() {
    lineFlags = 0;
    instructionClass = 0;
    baseOpcode = 0;
    mnemonic = kNoMnemonic;
    labelName.length = 0;
    labelSpan = LineSpan{};
    mnemonicEnd = 0;
    parsePosition = 0;
    ClearOperands();
  }
  bool Flag(std::uint8_t bit) const { return (lineFlags & bit) != 0; }
  // A fresh operand record, as before a line.
  void ClearOperands() { operands = {}; }
};

}  // namespace trevanik
