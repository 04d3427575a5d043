// statement.h - the statement being assembled: fields, flags and operand record
#pragma once

#include <cstddef>
#include <cstdint>

#include "symbols/names.h"

namespace trevanik {

// Bits of LineFlags. Every bit but IfSkip is cleared before each line.
namespace line_flag {
inline constexpr std::uint8_t kIfSkip = 0x80;           // conditional assembly off
inline constexpr std::uint8_t kNoStatement = 0x40;      // blank or comment-only line
inline constexpr std::uint8_t kSecondIndirect = 0x20;   // '@' before the second operand
inline constexpr std::uint8_t kSecondImmediate = 0x10;  // '#' before the second operand
inline constexpr std::uint8_t kFirstIndirect = 0x02;    // '@' before an operand not after a comma
inline constexpr std::uint8_t kSlashOrQuote = 0x01;     // '/' before the second, or an apostrophe
}  // namespace line_flag

// OperandCode: type in the high nibble, register number or subtype low.
namespace operand_code {
inline constexpr std::uint8_t kNone = 0x00;
inline constexpr std::uint8_t kAccumulator = 0x10;
inline constexpr std::uint8_t kRegister = 0x20;  // + register number
inline constexpr std::uint8_t kPairAB = 0x30;
inline constexpr std::uint8_t kCarry = 0x31;
inline constexpr std::uint8_t kDptr = 0x32;
inline constexpr std::uint8_t kExpression = 0x60;
inline constexpr std::uint8_t kCompound = 0xC0;  // + low nibble of the name's code
}  // namespace operand_code

inline constexpr std::size_t kNoCut = static_cast<std::size_t>(-1);

// Per-line state of statement analysis, reset by StartLine (IfSkip kept).
struct Statement {
  std::uint8_t lineFlags = 0;
  std::uint8_t instructionClass = 0;
  std::uint8_t baseOpcode = 0;
  NameBuffer labelName;
  NameBuffer nameBuffer;  // scratch for names being looked up
  std::size_t parsePosition = 0;
  std::size_t cutPosition = kNoCut;  // character a pre-scan replaced by CR
  std::uint8_t cutCharacter = 0;     // the character that stood there
  std::uint8_t firstOperandCode = 0;
  std::uint8_t secondOperandCode = 0;
  std::uint16_t firstOperandValue = 0;
  std::uint16_t secondOperandValue = 0;
  std::size_t operandStart = 0;  // text of the operand being evaluated
  std::size_t operandEnd = 0;

  bool Flag(std::uint8_t bit) const { return (lineFlags & bit) != 0; }
};

// PatternKey: first operand's type high, second operand's type low.
constexpr std::uint8_t PatternKey(std::uint8_t firstCode, std::uint8_t secondCode) {
  return static_cast<std::uint8_t>((firstCode & 0xF0) | (secondCode >> 4));
}

}  // namespace trevanik
