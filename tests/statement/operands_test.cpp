// operands_test.cpp - operand classification, register equates, dispatch and emission
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "statement/statement.h"
#include "support/case_name.h"
#include "support/harness.h"

namespace trevanik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A runner in pass 3 that knows a few symbols from pass 1.
class OperandsTest : public ::testing::Test {
 protected:
  // Defines the symbols in pass 1 and then moves to pass 3, where the test lines run. A fatal
  // failure here makes the framework skip the test body, so no case runs with half of the symbols.
  void SetUp() override {
    runner_.SetPass(1);
    // ALIAS must follow COUNT, whose value it takes over. AB1, R0_X and A? begin like reserved
    // names but must stay ordinary symbols. NUMBER has the same value as the equate of R7, 8007H,
    // yet is a plain number.
    for (const char* line : {"AB1 EQU 5", "R0_X EQU 6", "A? EQU 7", "COUNT EQU R3", "R7EQ EQU R7", "NUMBER EQU 8007H",
                             "ALIAS EQU COUNT",
                             "PTR EQU R1", "NEAR EQU 10H"}) {
      ASSERT_EQ(runner_.Run(line).letter, ' ') << line;
    }
    // The pass changes after the last EQU, so the names are known when the test lines use them.
    runner_.SetPass(3);
    // Starting at 0 lets a test read the number of bytes emitted straight from the next location.
    runner_.SetLocation(0);
  }

  // The framework builds a new fixture for each test, so symbols and errors of one case do not
  // reach the next.
  testing::StatementRunner runner_;
};

// --- Classification: kinds and values ---

using enum OperandKind;

struct ClassifyCase {
  const char* line;
  // Kinds left out of a row are zero-initialised and stand for operands that are not there. A row
  // thus also states how many operands are expected.
  std::array<OperandKind, kMostOperands> kinds;
  // Reserved names leave 0 here: R7 has the value 0, while a register equate keeps its 8000H + n.
  std::uint16_t firstValue;
  std::uint16_t secondValue;
  // The error letter of the line, blank if there is none. S can stand beside well-classified
  // operands when no instruction takes that combination.
  char letter;
};

