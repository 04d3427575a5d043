// keyword_tables_test.cpp - the mnemonic and reserved operand name tables
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expression/operators.h"
#include "statement/keyword_tables.h"
#include "support/case_name.h"
#include "support/harness.h"

namespace trevanik {
namespace {

NameBuffer Name(std::string_view text) {
  NameBuffer name;
  name.length = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) name.chars[i] = text[i];
  return name;
}

struct MnemonicRow {
  const char* name;
  std::uint8_t instructionClass;
  std::uint8_t baseOpcode;
};

// The 57 words of the mnemonic field, written out from the instruction set.
const MnemonicRow kMnemonics[] = {
    {"DA", 11, 0xD4},   {"IF", 9, 0x00},    {"DW", 6, 0x00},     {"DS", 7, 0x00},
    {"DB", 8, 0x00},    {"RL", 11, 0x23},   {"RR", 11, 0x03},    {"JC", 26, 0x40},
    {"JB", 26, 0x20},   {"JZ", 26, 0x60},   {"ORG", 1, 0x00},    {"EQU", 2, 0x00},
    {"END", 4, 0x00},   {"SET", 3, 0x00},   {"BIT", 2, 0x01},    {"ADD", 12, 0x20},
    {"INC", 14, 0x00},  {"DEC", 15, 0x10},  {"MUL", 11, 0xA4},   {"DIV", 11, 0x84},
    {"ANL", 13, 0x50},  {"ORL", 13, 0x40},  {"XRL", 13, 0x60},   {"CLR", 16, 0xC0},
    {"CPL", 17, 0xB0},  {"RLC", 11, 0x33},  {"RRC", 11, 0x13},   {"MOV", 18, 0x00},
    {"POP", 21, 0xD0},  {"XCH", 23, 0xC0},  {"JNC", 26, 0x50},   {"JNB", 26, 0x30},
    {"JBC", 26, 0x10},  {"RET", 11, 0x22},  {"JMP", 31, 0x00},   {"JNZ", 26, 0x70},
    {"NOP", 11, 0x00},  {"ADDC", 12, 0x30}, {"CALL", 28, 0x12},  {"SUBB", 12, 0x90},
    {"SWAP", 11, 0xC4}, {"MOVC", 19, 0x93}, {"MOVX", 20, 0xE0},  {"PUSH", 21, 0xC0},
    {"SETB", 25, 0xD2}, {"RETI", 11, 0x32}, {"CJNE", 30, 0x00},  {"DJNZ", 29, 0xD5},
    {"DATA", 2, 0x02},  {"AJMP", 27, 0x01}, {"LJMP", 28, 0x02},  {"SJMP", 26, 0x80},
    {"XCHD", 24, 0x00}, {"ELSE", 32, 0x00}, {"ACALL", 27, 0x11}, {"ENDIF", 10, 0x00},
    {"LCALL", 28, 0x12},
};

TEST(MnemonicTable, FindsEveryWordWithItsClassAndBase) {
  EXPECT_EQ(std::size(kMnemonics), 57u);
  EXPECT_EQ(kMnemonicTable.size(), std::size(kMnemonics));
  for (const MnemonicRow& row : kMnemonics) {
    const auto* data = SearchKeywordTable<2>(kMnemonicTable, Name(row.name));
    ASSERT_NE(data, nullptr) << row.name;
    EXPECT_EQ((*data)[0], row.instructionClass) << row.name;
    EXPECT_EQ((*data)[1], row.baseOpcode) << row.name;
  }
}

TEST(MnemonicTable, CallIsLcall) {
  const auto* call = SearchKeywordTable<2>(kMnemonicTable, Name("CALL"));
  const auto* lcall = SearchKeywordTable<2>(kMnemonicTable, Name("LCALL"));
  ASSERT_NE(call, nullptr);
  ASSERT_NE(lcall, nullptr);
  EXPECT_EQ(*call, *lcall);
  EXPECT_EQ((*call)[0], 28);
  EXPECT_EQ((*call)[1], 0x12);
}

TEST(MnemonicTable, MatchesOnlyWholeWordsOfTheSameLength) {
  for (const char* word : {"X", "A", "MO", "MOVE", "MOVCX", "NO", "NOPS", "ACAL", "ACALLS", "ENDI",
                           "mov", "Mov", "R0", "DPTR", "ACC", ""}) {
    EXPECT_EQ(SearchKeywordTable<2>(kMnemonicTable, Name(word)), nullptr) << '"' << word << '"';
  }
}

struct OperandRow {
  const char* name;
  std::uint8_t code;
};

const OperandRow kOperandNames[] = {
    {"A", 0x10},  {"C", 0x31},  {"R0", 0x20}, {"R1", 0x21}, {"R2", 0x22},   {"R3", 0x23},
    {"R4", 0x24}, {"R5", 0x25}, {"R6", 0x26}, {"R7", 0x27}, {"AB", 0x30}, {"DPTR", 0x32},
};

TEST(OperandNameTable, FindsEveryReservedName) {
  EXPECT_EQ(kOperandNameTable.size(), std::size(kOperandNames));
  for (const OperandRow& row : kOperandNames) {
    const auto* data = SearchKeywordTable<1>(kOperandNameTable, Name(row.name));
    ASSERT_NE(data, nullptr) << row.name;
    EXPECT_EQ((*data)[0], row.code) << row.name;
  }
}

TEST(OperandNameTable, ThreeLetterAndOtherNamesAreNotReserved) {
  for (const char* word : {"ACC", "DPT", "R8", "R01", "B", "PC", "DPTRX", "DPH", "AB1", "a", "r0", ""}) {
    EXPECT_EQ(SearchKeywordTable<1>(kOperandNameTable, Name(word)), nullptr) << '"' << word << '"';
  }
}

// The index over a table finds what the search of the table finds: every
// name, and nothing for the names near them (one character changed, left
// out, added or doubled, prefixes, other lengths).
template <std::size_t K, std::size_t N>
void ExpectIndexAgreesWithSearch(const std::array<KeywordEntry<K>, N>& table, const KeywordIndex<K, N>& index) {
  std::vector<std::string> names;
  for (const KeywordEntry<K>& entry : table) {
    const std::string name(entry.name);
    ASSERT_EQ(index.Find(Name(name)), SearchKeywordTable<K>(table, Name(name))) << name;
    ASSERT_NE(index.Find(Name(name)), nullptr) << name;
    for (std::size_t at = 0; at <= name.size(); ++at) {
      for (const char c : std::string_view("ABCDEHIJLMNOPQRSTUVXYZ0123456789?_@")) {
        if (at < name.size()) names.push_back(name.substr(0, at) + c + name.substr(at + 1));  // changed
        names.push_back(name.substr(0, at) + c + name.substr(at));                            // added
      }
      if (at < name.size()) names.push_back(name.substr(0, at) + name.substr(at + 1));  // left out
      names.push_back(name.substr(0, at));                                                // a prefix
    }
    names.push_back(name + name);
  }
  for (const char* other : {"", "A", "AAAAAAA", "AAAAAAAA", "ACALLXYZ", "ENDIFENDIF", "\x01", "DPTR\x80"}) {
    names.push_back(other);
  }
  for (const std::string& name : names) {
    EXPECT_EQ(index.Find(Name(name)), SearchKeywordTable<K>(table, Name(name))) << '"' << name << '"';
  }
}

TEST(KeywordIndex, AgreesWithTheSearchOfEveryTable) {
  ExpectIndexAgreesWithSearch(kMnemonicTable, kMnemonicIndex);
  ExpectIndexAgreesWithSearch(kOperandNameTable, kOperandNameIndex);
  ExpectIndexAgreesWithSearch(kWordOperatorTable, kWordOperatorIndex);
}

TEST(KeywordIndex, KeysOfDifferentNamesDiffer) {
  EXPECT_NE(KeywordKey("A", 1), KeywordKey("A\0", 2));  // the length is part of the key
  EXPECT_NE(KeywordKey("AB", 2), KeywordKey("BA", 2));
  EXPECT_EQ(KeywordKey("MOV", 3), KeywordKey("MOVX", 3));
}

// A key built character by character is the key of the name; a name of
// more than 7 characters finds nothing.
TEST(KeywordIndex, KeysBuiltAsTheNameIsRead) {
  for (const std::string_view name : {"", "A", "MOV", "ENDIF", "ABCDEFG", "ABCDEFGH", "LCALLLCALL"}) {
    KeywordKeyBuilder builder;
    for (const char c : name) builder.Add(static_cast<std::uint8_t>(c));
    EXPECT_EQ(builder.Length(), name.size());
    if (name.size() <= kLongestIndexedKeyword) {
      EXPECT_EQ(builder.Key(), KeywordKey(name.data(), name.size())) << name;
    } else {
      EXPECT_EQ(kMnemonicIndex.Find(builder.Key()), nullptr) << name;
    }
  }
  for (const KeywordEntry<2>& entry : kMnemonicTable) {
    KeywordKeyBuilder builder;
    for (const char c : entry.name) builder.Add(static_cast<std::uint8_t>(c));
    EXPECT_EQ(kMnemonicIndex.Find(builder.Key()), &entry.data) << entry.name;
  }
}

// The same look-ups seen through a whole statement.
struct SpellingCase {
  const char* line;
  std::vector<std::uint8_t> bytes;
  char letter;
};

const SpellingCase kSpellings[] = {
    {"  MOV A,#1",      {0x74, 0x01},       ' '},
    {"  mov a,#1",      {0x74, 0x01},       ' '},
    {"  Mov A,#1",      {0x74, 0x01},       ' '},
    {"  mOv a,#1",      {0x74, 0x01},       ' '},
    {"  MO A,#1",       {},                 'S'},
    {"  MOVE A,#1",     {},                 'S'},
    {"  X",             {},                 'S'},
    {"  CALL 1234H",    {0x12, 0x12, 0x34}, ' '},
    {"  LCALL 1234H",   {0x12, 0x12, 0x34}, ' '},
    {"  call 1234H",    {0x12, 0x12, 0x34}, ' '},
    {"  INC dptr",      {0xA3},             ' '},
    {"  MUL ab",        {0xA4},             ' '},
    {"  CLR c",         {0xC3},             ' '},
    {"  MOV a,r7",      {0xEF},             ' '},
};

class Spellings : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(Spellings, AreFoundRegardlessOfCase) {
  const testing::LineResult result = testing::AssembleStatement(GetParam().line);
  EXPECT_EQ(result.bytes, GetParam().bytes) << GetParam().line;
  EXPECT_EQ(result.letter, GetParam().letter) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Keywords, Spellings, ::testing::ValuesIn(kSpellings),
                         testing::NameBy<&SpellingCase::line>{});

}  // namespace
}  // namespace trevanik
