// class_pattern_table.h - every operand form of every mnemonic and directive, and its encoder
//
// One row per form that the 8051 instruction set (or the directive) has:
// the mnemonic, the operands in the words of the instruction set, the
// opcode, the encoder. A statement takes the row of its mnemonic whose
// forms take its operands' kinds exactly; any other statement is an error
// S and emits nothing. The directives stand first, then the instruction
// families, each in the order of the 8051's opcode map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codegen/directives.h"
#include "codegen/encoders.h"
#include "codegen/encoding.h"
#include "statement/keyword_tables.h"
#include "statement/statement.h"

namespace trevanik {

struct PatternEntry {
  std::string_view mnemonic;  // "" for a line whose mnemonic field is empty
  RowForms forms;             // kNone after the last operand
  std::uint8_t opcode;        // an instruction's first byte; 00H for a directive
  Encoder encoder;            // nullptr: nothing to encode
};

namespace pattern_rows {
using enum OperandForm;

inline constexpr PatternEntry kClassPatternTable[] = {
    // mnemonic  operands                  opcode  encoder
    {"",       {},                         0x00, nullptr},                 // label
    {"ORG",    {kValue},                   0x00, HandleOrg},               // ORG expr
    {"EQU",    {kValue},                   0x00, nullptr},                 // name EQU expr
    {"EQU",    {kRn},                      0x00, nullptr},                 // name EQU Rn
    {"BIT",    {kValue},                   0x00, nullptr},                 // name BIT expr
    {"DATA",   {kValue},                   0x00, nullptr},                 // name DATA expr
    {"SET",    {kValue},                   0x00, nullptr},                 // name SET expr
    {"END",    {},                         0x00, HandleEnd},               // END
    {"END",    {kValue},                   0x00, HandleEnd},               // END expr
    {"DB",     {},                         0x00, nullptr},                 // DB items: read before
    {"DW",     {},                         0x00, nullptr},                 // DW items: read before
    {"DS",     {kValue},                   0x00, HandleDs},                // DS expr
    {"IF",     {kValue},                   0x00, HandleIf},                // IF expr
    {"ELSE",   {},                         0x00, HandleElse},              // ELSE
    {"ENDIF",  {},                         0x00, HandleEndif},             // ENDIF

    {"NOP",    {},                         0x00, EncodeForms},             // NOP
    {"RR",     {kA},                       0x03, EncodeForms},             // RR A
    {"RRC",    {kA},                       0x13, EncodeForms},             // RRC A
    {"RET",    {},                         0x22, EncodeForms},             // RET
    {"RL",     {kA},                       0x23, EncodeForms},             // RL A
    {"RETI",   {},                         0x32, EncodeForms},             // RETI
    {"RLC",    {kA},                       0x33, EncodeForms},             // RLC A
    {"DIV",    {kAB},                      0x84, EncodeForms},             // DIV AB
    {"MUL",    {kAB},                      0xA4, EncodeForms},             // MUL AB
    {"SWAP",   {kA},                       0xC4, EncodeForms},             // SWAP A
    {"DA",     {kA},                       0xD4, EncodeForms},             // DA A

    {"ADD",    {kA, kData},                0x24, EncodeForms},             // ADD A,#data
    {"ADD",    {kA, kDirect},              0x25, EncodeForms},             // ADD A,direct
    {"ADD",    {kA, kAtRi},                0x26, EncodeForms},             // ADD A,@Ri
    {"ADD",    {kA, kRn},                  0x28, EncodeForms},             // ADD A,Rn
    {"ADDC",   {kA, kData},                0x34, EncodeForms},             // ADDC A,#data
    {"ADDC",   {kA, kDirect},              0x35, EncodeForms},             // ADDC A,direct
    {"ADDC",   {kA, kAtRi},                0x36, EncodeForms},             // ADDC A,@Ri
    {"ADDC",   {kA, kRn},                  0x38, EncodeForms},             // ADDC A,Rn
    {"SUBB",   {kA, kData},                0x94, EncodeForms},             // SUBB A,#data
    {"SUBB",   {kA, kDirect},              0x95, EncodeForms},             // SUBB A,direct
    {"SUBB",   {kA, kAtRi},                0x96, EncodeForms},             // SUBB A,@Ri
    {"SUBB",   {kA, kRn},                  0x98, EncodeForms},             // SUBB A,Rn

    {"ORL",    {kDirect, kA},              0x42, EncodeForms},             // ORL direct,A
    {"ORL",    {kDirect, kData},           0x43, EncodeForms},             // ORL direct,#data
    {"ORL",    {kA, kData},                0x44, EncodeForms},             // ORL A,#data
    {"ORL",    {kA, kDirect},              0x45, EncodeForms},             // ORL A,direct
    {"ORL",    {kA, kAtRi},                0x46, EncodeForms},             // ORL A,@Ri
    {"ORL",    {kA, kRn},                  0x48, EncodeForms},             // ORL A,Rn
    {"ORL",    {kC, kBit},                 0x72, EncodeForms},             // ORL C,bit
    {"ORL",    {kC, kNotBit},              0xA0, EncodeForms},             // ORL C,/bit
    {"ANL",    {kDirect, kA},              0x52, EncodeForms},             // ANL direct,A
    {"ANL",    {kDirect, kData},           0x53, EncodeForms},             // ANL direct,#data
    {"ANL",    {kA, kData},                0x54, EncodeForms},             // ANL A,#data
    {"ANL",    {kA, kDirect},              0x55, EncodeForms},             // ANL A,direct
    {"ANL",    {kA, kAtRi},                0x56, EncodeForms},             // ANL A,@Ri
    {"ANL",    {kA, kRn},                  0x58, EncodeForms},             // ANL A,Rn
    {"ANL",    {kC, kBit},                 0x82, EncodeForms},             // ANL C,bit
    {"ANL",    {kC, kNotBit},              0xB0, EncodeForms},             // ANL C,/bit
    {"XRL",    {kDirect, kA},              0x62, EncodeForms},             // XRL direct,A
    {"XRL",    {kDirect, kData},           0x63, EncodeForms},             // XRL direct,#data
    {"XRL",    {kA, kData},                0x64, EncodeForms},             // XRL A,#data
    {"XRL",    {kA, kDirect},              0x65, EncodeForms},             // XRL A,direct
    {"XRL",    {kA, kAtRi},                0x66, EncodeForms},             // XRL A,@Ri
    {"XRL",    {kA, kRn},                  0x68, EncodeForms},             // XRL A,Rn

    {"INC",    {kA},                       0x04, EncodeForms},             // INC A
    {"INC",    {kDirect},                  0x05, EncodeForms},             // INC direct
    {"INC",    {kAtRi},                    0x06, EncodeForms},             // INC @Ri
    {"INC",    {kRn},                      0x08, EncodeForms},             // INC Rn
    {"INC",    {kDptr},                    0xA3, EncodeForms},             // INC DPTR
    {"DEC",    {kA},                       0x14, EncodeForms},             // DEC A
    {"DEC",    {kDirect},                  0x15, EncodeForms},             // DEC direct
    {"DEC",    {kAtRi},                    0x16, EncodeForms},             // DEC @Ri
    {"DEC",    {kRn},                      0x18, EncodeForms},             // DEC Rn

    {"CPL",    {kBit},                     0xB2, EncodeForms},             // CPL bit
    {"CPL",    {kC},                       0xB3, EncodeForms},             // CPL C
    {"CPL",    {kA},                       0xF4, EncodeForms},             // CPL A
    {"CLR",    {kBit},                     0xC2, EncodeForms},             // CLR bit
    {"CLR",    {kC},                       0xC3, EncodeForms},             // CLR C
    {"CLR",    {kA},                       0xE4, EncodeForms},             // CLR A
    {"SETB",   {kBit},                     0xD2, EncodeForms},             // SETB bit
    {"SETB",   {kC},                       0xD3, EncodeForms},             // SETB C

    {"MOV",    {kA, kData},                0x74, EncodeForms},             // MOV A,#data
    {"MOV",    {kDirect, kData},           0x75, EncodeForms},             // MOV direct,#data
    {"MOV",    {kAtRi, kData},             0x76, EncodeForms},             // MOV @Ri,#data
    {"MOV",    {kRn, kData},               0x78, EncodeForms},             // MOV Rn,#data
    {"MOV",    {kDirect, kDirect},         0x85, EncodeMoveDirectDirect},  // MOV direct,direct
    {"MOV",    {kDirect, kAtRi},           0x86, EncodeForms},             // MOV direct,@Ri
    {"MOV",    {kDirect, kRn},             0x88, EncodeForms},             // MOV direct,Rn
    {"MOV",    {kDptr, kData16},           0x90, EncodeForms},             // MOV DPTR,#data16
    {"MOV",    {kBit, kC},                 0x92, EncodeForms},             // MOV bit,C
    {"MOV",    {kC, kBit},                 0xA2, EncodeForms},             // MOV C,bit
    {"MOV",    {kAtRi, kDirect},           0xA6, EncodeForms},             // MOV @Ri,direct
    {"MOV",    {kRn, kDirect},             0xA8, EncodeForms},             // MOV Rn,direct
    {"MOV",    {kA, kDirect},              0xE5, EncodeForms},             // MOV A,direct
    {"MOV",    {kA, kAtRi},                0xE6, EncodeForms},             // MOV A,@Ri
    {"MOV",    {kA, kRn},                  0xE8, EncodeForms},             // MOV A,Rn
    {"MOV",    {kDirect, kA},              0xF5, EncodeForms},             // MOV direct,A
    {"MOV",    {kAtRi, kA},                0xF6, EncodeForms},             // MOV @Ri,A
    {"MOV",    {kRn, kA},                  0xF8, EncodeForms},             // MOV Rn,A
    {"MOVC",   {kA, kAtAPc},               0x83, EncodeForms},             // MOVC A,@A+PC
    {"MOVC",   {kA, kAtADptr},             0x93, EncodeForms},             // MOVC A,@A+DPTR
    {"MOVX",   {kA, kAtDptr},              0xE0, EncodeForms},             // MOVX A,@DPTR
    {"MOVX",   {kA, kAtRi},                0xE2, EncodeForms},             // MOVX A,@Ri
    {"MOVX",   {kAtDptr, kA},              0xF0, EncodeForms},             // MOVX @DPTR,A
    {"MOVX",   {kAtRi, kA},                0xF2, EncodeForms},             // MOVX @Ri,A
    {"PUSH",   {kDirect},                  0xC0, EncodeForms},             // PUSH direct
    {"POP",    {kDirect},                  0xD0, EncodeForms},             // POP direct
    {"XCH",    {kA, kDirect},              0xC5, EncodeForms},             // XCH A,direct
    {"XCH",    {kA, kAtRi},                0xC6, EncodeForms},             // XCH A,@Ri
    {"XCH",    {kA, kRn},                  0xC8, EncodeForms},             // XCH A,Rn
    {"XCHD",   {kA, kAtRi},                0xD6, EncodeForms},             // XCHD A,@Ri

    {"JBC",    {kBit, kRel},               0x10, EncodeForms},             // JBC bit,rel
    {"JB",     {kBit, kRel},               0x20, EncodeForms},             // JB bit,rel
    {"JNB",    {kBit, kRel},               0x30, EncodeForms},             // JNB bit,rel
    {"JC",     {kRel},                     0x40, EncodeForms},             // JC rel
    {"JNC",    {kRel},                     0x50, EncodeForms},             // JNC rel
    {"JZ",     {kRel},                     0x60, EncodeForms},             // JZ rel
    {"JNZ",    {kRel},                     0x70, EncodeForms},             // JNZ rel
    {"SJMP",   {kRel},                     0x80, EncodeForms},             // SJMP rel
    {"AJMP",   {kAddr11},                  0x01, EncodeForms},             // AJMP addr11
    {"ACALL",  {kAddr11},                  0x11, EncodeForms},             // ACALL addr11
    {"LJMP",   {kAddr16},                  0x02, EncodeForms},             // LJMP addr16
    {"LCALL",  {kAddr16},                  0x12, EncodeForms},             // LCALL addr16
    {"CALL",   {kAddr16},                  0x12, EncodeForms},             // CALL addr16: the long call
    {"JMP",    {kAtADptr},                 0x73, EncodeForms},             // JMP @A+DPTR
    {"JMP",    {kAddr16},                  0x02, EncodeForms},             // JMP addr16: the long jump
    {"DJNZ",   {kDirect, kRel},            0xD5, EncodeForms},             // DJNZ direct,rel
    {"DJNZ",   {kRn, kRel},                0xD8, EncodeForms},             // DJNZ Rn,rel
    {"CJNE",   {kA, kData, kRel},          0xB4, EncodeForms},             // CJNE A,#data,rel
    {"CJNE",   {kA, kDirect, kRel},        0xB5, EncodeForms},             // CJNE A,direct,rel
    {"CJNE",   {kAtRi, kData, kRel},       0xB6, EncodeForms},             // CJNE @Ri,#data,rel
    {"CJNE",   {kRn, kData, kRel},         0xB8, EncodeForms},             // CJNE Rn,#data,rel
};
}  // namespace pattern_rows

using pattern_rows::kClassPatternTable;
inline constexpr std::size_t kPatternRows = std::size(kClassPatternTable);

namespace pattern_index {

inline constexpr std::size_t kMnemonicSlots = kMnemonicTable.size() + 1;  // the last: no mnemonic
inline constexpr std::size_t kKinds = static_cast<std::size_t>(OperandKind::kCount);

constexpr std::size_t SlotOf(std::uint8_t mnemonic) {
  return mnemonic == kNoMnemonic ? kMnemonicTable.size() : mnemonic;
}

// For every mnemonic and the kinds of the first two operands, the one row
// that takes them (its number + 1; 0 for none), found when the program is
// built. No two rows of a mnemonic may take the same operands.
inline constexpr auto kIndex = [] {
  static_assert(kPatternRows < 255, "rows numbered in a byte");
  std::array<std::array<std::array<std::uint8_t, kKinds>, kKinds>, kMnemonicSlots> index{};
  for (std::size_t row = 0; row < kPatternRows; ++row) {
    const PatternEntry& entry = kClassPatternTable[row];
    const std::uint8_t mnemonic = MnemonicNumber(entry.mnemonic);
    if (mnemonic == kNoMnemonic && !entry.mnemonic.empty()) throw "a row of no mnemonic";
    for (std::size_t first = 0; first < kKinds; ++first) {
      for (std::size_t second = 0; second < kKinds; ++second) {
        if (!Takes(entry.forms[0], static_cast<OperandKind>(first)) ||
            !Takes(entry.forms[1], static_cast<OperandKind>(second))) {
          continue;
        }
        std::uint8_t& slot = index[SlotOf(mnemonic)][first][second];
        if (slot != 0) throw "two rows of a mnemonic take the same operands";
        slot = static_cast<std::uint8_t>(row + 1);
      }
    }
  }
  return index;
}();

}  // namespace pattern_index

// The row of the statement's mnemonic whose forms take its operands, or
// nullptr (an error S).
constexpr const PatternEntry* FindPattern(std::uint8_t mnemonic, const std::array<Operand, kMostOperands>& operands) {
  const std::uint8_t row = pattern_index::kIndex[pattern_index::SlotOf(mnemonic)]
                                                [static_cast<std::size_t>(operands[0].kind)]
                                                [static_cast<std::size_t>(operands[1].kind)];
  if (row == 0) return nullptr;
  const PatternEntry& entry = kClassPatternTable[row - 1];
  return Takes(entry.forms[2], operands[2].kind) ? &entry : nullptr;
}

}  // namespace trevanik
