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

// Tests the keyword tables, their direct search and the indexes built over them. The tables are
// first checked for the layout the search depends on, with fixed words that must or must not be
// found. The index is then held to the search: both must return the same entry, or both nothing,
// for the same name. The last cases send whole lines through the assembler, so folding of case and
// look-up are seen together. Look-up words pass through this helper, which copies the characters
// without checking the size, so a text must fit the buffer.
NameBuffer Name(std::string_view text) {
  NameBuffer name;
  name.length = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) name.chars[i] = text[i];
  return name;
}

// The properties a keyword table must have for its searches: names in
// upper case, grouped by length with the shortest first, each name once, and
// every entry found by the search under its own name (the round trip).
template <std::size_t K, std::size_t N>
void ExpectSearchableTable(const std::array<KeywordEntry<K>, N>& table) {
  // Holds the size of the entry before, so equal lengths pass and a drop fails: 1, 3, 3, 4 is
  // accepted, 3, 4, 3 is not.
  std::size_t length = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view name = table[i].name;
    ASSERT_FALSE(name.empty());
    EXPECT_GE(name.size(), length) << name << " stands after a longer name";
    length = name.size();
    // The cast to an unsigned byte keeps a character from 80H up from reaching the fold as a
    // negative number.
    for (const char c : name) EXPECT_EQ(c, static_cast<char>(FoldUpper(static_cast<std::uint8_t>(c)))) << name;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(table[j].name, name) << "twice in the table";
    // Compares addresses, not contents. CALL and LCALL hold equal data, so a search that returned
    // the wrong one of them would still be noticed.
    EXPECT_EQ(SearchKeywordTable<K>(table, Name(name)), &table[i].data) << name;
  }
}

TEST(MnemonicTable, IsSearchableAndEveryWordHasAClass) {
  ExpectSearchableTable(kMnemonicTable);
  for (const KeywordEntry<2>& entry : kMnemonicTable) {
    // The first data byte is the class; kCount is an exclusive bound.
    EXPECT_LT(entry.data[0], instruction_class::kCount) << entry.name;
    EXPECT_LE(entry.name.size(), kLongestMnemonic) << entry.name;
  }
}

TEST(MnemonicTable, CallIsLcall) {
  const auto* call = SearchKeywordTable<2>(kMnemonicTable, Name("CALL"));
  const auto* lcall = SearchKeywordTable<2>(kMnemonicTable, Name("LCALL"));
  ASSERT_NE(call, nullptr);
  ASSERT_NE(lcall, nullptr);
  // Compares the contents behind the pointers, because the two words are separate entries at
  // different addresses.
  EXPECT_EQ(*call, *lcall);
  EXPECT_EQ((*call)[0], 28);
  EXPECT_EQ((*call)[1], 0x12);
}

TEST(MnemonicTable, MatchesOnlyWholeWordsOfTheSameLength) {
  // Covers cut and lengthened mnemonics, operand names and the empty word. The search itself does
  // not fold case, so mov must be folded before it is looked up.
  for (const char* word : {"X", "A", "MO", "MOVE", "MOVCX", "NO", "NOPS", "ACAL", "ACALLS", "ENDI",
                           "mov", "Mov", "R0", "DPTR", "ACC", ""}) {
    EXPECT_EQ(SearchKeywordTable<2>(kMnemonicTable, Name(word)), nullptr) << '"' << word << '"';
  }
}

TEST(WordOperatorTable, IsSearchable) { ExpectSearchableTable(kWordOperatorTable); }

TEST(OperandNameTable, IsSearchableAndRnNamesRegisterN) {
  ExpectSearchableTable(kOperandNameTable);
  for (const KeywordEntry<1>& entry : kOperandNameTable) {
    EXPECT_LE(entry.name.size(), kLongestOperandName) << entry.name;
    const bool workingRegister = entry.name.size() == 2 && entry.name[0] == 'R';
    if (workingRegister) {
      // The register number comes from the digit: R7 must carry kRegister + 7.
      EXPECT_EQ(entry.data[0], operand_code::kRegister + (entry.name[1] - '0')) << entry.name;
    } else {
      // The upper four bits tell registers from the other names, so no other name may share them.
      EXPECT_NE(entry.data[0] & 0xF0, operand_code::kRegister) << entry.name;
    }
  }
}

TEST(OperandNameTable, ThreeLetterAndOtherNamesAreNotReserved) {
  // R8 lies just past R7. ACC, B, PC and DPH are left to be ordinary names, and lower case is not
  // found here either.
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
    // Equal pointers alone could both be null, so the next line also demands a hit.
    ASSERT_EQ(index.Find(Name(name)), SearchKeywordTable<K>(table, Name(name))) << name;
    ASSERT_NE(index.Find(Name(name)), nullptr) << name;
    // Runs one past the last character, so that a character is also added at the end and the full
    // name counts as a prefix.
    for (std::size_t at = 0; at <= name.size(); ++at) {
      // A changed name may be a keyword again, as MOVX becomes MOVC. The variants are therefore
      // compared with the search and not simply expected to be missing.
      for (const char c : std::string_view("ABCDEHIJLMNOPQRSTUVXYZ0123456789?_@")) {
        if (at < name.size()) names.push_back(name.substr(0, at) + c + name.substr(at + 1));  // changed
        names.push_back(name.substr(0, at) + c + name.substr(at));                            // added
      }
      if (at < name.size()) names.push_back(name.substr(0, at) + name.substr(at + 1));  // left out
      names.push_back(name.substr(0, at));                                                // a prefix
    }
    names.push_back(name + name);
  }
  // Includes words of 7 and 8 characters, on both sides of the longest indexed length, and bytes
  // outside the printable range.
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
  // Reads just the stated number of characters, so MOVX cut at 3 gives the key of MOV.
  EXPECT_EQ(KeywordKey("MOV", 3), KeywordKey("MOVX", 3));
}

// A key built character by character is the key of the name; a name of
// more than 7 characters finds nothing.
TEST(KeywordIndex, KeysBuiltAsTheNameIsRead) {
  for (const std::string_view name : {"", "A", "MOV", "ENDIF", "ABCDEFG", "ABCDEFGH", "LCALLLCALL"}) {
    KeywordKeyBuilder builder;
    for (const char c : name) builder.Add(static_cast<std::uint8_t>(c));
    // The count goes on past the longest indexed keyword, up to 10 for LCALLLCALL.
    EXPECT_EQ(builder.Length(), name.size());
    if (name.size() <= kLongestIndexedKeyword) {
      EXPECT_EQ(builder.Key(), KeywordKey(name.data(), name.size())) << name;
    } else {
      // The key of an overlong name must match no entry, so a caller can look it up without
      // testing the length first.
      EXPECT_EQ(kMnemonicIndex.Find(builder.Key()), nullptr) << name;
    }
  }
  for (const KeywordEntry<2>& entry : kMnemonicTable) {
    KeywordKeyBuilder builder;
    for (const char c : entry.name) builder.Add(static_cast<std::uint8_t>(c));
    // Checks the address again, so the built key must lead to the word's own entry.
    EXPECT_EQ(kMnemonicIndex.Find(builder.Key()), &entry.data) << entry.name;
  }
}

// The same look-ups seen through a whole statement.
struct SpellingCase {
  // Serves both as the input and as the source of the case's test name.
  const char* line;
  // Empty where the statement fails, since a line with S emits nothing.
  std::vector<std::uint8_t> bytes;
  // The error letter; a blank means that the line has no error.
  char letter;
};

// Mnemonics and operand names are both tried in lower case. MO and MOVE show that a near miss is
// an error and not an abbreviation.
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
