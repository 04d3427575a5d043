// statement_parser_test.cpp - label and mnemonic fields, and the forms of CJNE, MOVC and JMP
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "statement/statement.h"
#include "support/case_name.h"
#include "support/harness.h"
#include "symbols/symbol_table.h"

namespace trevanik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The value a name has in the symbol table, if it is there.
std::optional<std::uint16_t> SymbolValue(testing::StatementRunner& runner, std::string_view name) {
  // A name that is absent gives nullopt, which equals no number. A test that expects the value 0
  // therefore still fails when the name was never defined.
  const SymbolData* data = std::as_const(runner.Context().symbols).Find(name);
  if (data == nullptr) return std::nullopt;
  return data->value;
}

// --- Lines that hold no statement ---

class NoStatement : public ::testing::TestWithParam<const char*> {};

// The run starts at 0100H rather than 0, so a location that is reset shows up as well as one that
// moves on. The cases with a statement behind the semicolon check that nothing after it is read,
// neither the label nor the mnemonic.
TEST_P(NoStatement, IsNoErrorAndProducesNothing) {
  testing::StatementRunner runner;
  runner.SetLocation(0x0100);
  const testing::LineResult result = runner.Run(GetParam());
  EXPECT_EQ(result.letter, ' ');
  EXPECT_TRUE(result.bytes.empty());
  EXPECT_EQ(result.nextLocation, 0x0100);
  EXPECT_TRUE(runner.Context().statement.Flag(line_flag::kNoStatement));
}

// Texts with no letter or digit are named by their index alone: "" becomes 0 and ";" becomes 3,
// while "   ; indented comment" becomes 5_indented_comment.
INSTANTIATE_TEST_SUITE_P(Parser, NoStatement, ::testing::Values("", " ", "        ", ";", "; a comment", "   ; indented comment",
                                           ";NOP", " ;LOOP: NOP"),
                         testing::NameByText{});

// A line in error still counts as a statement: 1ST: NOP is rejected with S in kFieldCases, yet the
// flag must stay clear for it.
TEST(Parser, StatementLinesDoNotSetNoStatement) {
  testing::StatementRunner runner;
  for (const char* line : {"  NOP", "  MOV A,DPTR", "  +", "1ST: NOP"}) {
    runner.Run(line);
    EXPECT_FALSE(runner.Context().statement.Flag(line_flag::kNoStatement)) << line;
  }
}

// --- Label and mnemonic fields (pass 1, at 0100H) ---

struct FieldCase {
  const char* line;
  // Empty both for a line in error and for a correct one that makes no code, such as ORG 100H; the
  // letter tells the two apart.
  Bytes bytes;
  // A blank means no error. W does not by itself stop the code: R0: NOP gets W and still yields
  // 00, whereas the S rows here yield no bytes.
  char letter;
  const char* label;  // the name defined at 0100H, or nullptr for none
};