// A bit selector's value is the bit address: (20H+1).5 is byte 1 of the bit area, 1 * 8 + 5 = 0DH,
// and ACC.7 is E0H + 7 = E7H. A reserved name inside a compound counts as 0, so R7-1 gives FFFFH
// and A-2 gives FFFEH in 16 bits. COUNT-8000H comes to 3 but was made from a register equate, so
// it is kOther and not an address.
const ClassifyCase kClassifyCases[] = {
    // line                     kinds                                value1  value2  letter
    {"  MOV A,R0",              {kA, kRegister},                     0,      0,      ' '},
    {"  MOV A,@R1",             {kA, kIndirect},                     0,      0,      ' '},
    {"  MOV @R0,#5",            {kIndirect, kImmediate},             0,      5,      ' '},
    {"  mov a,r0",              {kA, kRegister},                     0,      0,      ' '},
    {"  MOV A , R0",            {kA, kRegister},                     0,      0,      ' '},
    {"  MOV   A,   R0   ; c,d", {kA, kRegister},                     0,      0,      ' '},
    {"  MOV A,R7",              {kA, kRegister},                     0,      0,      ' '},
    {"  INC A;comment",         {kA},                                0,      0,      ' '},
    {"  INC DPTR",              {kDptr},                             0,      0,      ' '},
    {"  MUL AB",                {kPairAB},                           0,      0,      ' '},
    {"  CLR C",                 {kCarry},                            0,      0,      ' '},
    {"  MOVX A,@DPTR",          {kA, kAtDptr},                       0,      0,      ' '},
    {"  MOVX @DPTR,A",          {kAtDptr, kA},                       0,      0,      ' '},
    {"  MOVC A,@A+PC",          {kA, kAtAPc},                        0,      0,      ' '},
    {"  MOVC A,@a + dptr",      {kA, kAtADptr},                      0,      0,      ' '},
    {"  ANL C,/ACC.7",          {kCarry, kNotBit},                   0,      0xE7,   ' '},
    {"  ANL C,/0E0H",           {kCarry, kNotBit},                   0,      0xE0,   ' '},
    {"  SETB 20H.1",            {kBitSelector},                      0x01,   0,      ' '},
    {"  SETB (20H+1).5",        {kBitSelector},                      0x0D,   0,      ' '},
    {"  SETB 20H",              {kExpression},                       0x20,   0,      ' '},
    {"  MOV A,#','",            {kA, kImmediate},                    0,      0x2C,   ' '},
    {"  MOV A,#';'",            {kA, kImmediate},                    0,      0x3B,   ' '},
    {"  MOV A,#' '",            {kA, kImmediate},                    0,      0x20,   ' '},
    {"  MOV 30H,'A'",           {kExpression, kExpression},          0x30,   0x41,   ' '},
    {"  ANL C,'0'",             {kCarry, kExpression},               0,      0x30,   ' '},
    {"  MOV A,AB1",             {kA, kExpression},                   0,      5,      ' '},
    {"  MOV A,R0_X",            {kA, kExpression},                   0,      6,      ' '},
    {"  MOV A,A?",              {kA, kExpression},                   0,      7,      ' '},
    {"  MOV A,ACC",             {kA, kExpression},                   0,      0xE0,   ' '},
    {"  MOV \xC1,R0",           {kA, kRegister},                     0,      0,      ' '},  // C1H folds to A
    {"  MOV A,#(5)+1",          {kA, kImmediate},                    0,      6,      ' '},
    {"  NOP (5)",               {kExpression},                       5,      0,      'S'},  // NOP has no operand
    {"  NOP ((5))",             {kExpression},                       5,      0,      'S'},
    {"  MOV A,(5)",             {kA, kExpression},                   0,      5,      ' '},  // evaluated as written
    {"  MOV A,#(5)",            {kA, kImmediate},                    0,      5,      ' '},
    {"  DB (5*3)+(1)",          {},                                  0,      0,      ' '},  // DB items stay apart
    {"  CJNE A,#1,$",           {kA, kImmediate, kExpression},       0,      1,      ' '},
    {"  CJNE A,#1,$,$",         {kA, kImmediate, kExpression},       0,      1,      'S'},  // a fourth
    // register equates: a register where a register may stand, nothing else
    {"  MOV A,COUNT",           {kA, kRegister},                     0,      0x8003, ' '},
    {"  MOV A,@PTR",            {kA, kIndirect},                     0,      0x8001, ' '},
    {"  MOV A,@COUNT",          {kA, kOther},                        0,      0x8003, 'S'},  // @R3
    {"  MOV A,#COUNT",          {kA, kOther},                        0,      0x8003, 'S'},
    {"  MOV A,#HIGH(COUNT)",    {kA, kOther},                        0,      0x80,   'S'},
    {"  MOV A,COUNT-8000H",     {kA, kOther},                        0,      3,      'S'},
    {"  ANL C,/COUNT",          {kCarry, kOther},                    0,      0x8003, 'S'},
    // forms no instruction has
    {"  MOV A,@30H",            {kA, kOther},                        0,      0x30,   'S'},
    {"  MOV A,#R3",             {kA, kOther},                        0,      0,      'S'},
    {"  MOV A,#20H.1",          {kA, kOther},                        0,      0x01,   'S'},  // a bit is no data
    {"  MOV A,/R3",             {kA, kOther},                        0,      0,      'S'},
    {"  MOV A,@R2",             {kA, kOther},                        0,      0,      'S'},
    {"  MOV A,@A",              {kA, kOther},                        0,      0,      'S'},
    {"  MOV A,@A+R0",           {kA, kOther},                        0,      0,      'S'},
    {"  MOV #1,A",              {kImmediate, kA},                    1,      0,      'S'},
    {"  MOV A,R0+1",            {kA, kOther},                        0,      1,      'S'},
    {"  MOV A,R7-1",            {kA, kOther},                        0,      0xFFFF, 'S'},
    {"  MOV A-2,#1",            {kOther, kImmediate},                0xFFFE, 1,      'S'},
    {"  MOV DPTR+1,A",          {kOther, kA},                        1,      0,      'S'},
    {"  MOV A,(R0)",            {kA, kExpression},                   0,      0,      'U'},  // R0 is a name here
    // malformed fields: the operands read before the fault stay
    {"  MOV A,# 5",             {kA},                                0,      0,      'S'},
    {"  MOV A,@ R0",            {kA},                                0,      0,      'S'},
    {"  MOV A,",                {kA},                                0,      0,      'S'},
    {"  MOV A,#",               {kA},                                0,      0,      'S'},
    {"  MOV ,A",                {},                                  0,      0,      'S'},
    {"  MOV A,R0,R1",           {kA, kRegister, kRegister},          0,      0,      'S'},
    {"  MOV A,R0,",             {kA, kRegister},                     0,      0,      'S'},
    {"  MOV A,R0 R1",           {kA, kRegister},                     0,      0,      'S'},
    {"  MOV A R0",              {kA},                                0,      0,      'S'},  // no comma
    {"  MOV A @R0",             {kA},                                0,      0,      'S'},
    {"  MOV A #5",              {kA},                                0,      0,      'S'},
    {"  MOV C,A.5",             {kCarry},                            0,      0,      'S'},
    {"  MOV A,DPTR",            {kA, kDptr},                         0,      0,      'S'},
};

