// keyword_tables.h - the mnemonic and reserved operand name tables
//
// Both tables are grouped by name length, shortest first, as
// SearchKeywordTable searches them; within a group the entries keep their
// stored order. The look-ups go through a perfect-hash index over each.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "statement/statement.h"
#include "symbols/keyword_search.h"

namespace trevanik {

// OperandCode of a reserved operand name: the type in the high nibble, the
// register number or subtype low.
namespace operand_code {
inline constexpr std::uint8_t kAccumulator = 0x10;  // A
inline constexpr std::uint8_t kRegister = 0x20;     // R0..R7: + register number
inline constexpr std::uint8_t kPairAB = 0x30;       // AB
inline constexpr std::uint8_t kCarry = 0x31;        // C
inline constexpr std::uint8_t kDptr = 0x32;         // DPTR
}  // namespace operand_code

// InstructionClass numbers.
namespace instruction_class {
inline constexpr std::uint8_t kNone = 0;      // label-only line
inline constexpr std::uint8_t kOrg = 1;
inline constexpr std::uint8_t kEquate = 2;    // EQU, BIT, DATA
inline constexpr std::uint8_t kSet = 3;
inline constexpr std::uint8_t kEnd = 4;
// 5 is carried by no name
inline constexpr std::uint8_t kDw = 6;
inline constexpr std::uint8_t kDs = 7;
inline constexpr std::uint8_t kDb = 8;
inline constexpr std::uint8_t kIf = 9;
inline constexpr std::uint8_t kEndif = 10;
inline constexpr std::uint8_t kOneByte = 11;
inline constexpr std::uint8_t kArithmetic = 12;
inline constexpr std::uint8_t kLogical = 13;
inline constexpr std::uint8_t kInc = 14;
inline constexpr std::uint8_t kDec = 15;
inline constexpr std::uint8_t kClr = 16;
inline constexpr std::uint8_t kCpl = 17;
inline constexpr std::uint8_t kMov = 18;
inline constexpr std::uint8_t kMovc = 19;
inline constexpr std::uint8_t kMovx = 20;
inline constexpr std::uint8_t kStack = 21;
// 22 is carried by no name
inline constexpr std::uint8_t kXch = 23;
inline constexpr std::uint8_t kXchd = 24;
inline constexpr std::uint8_t kSetb = 25;
inline constexpr std::uint8_t kShortJump = 26;
inline constexpr std::uint8_t kAbsoluteJump = 27;
inline constexpr std::uint8_t kLongJump = 28;
inline constexpr std::uint8_t kDjnz = 29;
inline constexpr std::uint8_t kCjne = 30;
inline constexpr std::uint8_t kJmp = 31;
inline constexpr std::uint8_t kElse = 32;
inline constexpr std::uint8_t kCount = 33;
}  // namespace instruction_class

// MnemonicTable: name, {InstructionClass, BaseOpcode}. BaseOpcode is the
// first opcode of the family in the 8051's opcode map (classes 11, 12, 13,
// 21, 26, 27 and 28; every form's own opcode stands in the class pattern
// table); the other instructions and the directives carry what the table
// has always held.
inline constexpr std::array<KeywordEntry<2>, 57> kMnemonicTable{{
    // name     class                            base
    {"DA",    {instruction_class::kOneByte,      0xD4}},
    {"IF",    {instruction_class::kIf,           0x00}},
    {"DW",    {instruction_class::kDw,           0x00}},
    {"DS",    {instruction_class::kDs,           0x00}},
    {"DB",    {instruction_class::kDb,           0x00}},
    {"RL",    {instruction_class::kOneByte,      0x23}},
    {"RR",    {instruction_class::kOneByte,      0x03}},
    {"JC",    {instruction_class::kShortJump,    0x40}},
    {"JB",    {instruction_class::kShortJump,    0x20}},
    {"JZ",    {instruction_class::kShortJump,    0x60}},
    {"ORG",   {instruction_class::kOrg,          0x00}},
    {"EQU",   {instruction_class::kEquate,       0x00}},
    {"END",   {instruction_class::kEnd,          0x00}},
    {"SET",   {instruction_class::kSet,          0x00}},
    {"BIT",   {instruction_class::kEquate,       0x00}},
    {"ADD",   {instruction_class::kArithmetic,   0x20}},
    {"INC",   {instruction_class::kInc,          0x00}},  // base not read
    {"DEC",   {instruction_class::kDec,          0x10}},  // base not read
    {"MUL",   {instruction_class::kOneByte,      0xA4}},
    {"DIV",   {instruction_class::kOneByte,      0x84}},
    {"ANL",   {instruction_class::kLogical,      0x50}},
    {"ORL",   {instruction_class::kLogical,      0x40}},
    {"XRL",   {instruction_class::kLogical,      0x60}},
    {"CLR",   {instruction_class::kClr,          0xC0}},  // base not read
    {"CPL",   {instruction_class::kCpl,          0xB0}},  // base not read
    {"RLC",   {instruction_class::kOneByte,      0x33}},
    {"RRC",   {instruction_class::kOneByte,      0x13}},
    {"MOV",   {instruction_class::kMov,          0x00}},  // base not read
    {"POP",   {instruction_class::kStack,        0xD0}},
    {"XCH",   {instruction_class::kXch,          0xC0}},  // base not read
    {"JNC",   {instruction_class::kShortJump,    0x50}},
    {"JNB",   {instruction_class::kShortJump,    0x30}},
    {"JBC",   {instruction_class::kShortJump,    0x10}},
    {"RET",   {instruction_class::kOneByte,      0x22}},
    {"JMP",   {instruction_class::kJmp,          0x00}},  // base not read
    {"JNZ",   {instruction_class::kShortJump,    0x70}},
    {"NOP",   {instruction_class::kOneByte,      0x00}},
    {"ADDC",  {instruction_class::kArithmetic,   0x30}},
    {"CALL",  {instruction_class::kLongJump,     0x12}},
    {"SUBB",  {instruction_class::kArithmetic,   0x90}},
    {"SWAP",  {instruction_class::kOneByte,      0xC4}},
    {"MOVC",  {instruction_class::kMovc,         0x93}},  // base not read
    {"MOVX",  {instruction_class::kMovx,         0xE0}},  // base not read
    {"PUSH",  {instruction_class::kStack,        0xC0}},
    {"SETB",  {instruction_class::kSetb,         0xD2}},  // base not read
    {"RETI",  {instruction_class::kOneByte,      0x32}},
    {"CJNE",  {instruction_class::kCjne,         0x00}},  // base not read
    {"DJNZ",  {instruction_class::kDjnz,         0xD5}},  // base not read
    {"DATA",  {instruction_class::kEquate,       0x00}},
    {"AJMP",  {instruction_class::kAbsoluteJump, 0x01}},
    {"LJMP",  {instruction_class::kLongJump,     0x02}},
    {"SJMP",  {instruction_class::kShortJump,    0x80}},
    {"XCHD",  {instruction_class::kXchd,         0x00}},  // base not read
    {"ELSE",  {instruction_class::kElse,         0x00}},
    {"ACALL", {instruction_class::kAbsoluteJump, 0x11}},
    {"ENDIF", {instruction_class::kEndif,        0x00}},
    {"LCALL", {instruction_class::kLongJump,     0x12}},
}};
inline constexpr std::size_t kLongestMnemonic = 5;
inline constexpr KeywordIndex kMnemonicIndex{kMnemonicTable};
static_assert(kMnemonicTable.size() < kNoMnemonic, "mnemonics numbered in a byte");

// The {InstructionClass, BaseOpcode} of the mnemonic or directive `name`, or
// nullptr.
inline const std::array<std::uint8_t, 2>* MnemonicOf(const NameBuffer& name) {
  if (name.length > kLongestMnemonic) return nullptr;
  return kMnemonicIndex.Find(name);
}

// The number of the MnemonicTable entry named `name`, or kNoMnemonic.
constexpr std::uint8_t MnemonicNumber(std::string_view name) {
  for (std::size_t i = 0; i < kMnemonicTable.size(); ++i) {
    if (kMnemonicTable[i].name == name) return static_cast<std::uint8_t>(i);
  }
  return kNoMnemonic;
}

// OperandNameTable: name, {OperandCode}.
inline constexpr std::array<KeywordEntry<1>, 12> kOperandNameTable{{
    {"A",    {operand_code::kAccumulator}},
    {"C",    {operand_code::kCarry}},
    {"R0",   {operand_code::kRegister + 0}},
    {"R1",   {operand_code::kRegister + 1}},
    {"R2",   {operand_code::kRegister + 2}},
    {"R3",   {operand_code::kRegister + 3}},
    {"R4",   {operand_code::kRegister + 4}},
    {"R5",   {operand_code::kRegister + 5}},
    {"R6",   {operand_code::kRegister + 6}},
    {"R7",   {operand_code::kRegister + 7}},
    {"AB",   {operand_code::kPairAB}},
    {"DPTR", {operand_code::kDptr}},
}};
inline constexpr std::size_t kLongestOperandName = 4;
inline constexpr KeywordIndex kOperandNameIndex{kOperandNameTable};

// The OperandCode of the reserved operand name `name`, or nullptr.
inline const std::array<std::uint8_t, 1>* OperandNameOf(const NameBuffer& name) {
  if (name.length > kLongestOperandName) return nullptr;
  return kOperandNameIndex.Find(name);
}

}  // namespace trevanik