// Column 1 decides how a first word without a colon is read: LOOP NOP defines LOOP, but the same
// text indented takes LOOP as an unknown mnemonic. A known mnemonic in column 1 stays a mnemonic
// unless a colon follows. ACALL 0100H gives 31 00 because bits 8 to 10 of the target, here 001, go
// into the top three bits of the opcode 11H, and the low byte follows. In the CFH rows the hex
// escape ends by itself, since neither O nor P is a hex digit.
const FieldCase kFieldCases[] = {
    // line                          bytes         letter  label
    {"  LOOP: NOP",                  {0x00},       ' ',    "LOOP"},
    {"LOOP: NOP",                    {0x00},       ' ',    "LOOP"},
    {"LOOP NOP",                     {0x00},       ' ',    "LOOP"},
    {"LOOP:NOP",                     {0x00},       ' ',    "LOOP"},
    {"LOOP:",                        {},           ' ',    "LOOP"},
    {"LOOP",                         {},           ' ',    "LOOP"},
    {"LOOP ;comment",                {},           ' ',    "LOOP"},
    {"LOOP;comment",                 {},           ' ',    "LOOP"},
    {"  LOOP:",                      {},           ' ',    "LOOP"},
    {"  LOOP: ;comment",             {},           ' ',    "LOOP"},
    {"loop: mov a,r0",               {0xE8},       ' ',    "LOOP"},
    {"Loop2_?: NOP",                 {0x00},       ' ',    "LOOP2_?"},
    {"L\xCFOP: NOP",                 {0x00},       ' ',    "LOOP"},   // CFH folds to O
    {"ABCDEFGHIJKLMNOPQRS: NOP",     {0x00},       ' ',    "ABCDEFGHIJKLMNOPQRS"},
    {"  LOOP NOP",                   {},           'S',    nullptr},  // LOOP is the mnemonic
    {"NOP",                          {0x00},       ' ',    nullptr},  // a mnemonic in column 1
    {"NOP:",                         {},           'W',    nullptr},  // a label named NOP
    {"MOV A,#1",                     {0x74, 0x01}, ' ',    nullptr},
    {"DB 1,2",                       {0x01, 0x02}, ' ',    nullptr},
    {"ORG 100H",                     {},           ' ',    nullptr},
    {"EQU 5",                        {},           'S',    nullptr},  // an equate needs a name
    {"  LED EQUS 1",                 {},           'S',    nullptr},  // LED is the mnemonic
    {"  NOP EQU 5",                  {},           'W',    nullptr},
    {"R0: NOP",                      {0x00},       'W',    nullptr},  // not defined; NOP still runs
    {"DPTR NOP",                     {0x00},       'W',    nullptr},
    {"1ST: NOP",                     {},           'S',    nullptr},
    {"_X: NOP",                      {},           'S',    nullptr},
    {"?X: NOP",                      {},           'S',    nullptr},
    {"  +NOP",                       {},           'S',    nullptr},
    {"LOOP :NOP",                    {},           'S',    nullptr},  // :NOP is no mnemonic
    {"LOOP, NOP",                    {},           'S',    nullptr},
    {"LOOP+1 NOP",                   {},           'S',    nullptr},
    {"LOOP'",                        {},           'S',    nullptr},
    {"LOOP: +NOP",                   {},           'S',    nullptr},
    {"LOOP: 'A'",                    {},           'S',    nullptr},
    {"  NOP,",                       {},           'S',    nullptr},
    {"  NOP+1",                      {},           'S',    nullptr},
    {"  NOP'",                       {},           'S',    nullptr},
    {"  NO?P",                       {},           'S',    nullptr},
    {"  MOVE A,B",                   {},           'S',    nullptr},
    {"  MO A,B",                     {},           'S',    nullptr},
    {"  ABCDEF",                     {},           'S',    nullptr},  // six characters
    {"LOOP: MOVCXY A",               {},           'S',    nullptr},
    {"LOOP: ACALLX 0",               {},           'S',    nullptr},
    {"  NOP;comment",                {0x00},       ' ',    nullptr},
    {"  NOP ;comment",               {0x00},       ' ',    nullptr},
    {"  N\xCFP",                     {0x00},       ' ',    nullptr},  // CFH folds to O
    {"  ACALL 0100H",                {0x31, 0x00}, ' ',    nullptr},  // five characters
    {"LOOP MOV A,DPTR",              {},           'S',    "LOOP"},   // defined, then no pattern
    {"START ORG 200H",               {},           ' ',    nullptr},  // ORG defines no label
};

class Fields : public ::testing::TestWithParam<FieldCase> {};

// Whether a label was defined is found by counting: the table is compared with that of a second
// runner that has read no line. This catches a stray definition under whatever name, which a
// lookup of one expected name would miss.
TEST_P(Fields, ReadLabelAndMnemonic) {
  const FieldCase& c = GetParam();
  testing::StatementRunner runner;
  runner.SetPass(1);
  // This must come before Run, as a label takes the location at which its line starts. Being
  // nonzero, it also tells a real label value from a zero left by default.
  runner.SetLocation(0x0100);
  const testing::LineResult result = runner.Run(c.line);
  EXPECT_EQ(result.bytes, c.bytes);
  EXPECT_EQ(result.letter, c.letter);
  const std::size_t userSymbols = runner.Context().symbols.size();
  testing::StatementRunner fresh;
  if (c.label != nullptr) {
    EXPECT_EQ(SymbolValue(runner, c.label), 0x0100);
    // Exactly one more, so a line that defines its label and a second name besides fails too.
    EXPECT_EQ(userSymbols, fresh.Context().symbols.size() + 1);
  } else {
    EXPECT_EQ(userSymbols, fresh.Context().symbols.size()) << "a label was defined";
  }
  // Folding to upper case may affect the stored name only. For "loop: mov a,r0" the symbol is
  // LOOP, but the listed text keeps its small letters and blanks.
  EXPECT_EQ(result.listedText, c.line);
}

// The index keeps apart rows that differ only in blanks or punctuation: the first two become
// 0_LOOP_NOP and 1_LOOP_NOP.
INSTANTIATE_TEST_SUITE_P(Parser, Fields, ::testing::ValuesIn(kFieldCases),
                         testing::NameBy<&FieldCase::line>{});