// Joins the fixture with the parameter interface, so SetUp has defined the symbols before a row is
// run.
class Classify : public OperandsTest, public ::testing::WithParamInterface<ClassifyCase> {};

TEST_P(Classify, GivesKindsAndValues) {
  const ClassifyCase& c = GetParam();
  const testing::LineResult result = runner_.Run(c.line);
  // The parsed statement stays in the context after the run, also when the line failed, which lets
  // the rows with S check what was read before the fault.
  const Statement& st = runner_.Context().statement;
  // Goes through all slots, the unused ones too, so an operand too many is caught as well as a
  // wrong one.
  for (std::size_t n = 0; n < kMostOperands; ++n) {
    EXPECT_EQ(st.operands[n].kind, c.kinds[n]) << "operand " << n + 1;
  }
  EXPECT_EQ(st.operands[0].value, c.firstValue);
  EXPECT_EQ(st.operands[1].value, c.secondValue);
  EXPECT_EQ(result.letter, c.letter);
  // Only S is tied to an empty result. A line with U still emits, as MOV A,(R0) gives E5 00.
  if (c.letter == 'S') {
    EXPECT_TRUE(result.bytes.empty());
  }
  // The listing must show the source as written: case folding and the skipping of blanks may not
  // alter the text.
  EXPECT_EQ(result.listedText, c.line);
}

INSTANTIATE_TEST_SUITE_P(Operands, Classify, ::testing::ValuesIn(kClassifyCases),
                         testing::NameBy<&ClassifyCase::line>{});

// --- Whole statements: register equates, brackets, prefixes ---

struct StatementCase {
  const char* line;
  // The complete output of the line; empty for statements that fail and for IF, which emits
  // nothing.
  Bytes bytes;
  char letter;
};

