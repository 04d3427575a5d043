// symbol_definition_test.cpp - labels and equates across the three passes
#include "symbols/symbol_definition.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"

namespace trevanik {
namespace {

using testing::LineResult;
using testing::StatementRunner;

// Runs `program` line by line as passes 1, 2 and 3, each starting at
// `origin`, and keeps every line's result per pass.
class ThreePasses {
 public:
  explicit ThreePasses(std::vector<std::string_view> program, std::uint16_t origin = 0) {
    for (std::uint8_t pass = 1; pass <= 3; ++pass) {
      runner_.SetPass(pass);
      runner_.SetLocation(origin);
      for (std::string_view line : program) results_[pass - 1].push_back(runner_.Run(line));
    }
  }

  // The line's letters in passes 1, 2 and 3, e.g. " MM".
  std::string Letters(std::size_t line) const {
    return {results_[0][line].letter, results_[1][line].letter, results_[2][line].letter};
  }
  const LineResult& In(std::uint8_t pass, std::size_t line) const { return results_[pass - 1][line]; }
  const SymbolData* Find(std::string_view name) { return runner_.Context().symbols.Find(name); }

 private:
  StatementRunner runner_;
  std::array<std::vector<LineResult>, 3> results_;
};

TEST(SymbolDefinitionTest, ALabelTakesTheStatementAddress) {
  ThreePasses run({"LOOP: NOP", "HERE:", "  NOP", "THERE MOV A,#1"}, 0x0100);
  ASSERT_NE(run.Find("LOOP"), nullptr);
  EXPECT_EQ(run.Find("LOOP")->value, 0x0100);
  EXPECT_EQ(run.Find("LOOP")->flags, 0x00);
  EXPECT_EQ(run.Find("HERE")->value, 0x0101);  // the next statement's first byte
  EXPECT_EQ(run.Find("THERE")->value, 0x0102);
  for (std::size_t line = 0; line < 4; ++line) EXPECT_EQ(run.Letters(line), "   ") << line;
  EXPECT_EQ(run.In(3, 0).address, 0x0100);
}

TEST(SymbolDefinitionTest, AnEquateDefinedTwiceIsMarkedOnEveryLine) {
  ThreePasses run({"X EQU 5", "X EQU 5", "  MOV A,#X"});
  EXPECT_EQ(run.Letters(0), " MM");
  EXPECT_EQ(run.Letters(1), " MM");
  EXPECT_EQ(run.Find("X")->value, 5);
  EXPECT_EQ(run.In(3, 2).bytes, (std::vector<std::uint8_t>{0x74, 0x05}));
}

TEST(SymbolDefinitionTest, ALabelDefinedTwiceKeepsItsFirstValue) {
  ThreePasses run({"L: NOP", "L: NOP"});
  EXPECT_EQ(run.Letters(0), " MM");
  EXPECT_EQ(run.Letters(1), " MM");
  EXPECT_EQ(run.Find("L")->value, 0x0000);
  EXPECT_NE(run.Find("L")->flags & symbol_flag::kMultipleMark, 0);
}

TEST(SymbolDefinitionTest, SetMayRedefineAndReferencesFollowIt) {
  ThreePasses run({"N SET 1", "  MOV A,#N", "N SET 2", "  MOV A,#N"});
  for (std::uint8_t pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(run.In(pass, 1).bytes, (std::vector<std::uint8_t>{0x74, 0x01}));
    EXPECT_EQ(run.In(pass, 3).bytes, (std::vector<std::uint8_t>{0x74, 0x02}));
    EXPECT_EQ(run.In(pass, 0).address, 1);
    EXPECT_EQ(run.In(pass, 2).address, 2);
  }
  for (std::size_t line = 0; line < 4; ++line) EXPECT_EQ(run.Letters(line), "   ") << line;
  EXPECT_EQ(run.Find("N")->flags, symbol_flag::kSetMark);
}

TEST(SymbolDefinitionTest, SetAndEquOnOneNameAreAMultipleDefinition) {
  ThreePasses equFirst({"X EQU 1", "X SET 2"});
  EXPECT_EQ(equFirst.Letters(0), " MM");
  EXPECT_EQ(equFirst.Letters(1), " MM");
  EXPECT_EQ(equFirst.Find("X")->value, 1);

  ThreePasses setFirst({"Y SET 1", "Y EQU 2"});
  EXPECT_EQ(setFirst.Letters(0), " MM");
  EXPECT_EQ(setFirst.Letters(1), " MM");
  EXPECT_EQ(setFirst.Find("Y")->value, 1);
}

TEST(SymbolDefinitionTest, RedefiningAPredefinedNameIsAMultipleDefinition) {
  ThreePasses run({"ACC EQU 5", "  MOV A,#ACC"});
  EXPECT_EQ(run.Letters(0), " MM");
  EXPECT_EQ(run.Find("ACC")->value, 0xE0);
  EXPECT_NE(run.Find("ACC")->flags, symbol_flag::kUnreferencedMark);  // listed
  EXPECT_NE(run.Find("ACC")->flags & symbol_flag::kMultipleMark, 0);
  EXPECT_EQ(run.In(3, 1).bytes, (std::vector<std::uint8_t>{0x74, 0xE0}));
}

TEST(SymbolDefinitionTest, ReservedWordsAreNotDefined) {
  struct Case {
    std::string_view line;
    std::string_view name;
  };
  const std::vector<Case> cases = {
      {"MOV: NOP", "MOV"},     {"DPTR: NOP", "DPTR"}, {"ENDIF: NOP", "ENDIF"},
      {"A: NOP", "A"},         {"R3 EQU 5", "R3"},    {"AB: NOP", "AB"},
      {"c: NOP", "C"},         {"org: NOP", "ORG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    ThreePasses run({c.line});
    EXPECT_EQ(run.Letters(0), "WWW");
    EXPECT_EQ(run.Find(c.name), nullptr);
  }
}

TEST(SymbolDefinitionTest, OperatorWordsAndLongNamesAreOrdinaryLabels) {
  ThreePasses run({"AND: NOP", "HIGH EQU 1", "MOVXY: NOP", "DPTRX: NOP", "  MOV A,#HIGH"}, 0x10);
  for (std::size_t line = 0; line < 5; ++line) EXPECT_EQ(run.Letters(line), "   ") << line;
  EXPECT_EQ(run.Find("AND")->value, 0x10);
  EXPECT_EQ(run.Find("HIGH")->value, 1);
  EXPECT_EQ(run.Find("MOVXY")->value, 0x11);
  EXPECT_EQ(run.Find("DPTRX")->value, 0x12);
  EXPECT_EQ(run.In(3, 4).bytes, (std::vector<std::uint8_t>{0x74, 0x01}));
}

TEST(SymbolDefinitionTest, AnEquateWithoutALabel) {
  ThreePasses run({"  EQU 5", "  SET 7"});
  EXPECT_EQ(run.Letters(0), "SSS");
  EXPECT_EQ(run.Letters(1), "SSS");
  EXPECT_EQ(run.In(3, 0).address, 0x0005);  // the listing shows the value
  EXPECT_EQ(run.In(3, 1).address, 0x0007);
  EXPECT_EQ(run.In(3, 1).nextLocation, 0x0000);
}

TEST(SymbolDefinitionTest, RegisterEquates) {
  ThreePasses run({"R EQU R3", "Q EQU 8003H", "  MOV A,R", "  MOV A,Q", "  INC R", "S EQU R", "  INC S+1"});
  for (std::size_t line = 0; line < 3; ++line) EXPECT_EQ(run.Letters(line), "   ") << line;
  EXPECT_EQ(run.Find("R")->value, 0x8003);
  EXPECT_TRUE(run.Find("R")->registerEquate);
  EXPECT_EQ(run.Find("Q")->value, 0x8003);  // a number, not a register
  EXPECT_FALSE(run.Find("Q")->registerEquate);
  EXPECT_TRUE(run.Find("S")->registerEquate);  // an EQU of a register equate
  EXPECT_EQ(run.In(3, 0).address, 0x8003);
  EXPECT_EQ(run.In(3, 2).bytes, (std::vector<std::uint8_t>{0xEB}));
  EXPECT_EQ(run.In(3, 3).bytes, (std::vector<std::uint8_t>{0xE5, 0x03}));
  EXPECT_EQ(run.Letters(3), "VVV");
  EXPECT_EQ(run.In(3, 4).bytes, (std::vector<std::uint8_t>{0x0B}));
  EXPECT_EQ(run.In(3, 6).bytes, (std::vector<std::uint8_t>{0x0C}));
}

TEST(SymbolDefinitionTest, AnEquateOfTheWrongFormStillDefines) {
  struct Case {
    std::string_view line;
    std::string_view name;
    std::uint16_t value;
  };
  const std::vector<Case> cases = {
      {"X EQU A",     "X", 0x0000},
      {"X EQU 1,2",   "X", 0x0001},
      {"X EQU",       "X", 0x0000},
      {"X DATA DPTR", "X", 0x0000},
      {"N SET R2",    "N", 0x0000},
      {"N BIT R3",    "N", 0x0000},  // only EQU takes a register
      {"N DATA R3",   "N", 0x0000},
      {"PTR EQU @R1", "PTR", 0x0000},  // '@' makes no definition
      {"X EQU @5",    "X", 0x0005},
      {"X DATA @30H", "X", 0x0030},
      {"X SET @5",    "X", 0x0005},
      {"X EQU #5",    "X", 0x0005},
      {"X BIT /20H",  "X", 0x0020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const std::string use = "  MOV A," + std::string(c.name);
    ThreePasses run({c.line, use});
    EXPECT_EQ(run.Letters(0), "SSS");
    ASSERT_NE(run.Find(c.name), nullptr);
    EXPECT_EQ(run.Find(c.name)->value, c.value);
    EXPECT_FALSE(run.Find(c.name)->registerEquate);
    EXPECT_EQ(run.In(3, 0).address, c.value);
    EXPECT_EQ(run.In(3, 1).bytes.size(), 2u);  // MOV A,direct: no register
  }
}

TEST(SymbolDefinitionTest, SetOfARegisterEquateIsTheWrongForm) {
  ThreePasses run({"R EQU R2", "N SET R", "M SET 8002H"});
  EXPECT_EQ(run.Letters(1), "SSS");  // the operand became the register R2
  EXPECT_EQ(run.Find("N")->value, 0x8002);
  EXPECT_FALSE(run.Find("N")->registerEquate);
  EXPECT_EQ(run.Letters(2), "   ");  // a number
  EXPECT_EQ(run.Find("M")->value, 0x8002);
}

// A program written for an assembler that does not know a name of the chip
// may define it itself: again with the same value is no second definition.
TEST(SymbolDefinitionTest, APredefinedNameDefinedAgainWithItsOwnValueIsAccepted) {
  ThreePasses run({"PCON EQU 87H", "ACC DATA 0E0H", "  ORL PCON,#80H", "B EQU 5", "SP SET 81H", "P1 EQU 90H",
                   "P1 EQU 90H"});
  EXPECT_EQ(run.Letters(0), "   ");
  EXPECT_EQ(run.Letters(1), "   ");
  EXPECT_EQ(run.In(3, 2).bytes, (std::vector<std::uint8_t>{0x43, 0x87, 0x80}));
  EXPECT_EQ(run.Letters(3), " MM");  // another value: a second definition
  EXPECT_EQ(run.Letters(4), " MM");  // SET never redefines a name of the chip
  EXPECT_EQ(run.Letters(5), " MM");  // defined twice by the program itself
  EXPECT_EQ(run.Letters(6), " MM");
  EXPECT_EQ(run.Find("PCON")->flags, 0x00);  // listed in the symbol table
  EXPECT_EQ(run.Find("B")->value, 0xF0);
}

TEST(SymbolDefinitionTest, BitAndDataAreEquates) {
  ThreePasses run({"FLAG BIT 20H.3", "BUF DATA 30H", "  SETB FLAG", "  MOV BUF,A"});
  for (std::size_t line = 0; line < 4; ++line) EXPECT_EQ(run.Letters(line), "   ") << line;
  EXPECT_EQ(run.Find("FLAG")->value, 0x03);
  EXPECT_EQ(run.Find("BUF")->value, 0x30);
  EXPECT_EQ(run.In(3, 2).bytes, (std::vector<std::uint8_t>{0xD2, 0x03}));
  EXPECT_EQ(run.In(3, 3).bytes, (std::vector<std::uint8_t>{0xF5, 0x30}));
}

TEST(SymbolDefinitionTest, AForwardEquateIsCorrectedInPassTwo) {
  ThreePasses run({"X EQU Y", "Y EQU 7"});
  EXPECT_EQ(run.Letters(0), "UP ");
  EXPECT_EQ(run.Letters(1), "   ");
  EXPECT_EQ(run.In(1, 0).address, 0);
  EXPECT_EQ(run.In(2, 0).address, 7);
  EXPECT_EQ(run.Find("X")->value, 7);
}

TEST(SymbolDefinitionTest, ALabelThatMovesIsAPhaseError) {
  // Pass 1 reserves 0 bytes (N is not yet known), passes 2 and 3 three.
  ThreePasses run({"  DS N", "L: NOP", "N EQU 3"});
  EXPECT_EQ(run.Letters(0), "U  ");
  EXPECT_EQ(run.Letters(1), " P ");
  EXPECT_EQ(run.Find("L")->value, 0x0003);
}

// A name that pass 1 did not meet (it stood in a block pass 1 skipped) is
// defined from the pass that meets it, with P there: the state has changed.
TEST(SymbolDefinitionTest, ANameUnknownToPassOneIsAPhaseErrorAndDefinedFromThen) {
  StatementRunner runner;
  runner.SetPass(2);
  EXPECT_EQ(runner.Run("NEW: NOP").letter, 'P');
  EXPECT_EQ(runner.Run("NEW2 EQU 5").letter, 'P');
  EXPECT_EQ(runner.Run("TEXT: DB 1").letter, ' ');  // DB lines excepted
  ASSERT_NE(runner.Context().symbols.Find("NEW"), nullptr);
  EXPECT_EQ(runner.Context().symbols.Find("NEW2")->value, 5);
  EXPECT_NE(runner.Context().symbols.Find("TEXT"), nullptr);
  runner.SetPass(3);
  runner.SetLocation(0);
  EXPECT_EQ(runner.Run("NEW: NOP").letter, ' ');
  EXPECT_EQ(runner.Run("NEW3: NOP").letter, 'P');
}

// A name the pass before did not define (its block became skipped) is
// withdrawn: a reference is U, the symbol table lists it no more, and a
// pass that defines it again brings it back.
TEST(SymbolDefinitionTest, ANameTheLastPassDidNotDefineIsWithdrawn) {
  StatementRunner runner;
  runner.SetPass(1);
  EXPECT_EQ(runner.Run("GONE: NOP").letter, ' ');
  runner.SetPass(2);  // a pass that does not define GONE
  runner.SetPass(3);
  EXPECT_EQ(runner.Run("  LJMP GONE").letter, 'U');
  EXPECT_TRUE(runner.Context().symbols.Find("GONE")->withdrawn);
  runner.SetPass(3);  // the same pass: only the code is forgotten
  runner.SetLocation(0);
  EXPECT_EQ(runner.Run("GONE: NOP").letter, ' ');
  EXPECT_EQ(runner.Run("  LJMP GONE").letter, ' ');
}

// Two definitions that pass 1 did not both meet are still a multiple
// definition.
TEST(SymbolDefinitionTest, ASecondDefinitionFirstMetAfterPassOneIsMultiple) {
  StatementRunner runner;
  runner.SetPass(1);
  EXPECT_EQ(runner.Run("X EQU 1").letter, ' ');
  runner.SetPass(2);
  EXPECT_EQ(runner.Run("X EQU 1").letter, ' ');
  EXPECT_EQ(runner.Run("X EQU 2").letter, 'M');
  EXPECT_EQ(runner.Context().symbols.Find("X")->value, 1);
}

TEST(SymbolDefinitionTest, ALabelOnAnOrgLineIsNeverDefined) {
  ThreePasses run({"START ORG 100H", "  MOV A,#START"});
  EXPECT_EQ(run.Find("START"), nullptr);
  EXPECT_EQ(run.Letters(1), "UUU");
}

TEST(SymbolDefinitionTest, AnEarlierLetterOfTheLineStays) {
  // The operand's U comes before the S of a missing label.
  ThreePasses run({"  EQU NOWHERE", "Z EQU NOWHERE", "Z EQU 1"});
  EXPECT_EQ(run.Letters(0), "UUU");
  EXPECT_EQ(run.Letters(1), "UUU");  // before the M of passes 2 and 3
  EXPECT_EQ(run.Letters(2), " MM");
}

}  // namespace
}  // namespace trevanik
