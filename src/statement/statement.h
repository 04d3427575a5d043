// statement.h - the statement being assembled: fields, prefix marks, operand record and pattern keys
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error_letter.h"
#include "symbols/names.h"

namespace trevanik {

// Bits of LineFlags.
namespace line_flag {
inline constexpr std::uint8_t kNoStatement = 0x40;      // blank or comment-only line
inline constexpr std::uint8_t kSecondIndirect = 0x20;   // '@' before the second operand
inline constexpr std::uint8_t kSecondImmediate = 0x10;  // '#' before the second operand
inline constexpr std::uint8_t kFirstIndirect = 0x02;    // '@' before an operand not after a comma
inline constexpr std::uint8_t kSlash = 0x01;            // '/' before the second operand
// The operand prefix marks, which every run of the operand step starts afresh.
inline constexpr std::uint8_t kPrefixMarks = kFirstIndirect | kSecondImmediate | kSecondIndirect | kSlash;
}  // namespace line_flag

// OperandCode: type in the high nibble, register number or subtype low.
namespace operand_code {
inline constexpr std::uint8_t kNone = 0x00;         // no operand
inline constexpr std::uint8_t kAccumulator = 0x10;  // A
inline constexpr std::uint8_t kRegister = 0x20;     // R0..R7: + register number
inline constexpr std::uint8_t kPairAB = 0x30;       // AB
inline constexpr std::uint8_t kCarry = 0x31;        // C
inline constexpr std::uint8_t kDptr = 0x32;         // DPTR
inline constexpr std::uint8_t kExpression = 0x60;   // direct, #data, bit or code address
inline constexpr std::uint8_t kCompound = 0xC0;     // reserved name +/- expression: + name's low nibble
inline constexpr std::uint8_t kTypeMask = 0xF0;
}  // namespace operand_code

constexpr std::uint8_t RegisterNumber(std::uint8_t code) { return code & 0x0F; }

// PatternKey: first operand's type high, second operand's type low. Every
// key of the class pattern table, with the operand forms it stands for
// (Rn also @Ri; C also AB and DPTR, which share the type).
namespace pattern_key {
inline constexpr std::uint8_t kNone = 0x00;                // (no operand)
inline constexpr std::uint8_t kA = 0x10;                   // A  (@A of JMP @A+DPTR)
inline constexpr std::uint8_t kARegister = 0x12;           // A,Rn  A,@Ri
inline constexpr std::uint8_t kADptr = 0x13;               // A,@DPTR
inline constexpr std::uint8_t kAExpression = 0x16;         // A,direct  A,#data
inline constexpr std::uint8_t kRegister = 0x20;            // Rn  @Ri
inline constexpr std::uint8_t kRegisterA = 0x21;           // Rn,A  @Ri,A
inline constexpr std::uint8_t kRegisterExpression = 0x26;  // Rn,direct  Rn,#data  Rn,target
inline constexpr std::uint8_t kCarry = 0x30;               // C  AB  DPTR
inline constexpr std::uint8_t kDptrA = 0x31;               // @DPTR,A
inline constexpr std::uint8_t kCarryExpression = 0x36;     // C,bit  C,/bit  DPTR,#data
inline constexpr std::uint8_t kExpression = 0x60;          // direct  bit  target  value
inline constexpr std::uint8_t kExpressionA = 0x61;         // direct,A
inline constexpr std::uint8_t kExpressionRegister = 0x62;  // direct,Rn  direct,@Ri
inline constexpr std::uint8_t kExpressionCarry = 0x63;     // bit,C
inline constexpr std::uint8_t kExpressions = 0x66;         // direct,direct  direct,#data  bit,target
}  // namespace pattern_key

constexpr std::uint8_t PatternKey(std::uint8_t firstCode, std::uint8_t secondCode) {
  return static_cast<std::uint8_t>((firstCode & operand_code::kTypeMask) | (secondCode >> 4));
}

inline constexpr std::size_t kNoCut = static_cast<std::size_t>(-1);

// The statement of the current line: its fields, prefix marks and the
// operand record. Reset before each line.
struct Statement {
  std::uint8_t lineFlags = 0;
  std::uint8_t instructionClass = 0;
  std::uint8_t baseOpcode = 0;
  NameBuffer labelName;              // length 0: no label
  LineSpan labelSpan;                // where the label stands
  std::size_t mnemonicEnd = 0;       // behind the mnemonic (0: none read); the operand field follows
  std::size_t parsePosition = 0;     // where the next field begins
  std::size_t cutPosition = kNoCut;  // the character a pre-scan replaced by CR
  std::uint8_t cutCharacter = 0;     // the character that stood there
  std::uint8_t movcOpcode = 0;       // MOVC: 83H for @A+PC, 93H for @A+DPTR, 0 for neither
  std::uint8_t firstOperandCode = 0;
  std::uint8_t secondOperandCode = 0;
  std::uint16_t firstOperandValue = 0;
  std::uint16_t secondOperandValue = 0;
  bool firstFromRegisterEquate = false;   // the expression refers to a register equate
  bool secondFromRegisterEquate = false;

  // Every field as before a line, the label's characters left as they are.
  void StartLine() {
    lineFlags = 0;
    instructionClass = 0;
    baseOpcode = 0;
    labelName.length = 0;
    labelSpan = LineSpan{};
    mnemonicEnd = 0;
    parsePosition = 0;
    cutPosition = kNoCut;
    cutCharacter = 0;
    movcOpcode = 0;
    firstOperandCode = secondOperandCode = 0;
    firstOperandValue = secondOperandValue = 0;
    firstFromRegisterEquate = secondFromRegisterEquate = false;
  }
  bool Flag(std::uint8_t bit) const { return (lineFlags & bit) != 0; }
  std::uint8_t Key() const { return PatternKey(firstOperandCode, secondOperandCode); }
  // A fresh operand record and prefix marks, as before a line.
  void ClearOperands() {
    lineFlags &= static_cast<std::uint8_t>(~line_flag::kPrefixMarks);
    firstOperandCode = secondOperandCode = 0;
    firstOperandValue = secondOperandValue = 0;
    firstFromRegisterEquate = secondFromRegisterEquate = false;
  }
};

}  // namespace trevanik