// A register equate is encoded as its register: COUNT is R3, so MOV A,COUNT is E8H + 3 = EBH, and
// COUNT+1 gives R4 and ECH. A plain 8003H is an address instead, cut to 03H with V. Jump distances
// count from the end of the instruction, so $ is FEH in the two-byte DJNZ and FDH in the
// three-byte CJNE. MOV 8000H,8001H has the source byte before the destination byte, hence 85 01
// 00.
const StatementCase kStatementCases[] = {
    // register equates: COUNT EQU R3, R7EQ EQU R7, ALIAS EQU COUNT; numbers: NUMBER EQU 8007H
    {"  MOV A,COUNT",          {0xEB},             ' '},
    {"  INC COUNT",            {0x0B},             ' '},
    {"  DEC COUNT",            {0x1B},             ' '},
    {"  MOV COUNT,#5",         {0x7B, 0x05},       ' '},
    {"  MOV COUNT,A",          {0xFB},             ' '},
    {"  MOV R7EQ,A",           {0xFF},             ' '},
    {"  ADD A,COUNT",          {0x2B},             ' '},
    {"  XCH A,COUNT",          {0xCB},             ' '},
    {"  DJNZ COUNT,$",         {0xDB, 0xFE},       ' '},
    {"  CJNE COUNT,#5,$",      {0xBB, 0x05, 0xFD}, ' '},
    {"  PUSH COUNT",           {},                 'S'},  // PUSH has no form Rn
    {"  ANL COUNT,#1",         {},                 'S'},
    {"  SETB COUNT",           {},                 'S'},
    {"  MOV A,COUNT+1",        {0xEC},             ' '},  // R4
    {"  MOV A,ALIAS",          {0xEB},             ' '},
    {"  MOV A,R7EQ",           {0xEF},             ' '},
    {"  MOV A,8003H",          {0xE5, 0x03},       'V'},  // a number is never a register
    {"  MOV A,NUMBER",         {0xE5, 0x07},       'V'},
    {"  MOV A,#NUMBER",        {0x74, 0x07},       'V'},
    {"  MOV 8000H,#5",         {0x75, 0x00, 0x05}, 'V'},
    {"  MOV 8000H,8001H",      {0x85, 0x01, 0x00}, 'V'},
    {"  LJMP 8000H",           {0x02, 0x80, 0x00}, ' '},
    {"  CALL NUMBER",          {0x12, 0x80, 0x07}, ' '},
    {"  IF 8000H",             {},                 ' '},
    {"  MOV A,8008H",          {0xE5, 0x08},       'V'},  // not a register
    {"  MOV A,7FFFH",          {0xE5, 0xFF},       'V'},
    {"  MOV A,NEAR",           {0xE5, 0x10},       ' '},
    // blanks around operators and commas
    {"  MOV A, #NEAR + 1",     {0x74, 0x11},       ' '},
    {"  MOV A , #(1 + 2) * 3", {0x74, 0x09},       ' '},
    {"  MOV A,#NEAR .SHL. 1",  {0x74, 0x20},       ' '},
    {"  MOV A,#LOW(NEAR - 1)", {0x74, 0x0F},       ' '},
    {"  MOV A,#- 1",           {0x74, 0xFF},       ' '},
    {"  SETB P1 .3",           {0xD2, 0x93},       ' '},
    {"  DB 1 + 2 , 'A' + 1",   {0x03, 0x42},       ' '},
    {"  CJNE A, #5, $ + 3",    {0xB4, 0x05, 0x00}, ' '},
    {"  MOV A,#1 2",           {},                 'S'},  // two terms: blanks do not join them
    {"  MOV A,# 5",            {},                 'S'},  // no blank behind a prefix
    {"  ANL C,/ P1.0",         {},                 'S'},
    {"  MOV A,#NEAR (1)",      {},                 'S'},
    // the one-byte instructions take exactly their one form
    {"  NOP",                  {0x00},             ' '},
    {"  NOP A",                {},                 'S'},
    {"  RET AB",               {},                 'S'},
    {"  MUL A",                {},                 'S'},
    {"  MUL",                  {},                 'S'},
    {"  DIV AB",               {0x84},             ' '},
    {"  SWAP C",               {},                 'S'},
    {"  SWAP A",               {0xC4},             ' '},
    {"  RETI DPTR",            {},                 'S'},
    {"  NOP (5)",              {},                 'S'},  // an operand in brackets is an expression
    {"  NOP R0",               {},                 'S'},
    {"  NOP 5",                {},                 'S'},
    {"  NOP A,A",              {},                 'S'},
    // brackets
    {"  MOV A,#(5)",           {0x74, 0x05},       ' '},  // an expression, evaluated as written
    {"  MOV A,#(NEAR+1)",      {0x74, 0x11},       ' '},
    {"  MOV P1,#(NEAR+AB1)",   {0x75, 0x90, 0x15}, ' '},
    {"  MOV A,#(5)+1",         {0x74, 0x06},       ' '},
    {"  MOV A,#1+(5)",         {0x74, 0x06},       ' '},
    {"  DB (5*3)+(1)",         {0x10},             ' '},
    {"  MOV A,(R0)",           {0xE5, 0x00},       'U'},
    {"  MOV A,(5",             {},                 'B'},
    {"  MOV A,#(5",            {},                 'B'},
    {"  NOP (1)+(2)",          {},                 'S'},
    // prefixes
    {"  MOV A,#5",             {0x74, 0x05},       ' '},
    {"  MOV A, #5",            {0x74, 0x05},       ' '},
    {"  MOV A,#5 ;x",          {0x74, 0x05},       ' '},
    {"  MOV @R1,A",            {0xF7},             ' '},
    {"  MOV A,@R1",            {0xE7},             ' '},
    {"  ORL C,/ACC.7",         {0xA0, 0xE7},       ' '},
    {"  ANL C,ACC.7",          {0x82, 0xE7},       ' '},
    {"  MOV A,#','",           {0x74, 0x2C},       ' '},
    {"  MOV A,#';'",           {0x74, 0x3B},       ' '},
    {"  MOV A,#' '",           {0x74, 0x20},       ' '},
    // compound operands fit no instruction
    {"  MOV A,R0+1",           {},                 'S'},
    {"  INC A+1",              {},                 'S'},
    {"  INC DPTR-1",           {},                 'S'},
    {"  MOVX A,@DPTR+1",       {},                 'S'},
    {"  DJNZ R0+0,$",          {},                 'S'},
};