// A misspelt long name is not silently another one.
TEST(Parser, EveryCharacterOfALabelIsSignificant) {
  // The names have 18 and 17 characters and agree in the first 17. If names were cut to 17 or
  // fewer, the second EQU would meet the first one's symbol and the two values could not both
  // hold.
  testing::StatementRunner runner;
  runner.SetPass(1);
  runner.Run("DS1307_GET_SECONDS EQU 5");
  runner.Run("DS1307_GET_SECOND EQU 6");
  EXPECT_EQ(SymbolValue(runner, "DS1307_GET_SECONDS"), 5);
  EXPECT_EQ(SymbolValue(runner, "DS1307_GET_SECOND"), 6);
  // The same runner goes on, so the symbols defined in pass 1 are there to be used in pass 3.
  runner.SetPass(3);
  EXPECT_EQ(runner.Run("  MOV A,#DS1307_GET_SECONDS").bytes, (Bytes{0x74, 0x05}));
  // This name shares its first 17 characters with both defined names, so a match on a prefix would
  // find one of them instead of reporting U.
  const testing::LineResult misspelt = runner.Run("  MOV A,#DS1307_GET_SECONDX");
  EXPECT_EQ(misspelt.letter, 'U');
}

// An indented word followed by EQU, SET, BIT or DATA is the name the line
// defines, as the same line written from the first column.
TEST(Parser, IndentedDefinitionsDefineTheirFirstWord) {
  // The second word makes the difference: in kFieldCases the indented LED EQUS 1 is an error,
  // because EQUS is not one of the defining words and LED is then read as the mnemonic.
  testing::StatementRunner runner;
  runner.SetPass(1);
  struct Row {
    const char* line;
    const char* name;
    std::uint16_t value;
  };
  // The bit values follow the 8051 bit addresses. P1 is at 90H, so P1.0 is 90H + 0; byte 20H is
  // the first of the bit-addressable RAM, so 20H.0 is (20H - 20H) * 8 + 0 = 0. The names differ,
  // so no row redefines another's symbol in the shared runner.
  const Row rows[] = {
      {"        LED     EQU     P1.0", "LED", 0x0090},
      {"        COUNT   DATA    30H", "COUNT", 0x0030},
      {"  N SET 1", "N", 0x0001},
      {"  FLAG bit 20H.0 ; a bit", "FLAG", 0x0000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const testing::LineResult result = runner.Run(row.line);
    EXPECT_EQ(result.letter, ' ');
    // For a definition, the address of the line is the value given to the name, not the current
    // location.
    EXPECT_EQ(result.address, row.value);
    EXPECT_EQ(SymbolValue(runner, row.name), row.value);
  }
}

TEST(Parser, FieldsAreSetForTheStatement) {
  testing::StatementRunner runner;
  runner.SetPass(1);
  runner.Run("HERE:  ADDC  A,#3 ; add");
  const Statement& st = runner.Context().statement;
  EXPECT_EQ(st.labelName.View(), "HERE");
  EXPECT_EQ(st.instructionClass, 12);
  // ADDC A,#3 is encoded with the opcode 34H; the 30H expected here is the base of the ADDC group,
  // without the part that selects the immediate operand.
  EXPECT_EQ(st.baseOpcode, 0x30);
  // The next two lines go through the same runner to show that nothing is left over: HERE must not
  // survive into a line without a label, nor an instruction into a line with only a label.
  runner.Run("  NOP");
  EXPECT_EQ(runner.Context().statement.labelName.length, 0);
  runner.Run("ALONE");
  EXPECT_EQ(runner.Context().statement.instructionClass, 0);
  EXPECT_EQ(runner.Context().statement.baseOpcode, 0);
}

// --- The forms beyond two simple operands: CJNE, MOVC, JMP (pass 3, at 0) ---

struct FormCase {
  const char* line;
  // In the order they go to memory: the opcode, then the operand, then for CJNE the jump offset.
  Bytes bytes;
  char letter;
};

// The offset FDH comes from $ being the start of the line: CJNE takes three bytes, so the jump
// from 3 back to 0 is -3, or FDH. The register number is added to the opcode: R7 gives B8H + 7 =
// BFH and @R1 gives B6H + 1 = B7H. In '''' the doubled inner quote stands for one quote character,
// 27H. JMP to a plain address becomes the long jump 02, high byte first.
const FormCase kFormCases[] = {
    // line                       bytes                    letter
    {"  CJNE A,#5,$",             {0xB4, 0x05, 0xFD},      ' '},
    {"  CJNE A,20H,$",            {0xB5, 0x20, 0xFD},      ' '},
    {"  CJNE R7,#5,$",            {0xBF, 0x05, 0xFD},      ' '},
    {"  CJNE @R1,#5,$",           {0xB7, 0x05, 0xFD},      ' '},
    {"  CJNE A , #5 , $ ;c,d",    {0xB4, 0x05, 0xFD},      ' '},
    {"  CJNE A,#5",               {},                      'S'},  // two operands
    {"  CJNE A,#5;,$",            {},                      'S'},  // the comment comes first
    {"  CJNE A",                  {},                      'S'},
    {"  CJNE",                    {},                      'S'},
    {"  CJNE A,@R0,$",            {},                      'S'},  // no form A,@Ri
    {"  CJNE R0,A,$",             {},                      'S'},
    {"  CJNE A,#5,$,$",           {},                      'S'},  // a fourth operand
    {"  CJNE A,#',',$",           {0xB4, 0x2C, 0xFD},      ' '},  // a quoted ',' is no comma
    {"  CJNE A,#';',$",           {0xB4, 0x3B, 0xFD},      ' '},  // nor a quoted ';' a comment
    {"  CJNE A,#'''',$",         {0xB4, 0x27, 0xFD},      ' '},
    {"  CJNE A,#\",\",$",         {0xB4, 0x2C, 0xFD},      ' '},
    {"  CJNE A,#\"'\",$",         {0xB4, 0x27, 0xFD},      ' '},
    {"  CJNE A,#(5,$",            {},                      'B'},  // the operand step fails
    {"  CJNE A,R0+1,$",           {},                      'S'},
    {"  MOVC A,@A+DPTR",          {0x93},                  ' '},
    {"  MOVC A,@A+PC",            {0x83},                  ' '},
    {"  movc a,@a+dptr",          {0x93},                  ' '},
    {"  MOVC   A,@A+PC ;x",       {0x83},                  ' '},
    {"  MOVC A ,@A+DPTR",         {0x93},                  ' '},  // blanks around the comma
    {"  MOVC A , @A + PC",        {0x83},                  ' '},  // and the '+'
    {"  MOVC A",                  {},                      'S'},
    {"  MOVC R0,@A+DPTR",         {},                      'S'},
    {"  MOVC AB,@A+DPTR",         {},                      'S'},
    {"  MOVC A,@R0",              {},                      'S'},
    {"  MOVC A,#5",               {},                      'S'},
    {"  MOVC A,@A+R0",            {},                      'S'},
    {"  MOVC A,@A+PCX",           {},                      'S'},  // exactly PC or DPTR
    {"  MOVC A,@A+PC,1",          {},                      'S'},
    {"  MOVC A,@ A+PC",           {},                      'S'},  // no blank behind '@'
    {"  JMP @A+DPTR",             {0x73},                  ' '},
    {"  jmp @a+dptr",             {0x73},                  ' '},
    {"  JMP @A + DPTR",           {0x73},                  ' '},
    {"  JMP @A+ANYTHING",         {},                      'S'},
    {"  JMP @A+PC",               {},                      'S'},  // only MOVC has @A+PC
    {"  JMP @A",                  {},                      'S'},
    {"  JMP A",                   {},                      'S'},
    {"  JMP 1234H",               {0x02, 0x12, 0x34},      ' '},
    {"  JMP $",                   {0x02, 0x00, 0x00},      ' '},
    {"  JMP @ A+DPTR",            {},                      'S'},
    {"  JMP @R0",                 {},                      'S'},
    {"  JMP @DPTR",               {},                      'S'},
    {"  JMP @AB",                 {},                      'S'},
    {"  JMP R0",                  {},                      'S'},
};

class Forms : public ::testing::TestWithParam<FormCase> {};

// The runner is used as it is made, in pass 3 at location 0, which the expected offsets and the
// JMP $ row depend on.
TEST_P(Forms, AssembleAndLeaveTheLineAsRead) {
  const FormCase& c = GetParam();
  testing::StatementRunner runner;
  const testing::LineResult result = runner.Run(c.line);
  EXPECT_EQ(result.bytes, c.bytes);
  EXPECT_EQ(result.letter, c.letter);
  EXPECT_EQ(result.listedText, c.line);
  // Starting from 0, the next location equals the number of bytes: 3 after a good CJNE, and still
  // 0 after a line that was rejected.
  EXPECT_EQ(result.nextLocation, result.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Parser, Forms, ::testing::ValuesIn(kFormCases), testing::NameBy<&FormCase::line>{});

}  // namespace
}  // namespace trevanik
