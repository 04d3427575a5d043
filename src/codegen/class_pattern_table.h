// class_pattern_table.h - the operand patterns of every instruction class and their encoders
//
// One row per class and PatternKey, in class order; the rows of a class are
// searched for the statement's key. A key that its class does not list is
// an error S, except in the classes whose one row takes any key: their
// statements are complete without an encoder. Classes 5 and 22 are carried
// by no name and have no rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codegen/directives.h"
#include "codegen/encoders.h"
#include "statement/keyword_tables.h"
#include "statement/statement.h"

namespace trevanik {

inline constexpr std::uint16_t kAnyKey = 0x100;  // a row that accepts every key

struct PatternEntry {
  std::uint8_t instructionClass;
  std::uint16_t key;  // a PatternKey, or kAnyKey
  Encoder encoder;    // nullptr: nothing to encode
};

namespace pattern_rows {
namespace ic = instruction_class;
namespace pk = pattern_key;

inline constexpr std::array kClassPatternTable{
    // class              key                        encoder                          operands
    PatternEntry{ic::kNone,         kAnyKey,                  nullptr},                       // label only
    PatternEntry{ic::kOrg,          kAnyKey,                  nullptr},                       // ORG: before the search
    PatternEntry{ic::kEquate,       kAnyKey,                  nullptr},                       // EQU BIT DATA: the label step
    PatternEntry{ic::kSet,          kAnyKey,                  nullptr},                       // SET: the label step
    PatternEntry{ic::kEnd,          pk::kNone,                HandleEnd},                     // END
    PatternEntry{ic::kEnd,          pk::kExpression,          HandleEnd},                     // END start
    PatternEntry{ic::kDw,           kAnyKey,                  nullptr},                       // DW: the item reader emitted
    PatternEntry{ic::kDs,           pk::kExpression,          HandleDs},                      // DS count
    PatternEntry{ic::kDb,           kAnyKey,                  nullptr},                       // DB: the item reader emitted
    PatternEntry{ic::kIf,           pk::kExpression,          HandleIf},                      // IF condition
    PatternEntry{ic::kEndif,        pk::kNone,                HandleEndif},                   // ENDIF
    PatternEntry{ic::kOneByte,      pk::kA,                   EncodeOneByte},                 // A
    PatternEntry{ic::kOneByte,      pk::kCarry,               EncodeOneByte},                 // AB (any of C, AB, DPTR)
    PatternEntry{ic::kOneByte,      pk::kNone,                EncodeOneByte},                 // (none)
    PatternEntry{ic::kArithmetic,   pk::kARegister,           EncodeAccumulatorRegister},     // A,Rn  A,@Ri
    PatternEntry{ic::kArithmetic,   pk::kAExpression,         EncodeAccumulatorData},         // A,direct  A,#data
    PatternEntry{ic::kLogical,      pk::kARegister,           EncodeAccumulatorRegister},     // A,Rn  A,@Ri
    PatternEntry{ic::kLogical,      pk::kAExpression,         EncodeAccumulatorData},         // A,direct  A,#data
    PatternEntry{ic::kLogical,      pk::kExpressionA,         EncodeLogicalDirectA},          // direct,A
    PatternEntry{ic::kLogical,      pk::kExpressions,         EncodeLogicalDirectData},       // direct,#data
    PatternEntry{ic::kLogical,      pk::kCarryExpression,     EncodeCarryLogic},              // C,bit  C,/bit
    PatternEntry{ic::kInc,          pk::kA,                   EncodeStepA},                   // A
    PatternEntry{ic::kInc,          pk::kRegister,            EncodeStepRegister},            // Rn  @Ri
    PatternEntry{ic::kInc,          pk::kExpression,          EncodeStepDirect},              // direct
    PatternEntry{ic::kInc,          pk::kCarry,               EncodeIncrementDptr},           // DPTR
    PatternEntry{ic::kDec,          pk::kA,                   EncodeStepA},                   // A
    PatternEntry{ic::kDec,          pk::kRegister,            EncodeStepRegister},            // Rn  @Ri
    PatternEntry{ic::kDec,          pk::kExpression,          EncodeStepDirect},              // direct
    PatternEntry{ic::kClr,          pk::kA,                   EncodeBitA},                    // A
    PatternEntry{ic::kClr,          pk::kCarry,               EncodeBitCarry},                // C
    PatternEntry{ic::kClr,          pk::kExpression,          EncodeBitDirect},               // bit
    PatternEntry{ic::kCpl,          pk::kA,                   EncodeBitA},                    // A
    PatternEntry{ic::kCpl,          pk::kCarry,               EncodeBitCarry},                // C
    PatternEntry{ic::kCpl,          pk::kExpression,          EncodeBitDirect},               // bit
    PatternEntry{ic::kMov,          pk::kARegister,           EncodeMoveARegister},           // A,Rn  A,@Ri
    PatternEntry{ic::kMov,          pk::kRegisterA,           EncodeMoveRegisterA},           // Rn,A  @Ri,A
    PatternEntry{ic::kMov,          pk::kAExpression,         EncodeMoveAData},               // A,direct  A,#data
    PatternEntry{ic::kMov,          pk::kRegisterExpression,  EncodeMoveRegisterData},        // Rn or @Ri with direct or #data
    PatternEntry{ic::kMov,          pk::kExpressionA,         EncodeMoveDirectA},             // direct,A
    PatternEntry{ic::kMov,          pk::kExpressionRegister,  EncodeMoveDirectRegister},      // direct,Rn  direct,@Ri
    PatternEntry{ic::kMov,          pk::kExpressions,         EncodeMoveDirectData},          // direct,direct  direct,#data
    PatternEntry{ic::kMov,          pk::kCarryExpression,     EncodeMoveCarryBit},            // C,bit  DPTR,#data
    PatternEntry{ic::kMov,          pk::kExpressionCarry,     EncodeMoveBitCarry},            // bit,C
    PatternEntry{ic::kMovc,         pk::kA,                   EncodeMoveCode},                // A (then @A+DPTR or @A+PC)
    PatternEntry{ic::kMovx,         pk::kARegister,           EncodeMoveExternalIndirect},    // A,@Ri
    PatternEntry{ic::kMovx,         pk::kADptr,               EncodeMoveExternalDptr},        // A,@DPTR
    PatternEntry{ic::kMovx,         pk::kRegisterA,           EncodeMoveExternalToIndirect},  // @Ri,A
    PatternEntry{ic::kMovx,         pk::kDptrA,               EncodeMoveExternalToDptr},      // @DPTR,A
    PatternEntry{ic::kStack,        pk::kExpression,          EncodeStack},                   // direct
    PatternEntry{ic::kXch,          pk::kARegister,           EncodeExchangeRegister},        // A,Rn  A,@Ri
    PatternEntry{ic::kXch,          pk::kAExpression,         EncodeExchangeDirect},          // A,direct
    PatternEntry{ic::kXchd,         pk::kARegister,           EncodeExchangeDigit},           // A,@Ri
    PatternEntry{ic::kSetb,         pk::kCarry,               EncodeBitCarry},                // C
    PatternEntry{ic::kSetb,         pk::kExpression,          EncodeBitDirect},               // bit
    PatternEntry{ic::kShortJump,    pk::kExpression,          EncodeShortJump},               // target
    PatternEntry{ic::kShortJump,    pk::kExpressions,         EncodeBitJump},                 // bit,target
    PatternEntry{ic::kAbsoluteJump, pk::kExpression,          EncodeAbsoluteJump},            // target
    PatternEntry{ic::kLongJump,     pk::kExpression,          EncodeLongJump},                // target
    PatternEntry{ic::kDjnz,         pk::kRegisterExpression,  EncodeDecrementRegisterJump},   // Rn,target
    PatternEntry{ic::kDjnz,         pk::kExpressions,         EncodeDecrementDirectJump},     // direct,target
    PatternEntry{ic::kCjne,         pk::kAExpression,         EncodeCompareA},                // A,direct  A,#data (,target)
    PatternEntry{ic::kCjne,         pk::kRegisterExpression,  EncodeCompareRegister},         // Rn  @Ri,#data (,target)
    PatternEntry{ic::kJmp,          pk::kA,                   EncodeJumpIndirect},            // @A (+DPTR behind the cut)
    PatternEntry{ic::kJmp,          pk::kExpression,          EncodeJumpLong},                // target
    PatternEntry{ic::kElse,         pk::kNone,                HandleElse},                    // ELSE
};
}  // namespace pattern_rows

using pattern_rows::kClassPatternTable;

// The rows of one class: the first and one past the last.
struct ClassRows {
  std::size_t first = 0;
  std::size_t end = 0;
};

// The rows of every class, found once; the table must stand in class order.
inline constexpr auto kClassRows = [] {
  std::array<ClassRows, instruction_class::kCount> rows{};
  std::size_t row = 0;
  for (std::size_t cls = 0; cls < rows.size(); ++cls) {
    rows[cls].first = row;
    while (row < kClassPatternTable.size() && kClassPatternTable[row].instructionClass == cls) ++row;
    rows[cls].end = row;
  }
  if (row != kClassPatternTable.size()) throw "rows out of class order";
  return rows;
}();

inline constexpr std::size_t kNoPatternRow = kClassPatternTable.size();

// The number of the row of the class for the key, searched in the class's
// rows; kNoPatternRow for an error S.
constexpr std::size_t SearchPatternRow(std::uint8_t instructionClass, std::uint8_t key) {
  const ClassRows& rows = kClassRows[instructionClass];
  for (std::size_t row = rows.first; row < rows.end; ++row) {
    const PatternEntry& entry = kClassPatternTable[row];
    if (entry.key == key || entry.key == kAnyKey) return row;
  }
  return kNoPatternRow;
}

// The row SearchPatternRow finds, or nullptr.
constexpr const PatternEntry* SearchPattern(std::uint8_t instructionClass, std::uint8_t key) {
  const std::size_t row = SearchPatternRow(instructionClass, key);
  return row == kNoPatternRow ? nullptr : &kClassPatternTable[row];
}

// What SearchPatternRow answers for every class and key, found once: the
// row number + 1, 0 for none.
inline constexpr auto kPatternIndex = [] {
  static_assert(kClassPatternTable.size() < 255, "rows numbered in a byte");
  std::array<std::array<std::uint8_t, 256>, instruction_class::kCount> index{};
  for (std::size_t cls = 0; cls < index.size(); ++cls) {
    for (std::size_t key = 0; key < 256; ++key) {
      const std::size_t row = SearchPatternRow(static_cast<std::uint8_t>(cls), static_cast<std::uint8_t>(key));
      if (row != kNoPatternRow) index[cls][key] = static_cast<std::uint8_t>(row + 1);
    }
  }
  return index;
}();

// The row of the class for the key, or nullptr (an error S).
constexpr const PatternEntry* FindPattern(std::uint8_t instructionClass, std::uint8_t key) {
  const std::uint8_t row = kPatternIndex[instructionClass][key];
  return row == 0 ? nullptr : &kClassPatternTable[row - 1];
}

}  // namespace trevanik