// Uses the same fixture as the classification cases, since many rows name COUNT, NEAR or the other
// equates.
class Statements : public OperandsTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(Statements, AssembleOrFail) {
  const StatementCase& c = GetParam();
  const testing::LineResult result = runner_.Run(c.line);
  EXPECT_EQ(result.bytes, c.bytes);
  EXPECT_EQ(result.letter, c.letter);
  // Holds because SetUp put the location at 0. For the failing rows it also shows that the
  // location did not move.
  EXPECT_EQ(result.nextLocation, c.bytes.size());
  EXPECT_EQ(result.listedText, c.line);
}

INSTANTIATE_TEST_SUITE_P(Operands, Statements, ::testing::ValuesIn(kStatementCases),
                         testing::NameBy<&StatementCase::line>{});

// An apostrophe directly behind C, A or R0 makes the word part of an expression, so it is no
// longer taken as the reserved name.
TEST_F(OperandsTest, ApostropheBehindAReservedNameMakesAnExpression) {
  for (const char* line : {"  MOV A,C'", "  MOV A,A'", "  MOV A,R0'"}) {
    const testing::LineResult result = runner_.Run(line);
    EXPECT_EQ(runner_.Context().statement.operands[1].kind, OperandKind::kExpression) << line;
    // Rules out S alone; which other letter the line may get is left open.
    EXPECT_NE(result.letter, 'S') << line;
  }
}

