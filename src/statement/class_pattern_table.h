// class_pattern_table.h - the operand patterns of every instruction class and their encoders
//
// One list per InstructionClass, in class order; each list is searched in
// order for the statement's PatternKey and ends with an end marker. A real
// key never equals a marker: operand types are 0, 1, 2, 3, 6 and C only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codegen/directives.h"
#include "codegen/encoders.h"
#include "statement/keyword_tables.h"

namespace trevanik {

inline constexpr std::uint8_t kEndSyntaxError = 0xFF;  // no entry matched: S
inline constexpr std::uint8_t kEndSyntaxErrorToo = 0xFD;  // the same effect as FFH
inline constexpr std::uint8_t kEndNoEncoder = 0xFE;    // accepted without an encoder

constexpr bool IsEndMarker(std::uint8_t key) {
  return key == kEndSyntaxError || key == kEndSyntaxErrorToo || key == kEndNoEncoder;
}

struct PatternEntry {
  std::uint8_t instructionClass;
  std::uint8_t key;  // PatternKey, or an end marker
  Encoder encoder;
};

inline constexpr std::array kClassPatternTable{
    // class key                 encoder               operands
    PatternEntry{ 0, kEndNoEncoder,      nullptr},             // (empty mnemonic field)
    PatternEntry{ 1, kEndNoEncoder,      nullptr},             // ORG: handled before the search
    PatternEntry{ 2, kEndNoEncoder,      nullptr},             // EQU, BIT, DATA: by DefineLabel
    PatternEntry{ 3, kEndNoEncoder,      nullptr},             // SET: by DefineLabel
    PatternEntry{ 4, 0x00,               HandleEnd},           // END
    PatternEntry{ 4, 0x60,               HandleEnd},           // END start
    PatternEntry{ 4, kEndSyntaxErrorToo, nullptr},
    PatternEntry{ 5, 0x60,               EncodeDataByte},      // value as one byte
    PatternEntry{ 5, kEndSyntaxError,    nullptr},
    PatternEntry{ 6, kEndNoEncoder,      nullptr},             // DW: the item reader emitted
    PatternEntry{ 7, 0x60,               HandleDs},            // DS count
    PatternEntry{ 7, kEndSyntaxErrorToo, nullptr},
    PatternEntry{ 8, kEndNoEncoder,      nullptr},             // DB: the item reader emitted
    PatternEntry{ 9, 0x60,               HandleIf},            // IF condition
    PatternEntry{ 9, kEndSyntaxError,    nullptr},
    PatternEntry{10, 0x00,               HandleEndif},         // ENDIF
    PatternEntry{10, kEndSyntaxError,    nullptr},
    PatternEntry{11, 0x10,               EncodeOneByte},       // A
    PatternEntry{11, 0x30,               EncodeOneByte},       // AB (any of C, AB, DPTR)
    PatternEntry{11, 0x00,               EncodeOneByte},       // no operand
    PatternEntry{11, kEndSyntaxError,    nullptr},
    PatternEntry{12, 0x12,               EncodeArithmetic},    // A,Rn or A,@Ri
    PatternEntry{12, 0x16,               EncodeArithmetic},    // A,direct or A,#data
    PatternEntry{12, kEndSyntaxError,    nullptr},
    PatternEntry{13, 0x12,               EncodeLogical},       // A,Rn or A,@Ri
    PatternEntry{13, 0x16,               EncodeLogical},       // A,direct or A,#data
    PatternEntry{13, 0x61,               EncodeLogical},       // direct,A
    PatternEntry{13, 0x66,               EncodeLogical},       // direct,#data
    PatternEntry{13, 0x36,               EncodeLogical},       // C,bit or C,/bit
    PatternEntry{13, kEndSyntaxError,    nullptr},
    PatternEntry{14, 0x10,               EncodeIncrement},     // A
    PatternEntry{14, 0x20,               EncodeIncrement},     // Rn or @Ri
    PatternEntry{14, 0x60,               EncodeIncrement},     // direct
    PatternEntry{14, 0x30,               EncodeIncrement},     // DPTR
    PatternEntry{14, kEndSyntaxError,    nullptr},
    PatternEntry{15, 0x10,               EncodeDecrement},     // A
    PatternEntry{15, 0x20,               EncodeDecrement},     // Rn or @Ri
    PatternEntry{15, 0x60,               EncodeDecrement},     // direct
    PatternEntry{15, kEndSyntaxError,    nullptr},
    PatternEntry{16, 0x10,               EncodeClear},         // A
    PatternEntry{16, 0x30,               EncodeClear},         // C
    PatternEntry{16, 0x60,               EncodeClear},         // bit
    PatternEntry{16, kEndSyntaxError,    nullptr},
    PatternEntry{17, 0x10,               EncodeComplement},    // A
    PatternEntry{17, 0x30,               EncodeComplement},    // C
    PatternEntry{17, 0x60,               EncodeComplement},    // bit
    PatternEntry{17, kEndSyntaxError,    nullptr},
    PatternEntry{18, 0x12,               EncodeMove},          // A,Rn or A,@Ri
    PatternEntry{18, 0x21,               EncodeMove},          // Rn,A or @Ri,A
    PatternEntry{18, 0x16,               EncodeMove},          // A,direct or A,#data
    PatternEntry{18, 0x26,               EncodeMove},          // Rn or @Ri with direct or #data
    PatternEntry{18, 0x61,               EncodeMove},          // direct,A
    PatternEntry{18, 0x62,               EncodeMove},          // direct,Rn or direct,@Ri
    PatternEntry{18, 0x66,               EncodeMove},          // direct,direct or direct,#data
    PatternEntry{18, 0x36,               EncodeMove},          // C,bit or DPTR,#data
    PatternEntry{18, 0x63,               EncodeMove},          // bit,C
    PatternEntry{18, kEndSyntaxError,    nullptr},
    PatternEntry{19, 0x10,               EncodeMoveCode},      // A (then @A+DPTR or @A+PC)
    PatternEntry{19, kEndSyntaxError,    nullptr},
    PatternEntry{20, 0x12,               EncodeMoveExternal},  // A,@Ri
    PatternEntry{20, 0x13,               EncodeMoveExternal},  // A,@DPTR
    PatternEntry{20, 0x21,               EncodeMoveExternal},  // @Ri,A
    PatternEntry{20, 0x31,               EncodeMoveExternal},  // @DPTR,A
    PatternEntry{20, kEndSyntaxError,    nullptr},
    PatternEntry{21, 0x60,               EncodeStack},         // direct
    PatternEntry{21, kEndSyntaxError,    nullptr},
    PatternEntry{22, kEndSyntaxError,    nullptr},             // (carried by no name)
    PatternEntry{23, 0x12,               EncodeExchange},      // A,Rn or A,@Ri
    PatternEntry{23, 0x16,               EncodeExchange},      // A,direct
    PatternEntry{23, kEndSyntaxError,    nullptr},
    PatternEntry{24, 0x12,               EncodeExchangeDigit}, // A,@Ri
    PatternEntry{24, kEndSyntaxError,    nullptr},
    PatternEntry{25, 0x30,               EncodeSetBit},        // C
    PatternEntry{25, 0x60,               EncodeSetBit},        // bit
    PatternEntry{25, kEndSyntaxError,    nullptr},
    PatternEntry{26, 0x60,               EncodeShortJump},     // target
    PatternEntry{26, 0x66,               EncodeShortJump},     // bit,target
    PatternEntry{26, kEndSyntaxError,    nullptr},
    PatternEntry{27, 0x60,               EncodeAbsoluteJump},  // target
    PatternEntry{27, kEndSyntaxError,    nullptr},
    PatternEntry{28, 0x60,               EncodeLongJump},      // target
    PatternEntry{28, kEndSyntaxError,    nullptr},
    PatternEntry{29, 0x26,               EncodeDecrementJump}, // Rn,target
    PatternEntry{29, 0x66,               EncodeDecrementJump}, // direct,target
    PatternEntry{29, kEndSyntaxError,    nullptr},
    PatternEntry{30, 0x16,               EncodeCompareJump},   // A,direct or A,#data (,target)
    PatternEntry{30, 0x26,               EncodeCompareJump},   // Rn or @Ri,#data (,target)
    PatternEntry{30, kEndSyntaxError,    nullptr},
    PatternEntry{31, 0x10,               EncodeJumpIndirect},  // @A (+DPTR behind the cut)
    PatternEntry{31, 0x60,               EncodeJumpLong},      // target
    PatternEntry{31, kEndSyntaxError,    nullptr},
    PatternEntry{32, 0x00,               HandleElse},          // ELSE
    PatternEntry{32, kEndSyntaxError,    nullptr},
};

// The index of each class's first entry (the list heads).
inline constexpr auto kClassListHeads = [] {
  std::array<std::size_t, instruction_class::kCount> heads{};
  std::size_t row = 0;
  for (std::size_t cls = 0; cls < heads.size(); ++cls) {
    heads[cls] = row;
    for (;; ++row) {
      if (kClassPatternTable[row].instructionClass != cls) throw "list out of class order";
      if (IsEndMarker(kClassPatternTable[row].key)) break;
    }
    ++row;
  }
  return heads;
}();

static_assert(kClassPatternTable.back().instructionClass == instruction_class::kCount - 1);

// BracketMap: the one code an operand written wholly in brackets may have,
// and what it becomes.
struct BracketPair {
  std::uint8_t code;
  std::uint8_t replacement;
};
inline constexpr std::array kBracketMap{BracketPair{0x60, 0x00}};

}  // namespace trevanik
