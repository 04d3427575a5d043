// keyword_tables.h - the mnemonic and reserved operand name tables
//
// Both tables are grouped by name length, shortest first, and searched with
// SearchKeywordTable. Within a group the entries keep their stored order.
#pragma once

#include <array>
#include <cstdint>

#include "symbols/keyword_search.h"

namespace trevanik {

// InstructionClass numbers.
namespace instruction_class {
inline constexpr std::uint8_t kNone = 0;      // label-only line
inline constexpr std::uint8_t kOrg = 1;
inline constexpr std::uint8_t kEquate = 2;    // EQU, BIT, DATA
inline constexpr std::uint8_t kSet = 3;
inline constexpr std::uint8_t kEnd = 4;
inline constexpr std::uint8_t kDataByte = 5;  // carried by no name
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
inline constexpr std::uint8_t kUnused22 = 22;  // carried by no name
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

// MnemonicTable: name, {InstructionClass, BaseOpcode}.
inline constexpr std::array<KeywordEntry<2>, 57> kMnemonicTable{{
    // name    class  base
    {"DA",    {11, 0xD4}},
    {"IF",    { 9, 0x00}},
    {"DW",    { 6, 0x00}},
    {"DS",    { 7, 0x00}},
    {"DB",    { 8, 0x00}},
    {"RL",    {11, 0x23}},
    {"RR",    {11, 0x03}},
    {"JC",    {26, 0x40}},
    {"JB",    {26, 0x20}},
    {"JZ",    {26, 0x60}},
    {"ORG",   { 1, 0x00}},
    {"EQU",   { 2, 0x00}},
    {"END",   { 4, 0x00}},
    {"SET",   { 3, 0x00}},
    {"BIT",   { 2, 0x00}},
    {"ADD",   {12, 0x20}},
    {"INC",   {14, 0x00}},
    {"DEC",   {15, 0x10}},
    {"MUL",   {11, 0xA4}},
    {"DIV",   {11, 0x84}},
    {"ANL",   {13, 0x50}},
    {"ORL",   {13, 0x40}},
    {"XRL",   {13, 0x60}},
    {"CLR",   {16, 0xC0}},
    {"CPL",   {17, 0xB0}},
    {"RLC",   {11, 0x33}},
    {"RRC",   {11, 0x13}},
    {"MOV",   {18, 0x00}},
    {"POP",   {21, 0xD0}},
    {"XCH",   {23, 0xC0}},
    {"JNC",   {26, 0x50}},
    {"JNB",   {26, 0x30}},
    {"JBC",   {26, 0x10}},
    {"RET",   {11, 0x22}},
    {"JMP",   {31, 0x00}},
    {"JNZ",   {26, 0x70}},
    {"NOP",   {11, 0x00}},
    {"ADDC",  {12, 0x30}},
    {"CALL",  {28, 0x12}},
    {"SUBB",  {12, 0x90}},
    {"SWAP",  {11, 0xC4}},
    {"MOVC",  {19, 0x93}},
    {"MOVX",  {20, 0xE0}},
    {"PUSH",  {21, 0xC0}},
    {"SETB",  {25, 0xD2}},
    {"RETI",  {11, 0x32}},
    {"CJNE",  {30, 0x00}},
    {"DJNZ",  {29, 0xD5}},
    {"DATA",  { 2, 0x00}},
    {"AJMP",  {27, 0x01}},
    {"LJMP",  {28, 0x02}},
    {"SJMP",  {26, 0x80}},
    {"XCHD",  {24, 0x00}},
    {"ELSE",  {32, 0x00}},
    {"ACALL", {27, 0x11}},
    {"ENDIF", {10, 0x00}},
    {"LCALL", {28, 0x12}},
}};
inline constexpr std::size_t kLongestMnemonic = 5;

// OperandNameTable: name, {OperandCode}.
inline constexpr std::array<KeywordEntry<1>, 12> kOperandNameTable{{
    {"A",    {0x10}},
    {"C",    {0x31}},
    {"R0",   {0x20}},
    {"R1",   {0x21}},
    {"R2",   {0x22}},
    {"R3",   {0x23}},
    {"R4",   {0x24}},
    {"R5",   {0x25}},
    {"R6",   {0x26}},
    {"R7",   {0x27}},
    {"AB",   {0x30}},
    {"DPTR", {0x32}},
}};
inline constexpr std::size_t kLongestOperandName = 4;

}  // namespace trevanik