TEST_F(OperandsTest, BracketedEndAddressIsTheEndAddress) {
  // Goes back to pass 1 to define START, since the fixture has already moved on to pass 3.
  runner_.SetPass(1);
  // A location other than 0 makes the value of START recognisable in the result of END.
  runner_.SetLocation(0x0123);
  runner_.Run("START: NOP");
  runner_.SetPass(3);
  const testing::LineResult result = runner_.Run("  END (START)");
  EXPECT_EQ(result.letter, ' ');
  // For END the address is the value of its operand: START was defined at 0123H, and the brackets
  // must not change that.
  EXPECT_EQ(result.address, 0x0123);  // the end record's address
  EXPECT_TRUE(runner_.Context().directives.endProcessed);
}

// The operand carries both forms: register number 3 for the encoding and the full 8003H as its
// value.
TEST_F(OperandsTest, RegisterEquateKeepsItsValue) {
  runner_.Run("  MOV A,COUNT");
  // Refers into the runner's context, so it is read before another line is run.
  const Operand& second = runner_.Context().statement.operands[1];
  EXPECT_EQ(second.kind, OperandKind::kRegister);
  EXPECT_EQ(second.registerNumber, 3);
  EXPECT_EQ(second.value, 0x8003);
}

// The operands of MOV A,DPTR read well and just no instruction form fits. The label is kept in
// this case, unlike with a malformed operand field.
TEST_F(OperandsTest, LabelOfAFailedPatternIsDefined) {
  runner_.SetPass(1);
  runner_.SetLocation(0x0040);
  EXPECT_EQ(runner_.Run("LOOP MOV A,DPTR").letter, 'S');
  // The failed line took no space, so the NOP stands at the address that LOOP has.
  EXPECT_EQ(runner_.Run("  NOP").address, 0x0040);
  runner_.SetPass(3);
  // With the location at 0, the 40H in the result can come from the label but not from the current
  // address.
  runner_.SetLocation(0);
  EXPECT_EQ(runner_.Run("  MOV A,#LOOP").bytes, (Bytes{0x74, 0x40}));
}

// Here the operand field itself is malformed, with a second term behind R0 and no comma, and the
// label is not entered.
TEST_F(OperandsTest, LabelOfAFailedOperandFieldIsNotDefined) {
  // Run in pass 1, the pass in which the preceding test gets its label defined, so the missing
  // symbol is due to the fault.
  runner_.SetPass(1);
  EXPECT_EQ(runner_.Run("LOOP MOV A,R0 R1").letter, 'S');
  EXPECT_EQ(runner_.Context().symbols.Find(std::string_view("LOOP")), nullptr);
}

// --- Emission: addresses, V and R, wrapping, conditional assembly ---

struct EmitCase {
  const char* line;
  // Where the statement starts. It matters for jump distances and for statements that reach the
  // top of memory.
  std::uint16_t location;
  // Holds the bytes actually stored, which may be fewer than the instruction has when it runs past
  // FFFFH.
  Bytes bytes;
  char letter;
  // The location after the line; it wraps to 0 behind FFFFH and stays put after S.
  std::uint16_t next;
};

// Immediates from -256 to 255 pass and are cut to their low byte; 256 and -257 are cut too, but
// with V. SJMP $+130 at 0100H aims at 0182H, which is 128 past the next instruction at 0102H: one
// too far, so R, with 80H still emitted. LJMP at FFFEH has room for two of its three bytes; the
// third is dropped with V and the location wraps to 0.
const EmitCase kEmitCases[] = {
    // line                 location  bytes                letter  next
    {"  MOV A,#-1",         0x0000,   {0x74, 0xFF},        ' ',    0x0002},
    {"  MOV A,#-256",       0x0000,   {0x74, 0x00},        ' ',    0x0002},
    {"  MOV A,#0FF80H",     0x0000,   {0x74, 0x80},        ' ',    0x0002},
    {"  MOV A,#255",        0x0000,   {0x74, 0xFF},        ' ',    0x0002},
    {"  MOV A,#256",        0x0000,   {0x74, 0x00},        'V',    0x0002},
    {"  MOV A,#-257",       0x0000,   {0x74, 0xFF},        'V',    0x0002},
    {"  MOV A,#0FE00H",     0x0000,   {0x74, 0x00},        'V',    0x0002},
    {"  SJMP $",            0x0100,   {0x80, 0xFE},        ' ',    0x0102},
    {"  SJMP $+129",        0x0100,   {0x80, 0x7F},        ' ',    0x0102},  // +127
    {"  SJMP $+130",        0x0100,   {0x80, 0x80},        'R',    0x0102},  // +128
    {"  SJMP $-126",        0x0100,   {0x80, 0x80},        ' ',    0x0102},  // -128
    {"  SJMP $-127",        0x0100,   {0x80, 0x7F},        'R',    0x0102},  // -129
    {"  JB 20H,$+130",      0x0100,   {0x20, 0x20, 0x7F},  ' ',    0x0103},
    {"  JB 20H,$+131",      0x0100,   {0x20, 0x20, 0x80},  'R',    0x0103},
    {"  CJNE A,#1,$-125",   0x0100,   {0xB4, 0x01, 0x80},  ' ',    0x0103},
    {"  CJNE A,#1,$-126",   0x0100,   {0xB4, 0x01, 0x7F},  'R',    0x0103},
    {"  LJMP 1234H",        0xFFFE,   {0x02, 0x12},        'V',    0x0000},  // runs off the top
    {"  LJMP 1234H",        0xFFFD,   {0x02, 0x12, 0x34},  ' ',    0x0000},  // ends at FFFFH
    {"  NOP",               0xFFFF,   {0x00},              ' ',    0x0000},
    {"  SJMP $",            0xFFFF,   {0x80},              'V',    0x0000},
    {"  DB 1,2,3",          0xFFFE,   {0x01, 0x02},        'V',    0x0000},
    {"  MOV A,DPTR",        0x0100,   {},                  'S',    0x0100},
    {"  MOV A,R0 R1",       0x0100,   {},                  'S',    0x0100},
};

// Needs no fixture, as the rows use numbers, $ and reserved names but no symbols.
class Emission : public ::testing::TestWithParam<EmitCase> {};

TEST_P(Emission, EmitsAndAdvancesOnce) {
  const EmitCase& c = GetParam();
  const testing::LineResult result = testing::AssembleStatement(c.line, c.location);
  EXPECT_EQ(result.bytes, c.bytes);
  EXPECT_EQ(result.letter, c.letter);
  // The address reported is that of the first byte, also where the location has wrapped to 0 by
  // the end of the line.
  EXPECT_EQ(result.address, c.location);
  // A second advance for the same line would show here: SJMP at 0100H must leave 0102H, not 0104H.
  EXPECT_EQ(result.nextLocation, c.next);
}

INSTANTIATE_TEST_SUITE_P(Operands, Emission, ::testing::ValuesIn(kEmitCases),
                         testing::NameBy<&EmitCase::line>{});

TEST(EmissionRules, StatementWithSTakesNoSpace) {
  testing::StatementRunner runner;
  runner.SetLocation(0x0100);
  // Mixes the ways to get S: well-read operands without a matching form, a missing comma, a
  // compound operand and an unknown mnemonic.
  for (const char* faulty : {"  MOV A,DPTR", "  MOV A R0", "  NOP (5)", "  PUSH A", "  CJNE A,@R0,$",
                             "  MOVC A,@A+X", "  INC A+1", "  FOO"}) {
    const testing::LineResult bad = runner.Run(faulty);
    EXPECT_EQ(bad.letter, 'S') << faulty;
    EXPECT_TRUE(bad.bytes.empty()) << faulty;
    // The NOP is a probe: its address shows where the location stood after the faulty line.
    const testing::LineResult nop = runner.Run("  NOP");
    EXPECT_EQ(nop.address, 0x0100) << faulty;
    EXPECT_EQ(nop.bytes, Bytes{0x00});
    // The probe itself moved the location to 0101H, so it is set back before the next faulty line.
    runner.SetLocation(0x0100);
  }
}

// The statement keeps its full size despite the unknown target, so the lines after it do not
// shift.
TEST(EmissionRules, UndefinedJumpTargetInPassThreeIsUOnce) {
  testing::StatementRunner runner;
  runner.SetLocation(0x0100);
  const testing::LineResult result = runner.Run("  SJMP NOWHERE");
  EXPECT_EQ(result.letter, 'U');
  EXPECT_EQ(result.bytes.size(), 2u);
  // One error is counted, so no R may join the U. Were the unknown name taken as 0, the distance
  // from 0102H would be -258 and out of range.
  EXPECT_EQ(runner.Context().errors.count, 1);
}

TEST(EmissionRules, SkippedLinesEmitNothingAndRecordNothing) {
  testing::StatementRunner runner;
  runner.SetLocation(0x0100);
  // The IF line itself is clean; its false condition starts the skipping that lasts until ENDIF.
  EXPECT_EQ(runner.Run("  IF 0").letter, ' ');
  const testing::LineResult nop = runner.Run("  NOP");
  EXPECT_TRUE(nop.bytes.empty());
  EXPECT_EQ(nop.nextLocation, 0x0100);
  // Assembled normally, these lines would give R, V and S in turn: $+200 lies 198 bytes past the
  // next instruction, 256 does not fit a byte, and MOV has no form with A,DPTR.
  for (const char* faulty : {"  SJMP $+200", "  MOV A,#256", "  MOV A,DPTR"}) {
    const testing::LineResult result = runner.Run(faulty);
    EXPECT_TRUE(result.bytes.empty()) << faulty;
    EXPECT_EQ(result.letter, ' ') << faulty;
  }
  // The count is checked apart from the letters, so an error recorded without being shown on its
  // line would be found too.
  EXPECT_EQ(runner.Context().errors.count, 0);
  // Data directives are skipped just like instructions.
  EXPECT_TRUE(runner.Run("  DB 1,2,3").bytes.empty());
  EXPECT_EQ(runner.Run("  ENDIF").letter, ' ');
  const testing::LineResult after = runner.Run("  NOP");
  // Nothing between IF and ENDIF may have moved the location, so the first NOP after the block
  // stands at the starting address.
  EXPECT_EQ(after.address, 0x0100);
  EXPECT_EQ(after.bytes, Bytes{0x00});
}

TEST(EmissionRules, LongestDwLineKeepsEveryByte) {
  // 63 written-out items fill the 130 characters: 126 bytes
  std::string items = "  DW 1";
  // Starts at 1 for the item already in the text.
  std::size_t count = 1;
  // The length is tested before two more characters are added, so the line cannot pass 130. The
  // first 6 characters leave 124, room for 62 more items.
  for (; items.size() + 2 <= 130; ++count) items += ",2";
  ASSERT_EQ(count, 63u);
  const testing::LineResult full = testing::AssembleStatement(items);
  EXPECT_EQ(full.letter, ' ');
  // Fatal, because the lines below index up to byte 125.
  ASSERT_EQ(full.bytes.size(), 126u);
  // A word is stored high byte first, so the 1 is in the second byte and the 2 of the last item is
  // in byte 125.
  EXPECT_EQ(full.bytes[1], 0x01);
  EXPECT_EQ(full.bytes[125], 0x02);
  // the most a line can give: 126 items, 125 of them empty (each S and a
  // zero word), 252 bytes, none dropped
  const testing::LineResult empty = testing::AssembleStatement(" DW 1" + std::string(125, ','));
  // S on a DW line does not empty the output as it does for an instruction: the words stay, with
  // zero for the empty items.
  EXPECT_EQ(empty.letter, 'S');
  EXPECT_EQ(empty.bytes.size(), 252u);
  EXPECT_EQ(empty.nextLocation, 252);
  // The valid first item keeps its value although the items after it are faulty.
  EXPECT_EQ(empty.bytes[1], 0x01);
}

}  // namespace
}  // namespace trevanik
