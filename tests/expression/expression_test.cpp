// expression_test.cpp - the expression language through the evaluator: terms, operators, errors
#include "expression/expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_letter.h"
#include "source/line_buffer.h"
#include "support/harness.h"
#include "symbols/symbol_table.h"

namespace trevanik {
namespace {

// Typed as the optional that Evaluate returns, so a row compares with EXPECT_EQ directly. It
// differs from 0: many faulty expressions still evaluate, with value 0 and an error letter.
constexpr std::optional<std::uint16_t> kFails = std::nullopt;

// One expression: its value (kFails: the evaluation fails) and the letter
// the line carries afterwards.
struct Case {
  // A view only: strings built at run time, as in StackLimits, have to live until Check returns.
  std::string_view text;
  std::optional<std::uint16_t> value;
  // A blank stands for a line without an error.
  char letter;
};

constexpr std::uint16_t kLocation = 0x1234;

// gtest builds a fresh fixture for each TEST_F, so symbols and their reference marks never carry
// over from one test to another. Within one test the cases share the symbol table and the error
// state; Evaluate resets the line and the letter, but not the marks in the table. Call Evaluate
// first, then Letter, which reads what that evaluation left behind.
class ExpressionTest : public ::testing::Test {
 protected:
  // Puts `text` into the LineBuffer followed by CR LF and evaluates it all.
  std::optional<std::uint16_t> Evaluate(std::string_view text, std::size_t end) {
    LineBuffer& line = line_;
    // Clears what a longer earlier case left behind the new text, since a term may read beyond the
    // end of the expression.
    line.chars.fill(0);
    // The length leaves out the CR LF written below.
    line.length = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) line.chars[i] = static_cast<std::uint8_t>(text[i]);
    // The two terminators need two free elements behind the text, and nothing here checks for
    // them.
    line.chars[text.size()] = kCarriageReturn;
    line.chars[text.size() + 1] = kLineFeed;
    // A line keeps its first error letter, so without this reset one faulty case would give its
    // letter to the cases after it.
    errors_.StartLine();
    ExpressionValue result;
    // `end` is passed apart from the length of the text, so a test can stop the expression in the
    // middle of a term. The result is read only on success; an error letter alone does not make
    // the evaluation fail.
    if (!EvaluateExpression(line_, 0, end, ExpressionScope{symbols_, kLocation, errors_}, result)) return std::nullopt;
    return result.value;
  }
  char Letter() const { return LetterOf(errors_.letter); }
  std::optional<std::uint16_t> Evaluate(std::string_view text) {
    return Evaluate(text, text.size());
  }

  // The expectations are not fatal, so one wrong row does not hide the rows behind it; the trace
  // names the expression that failed.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text));
      const std::optional<std::uint16_t> value = Evaluate(c.text);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(Letter(), c.letter);
    }
  }

  LineBuffer line_;
  // Already holds the predefined names: tests use ACC, P1 and TCON without inserting them.
  SymbolTable symbols_;
  ErrorState errors_;
};

// The last character picks the base, so 0D is decimal 0 while 0DH is hexadecimal 13. A number that
// is too large keeps its low 16 bits and gets V: 70000 is 11170H and gives 1170H, and seventeen
// binary ones are 1FFFFH and give 0FFFFH. A number with a digit its base lacks is also marked V,
// but its value is 0. A number has to start with a digit, otherwise it is read as a name.
TEST_F(ExpressionTest, Numbers) {
  Check({
      {"0FFFFH",  0xFFFF, ' '},
      {"10000H",  0x0000, 'V'},
      {"65536",   0x0000, 'V'},
      {"70000",   0x1170, 'V'},
      {"99999",   0x869F, 'V'},
      {"0ABH",    0x00AB, ' '},
      {"0abh",    0x00AB, ' '},
      {"171",     0x00AB, ' '},
      {"0AB",     0x0000, 'V'},  // binary, digits stop at A
      {"ABH",     0x0000, 'U'},  // a name
      {"12D",     12,     ' '},
      {"12d",     12,     ' '},
      {"12",      12,     ' '},
      {"0D",      0,      ' '},
      {"0DH",     13,     ' '},
      {"0B",      0,      ' '},
      {"0BH",     11,     ' '},
      {"101B",    5,      ' '},
      {"101b",    5,      ' '},
      {"17Q",     15,     ' '},
      {"17O",     15,     ' '},
      {"17q",     15,     ' '},
      {"377O",    0x00FF, ' '},
      {"8Q",      0,      'V'},
      {"1012B",   0,      'V'},
      {"1D2",     0,      'V'},
      {"12A",     0,      'V'},
      {"0E",      0,      'V'},
      {"1B1B",    0,      'V'},
      {"1O2H",    0,      'V'},  // hexadecimal digits stop at O
      {"11111111111111111B", 0xFFFF, 'V'},
  });
}

// The 0x prefix of C: hexadecimal digits behind it.
TEST_F(ExpressionTest, PrefixedHexadecimalNumbers) {
  // The prefix is exactly one 0 and an X with a hexadecimal digit behind it. In the last two rows
  // the number ends before the X and a name follows; the unknown name sets U first, and that
  // letter stays when the two values make the evaluation fail.
  Check({
      {"0x1F",      0x001F, ' '},
      {"0X1f",      0x001F, ' '},
      {"0xFFFF",    0xFFFF, ' '},
      {"0x0",       0x0000, ' '},
      {"0x1F+1",    0x0020, ' '},
      {"0x10000",   0x0000, 'V'},
      {"0x1FH",     0x0000, 'V'},  // H is a digit character of no use here
      {"0x",        kFails, 'U'},  // 0 and the name X: two values
      {"00x1F",     kFails, 'U'},
  });
}

// The first character goes into the low byte and the second into the high byte: 'AB' is 41H + 42H
// * 256 = 4241H. In the same way '''A' holds an apostrophe (27H) and an A, which gives 4127H.
// Three or more characters give 0 and V.
TEST_F(ExpressionTest, CharacterConstants) {
  Check({
      {"'a'",     0x0061, ' '},
      {"'A'",     0x0041, ' '},
      {"'AB'",    0x4241, ' '},
      {"''",      0x0000, ' '},
      {"''''",    0x0027, ' '},
      {"'''A'",   0x4127, ' '},
      {"' '",     0x0020, ' '},
      {"'ABC'",   0x0000, 'V'},
      {"'a''b'",  0x0000, 'V'},
      {"'AB''",   0x0000, 'V'},  // '' after two characters is a third
      {"'AB",     0x0000, 'V'},  // unclosed: CR LF follow as characters
      {"'A'+1",   0x0042, ' '},
  });
}

// Double quotes work as apostrophes do; inside them an apostrophe is a
// character, and the other way round.
TEST_F(ExpressionTest, DoubleQuotedCharacterConstants) {
  Check({
      {"\"A\"",        0x0041, ' '},
      {"\"AB\"",       0x4241, ' '},
      {"\"a\"",        0x0061, ' '},
      {"\"\"\"\"",     0x0022, ' '},  // a doubled quote is one
      {"\"'\"",        0x0027, ' '},
      {"'\"'",         0x0022, ' '},
      {"\"it's\"",     0x0000, 'V'},  // four characters
      {"\"A\"+1",      0x0042, ' '},
      {"\"\"",         0x0000, ' '},
  });
}

// The constant here is a term that starts inside the text and finds no closing apostrophe before
// the buffer ends.
TEST_F(ExpressionTest, UnclosedConstantAtTheEndOfAFullLine) {
  // The last apostrophe stands at the line's last character; the constant
  // runs into the CR, the character after it and past the buffer.
  std::string text(kLineTextRoom - 1, '0');
  text += '\'';
  // The text becomes 0, a plus, a run of zeros and the apostrophe directly behind them. Two values
  // without an operator would fail with S, as 5'A' does, but the faulty constant ends the
  // evaluation first, with value 0 and V.
  text[1] = '+';
  EXPECT_EQ(Evaluate(text), 0);
  EXPECT_EQ(Letter(), 'V');
}

// HIGH(x) and LOW(x), the word directly before a bracket, are .HIGH. and
// .LOW. of the bracketed expression; a symbol of the name stays a symbol.
TEST_F(ExpressionTest, HighAndLowBeforeABracket) {
  // The function form covers just its bracket: HIGH(1200H+3400H) takes the high byte of 4600H,
  // while LOW(1234H)*2 doubles 34H to 68H. With a blank before the bracket the word is an unknown
  // name, followed by a second value, so U is set and the evaluation fails.
  Check({
      {"HIGH(1234H)",       0x0012, ' '},
      {"LOW(1234H)",        0x0034, ' '},
      {"high(0ABCDH)",      0x00AB, ' '},
      {"HIGH(1234H)+1",     0x0013, ' '},
      {"HIGH(1200H+3400H)", 0x0046, ' '},
      {"LOW(1234H)*2",      0x0068, ' '},
      {"-LOW(5)",           0xFFFB, ' '},
      {"HIGH (1234H)",      kFails, 'U'},  // only directly: here HIGH is a name
      {"HIGH",              0,      'U'},  // a name
      {"HIGH+1",            1,      'U'},
      {"LOWER(5)",          kFails, 'U'},
      {"HIGH(1",            kFails, 'B'},
  });
}

TEST_F(ExpressionTest, LocationCounter) {
  Check({
      {"$",       kLocation,     ' '},
      {"$+3",     kLocation + 3, ' '},
      {"$-$",     0,             ' '},
  });
}

// Bytes 20H to 2FH hold bits 0 to 7FH, eight to a byte: 2FH.7 is (2FH - 20H) * 8 + 7 = 7FH. From
// 30H up the bit number is added to the byte address, so ACC.7 is 0E0H + 7 = 0E7H; there only
// addresses from 80H that divide by 8 go without V. The sum stays in the low byte: 0FFH.7 wraps to
// 06H, and 120H.1 keeps its high byte and gives 0101H. A bit number above 7 makes the evaluation
// fail with S instead of marking V.
TEST_F(ExpressionTest, BitSelection) {
  Check({
      {"20H.0",      0x00,   ' '},
      {"21H.0",      0x08,   ' '},
      {"2FH.7",      0x7F,   ' '},
      {"1FH.0",      0,      'V'},
      {"ACC.7",      0xE7,   ' '},
      {"30H.1",      0x31,   'V'},  // not bit-addressable: the address as computed, and V
      {"30H.1+1",    0x32,   'V'},
      {"7FH.0",      0x7F,   'V'},
      {"80H.7",      0x87,   ' '},  // P0.7
      {"81H.1",      0x82,   'V'},  // SP.1 would be P0.2
      {"0F8H.7",     0xFF,   ' '},
      {"P1.3",       0x93,   ' '},
      {"P1.011B",    0x93,   ' '},
      {"P1.3+1",     0x94,   ' '},
      {"P1.8",       kFails, 'S'},
      {"P1.100H",    kFails, 'S'},
      {"P1.1$",      kFails, 'S'},  // a term after the bit number: two values
      {"120H.1",     0x0101, ' '},
      {"0FFH.7",     0x0006, 'V'},
      {"(20H+1).5",  0x0D,   ' '},
      {".1",         0,      'V'},  // no byte address before the dot
      {".8",         kFails, 'S'},
      {"P1.12A",     0,      'V'},
  });
}

// A bit address is only made from a bit-addressable byte; the statement
// keeps its bytes and carries V.
TEST(BitSelectionInStatements, ABitOfAByteWithoutBitsIsMarked) {
  struct Row {
    const char* line;
    std::vector<std::uint8_t> bytes;
    char letter;
  };
  // The second byte of each statement is the bit address: SP is 81H, so SP.1 gives 82H. JB takes
  // three bytes and jumps relative to the next instruction, so a jump to itself has the offset -3,
  // which is 0FDH.
  const Row rows[] = {
      {"        SETB SP.1",   {0xD2, 0x82}, 'V'},
      {"        SETB 31H.1",  {0xD2, 0x32}, 'V'},
      {"        SETB 2FH.7",  {0xD2, 0x7F}, ' '},
      {"        CLR P1.3",    {0xC2, 0x93}, ' '},
      {"        JB ACC.7,$",  {0x20, 0xE7, 0xFD}, ' '},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const testing::LineResult result = testing::AssembleStatement(row.line);
    EXPECT_EQ(result.bytes, row.bytes);
    EXPECT_EQ(result.letter, row.letter);
  }
  // One runner carries symbols from statement to statement: FLAGS, defined by the first, is used
  // by the second. The V there comes from byte 30H; an undefined FLAGS would have given U. 26H
  // lies in the bit-addressable range and stays without a letter.
  testing::StatementRunner runner;
  runner.SetPass(1);
  runner.Run("FLAGS EQU 30H");
  EXPECT_EQ(runner.Run("READY BIT FLAGS.0").letter, 'V');
  EXPECT_EQ(runner.Run("DONE BIT 26H.0").letter, ' ');
}

// An unknown name counts as 0 and the evaluation goes on, so NOWHERE+1 is 1. This differs from a
// malformed number, which makes the whole result 0. Names are found in either case.
TEST_F(ExpressionTest, Symbols) {
  Check({
      {"ACC",     0xE0, ' '},
      {"acc",     0xE0, ' '},
      {"Acc+1",   0xE1, ' '},
      {"P",       0xD0, ' '},
      {"PS",      0xBC, ' '},
      {"NOWHERE", 0,    'U'},
      {"NOWHERE+1", 1,  'U'},
      {"A",       0,    'U'},  // reserved names mean nothing here
      {"R0",      0,    'U'},
      {"AND",     0,    'U'},
  });
}

TEST_F(ExpressionTest, AReferenceMarksTheEntry) {
  // The starting state has to hold, or the cleared flag below would prove nothing; Find alone
  // leaves the mark in place.
  ASSERT_EQ(symbols_.Find("TCON")->flags, symbol_flag::kUnreferencedMark);
  EXPECT_EQ(Evaluate("TCON"), 0x88);
  EXPECT_EQ(symbols_.Find("TCON")->flags, 0x00);

  NameBuffer name;
  // Copying the characters does not set the length, so both are filled in by hand.
  name.length = 3;
  std::copy_n("VAR", 3, name.chars.begin());
  // Many flag bits are set on purpose: the reference has to leave just kSetMark and kMultipleMark
  // of them, not merely clear the unreferenced mark.
  symbols_.Insert(name, SymbolData{0x1234, 0xF3});
  EXPECT_EQ(Evaluate("VAR"), 0x1234);
  EXPECT_EQ(symbols_.Find("VAR")->flags, symbol_flag::kSetMark | symbol_flag::kMultipleMark);
  // TMOD was never evaluated, so references to other symbols must not have touched its entry.
  EXPECT_EQ(symbols_.Find("TMOD")->flags, symbol_flag::kUnreferencedMark);
}

// Negation works modulo 65536: -5 is 0FFFBH, and 3+-.LOW.5 is 3 - 5 = 0FFFEH. Prefix operators may
// be stacked and may follow a binary operator. The doubled backslash is one backslash in the
// expression, the short form of .NOT. here.
TEST_F(ExpressionTest, PrefixOperators) {
  Check({
      {".HIGH.0ABCDH", 0x00AB, ' '},
      {".LOW.0ABCDH",  0x00CD, ' '},
      {".high.0ABCDH", 0x00AB, ' '},
      {".NOT.0",       0xFFFF, ' '},
      {"\\0FF00H",     0x00FF, ' '},
      {"-1",           0xFFFF, ' '},
      {"-5",           0xFFFB, ' '},
      {"+5",           5,      ' '},
      {"--5",          5,      ' '},
      {"-.LOW.5",      0xFFFB, ' '},
      {"3+-.LOW.5",    0xFFFE, ' '},
      {"-(1)",         0xFFFF, ' '},
      {"2*-3",         0xFFFA, ' '},
      {"-2*3",         0xFFFA, ' '},
      {"-2+3",         1,      ' '},
      {"-",            kFails, 'S'},
      {".HIGH.",       kFails, 'S'},
  });
}

// Results keep their low 16 bits and set no letter, unlike a number that is too large as written:
// 300*300 is 90000, or 15F90H, and gives 5F90H.
TEST_F(ExpressionTest, ArithmeticWrapsWithoutError) {
  Check({
      {"0FFFFH+1",     0,      ' '},
      {"0-1",          0xFFFF, ' '},
      {"300*300",      0x5F90, ' '},
      {"0FFFFH*0FFFFH", 1,     ' '},
      {"2-3",          0xFFFF, ' '},
  });
}

TEST_F(ExpressionTest, LogicalOperators) {
  Check({
      {"6&3",      2, ' '},
      {"6.AND.3",  2, ' '},
      {"6^1",      7, ' '},
      {"6.OR.1",   7, ' '},
      {"6.XOR.3",  5, ' '},
      {"6.xor.3",  5, ' '},
  });
}

// The exponent is signed and a negative one gives 0, so 8000H and 0FFFFH yield 0 while 7FFFH is
// the largest that is computed. The last row can be checked by multiplying once more: 3 * 0AAABH
// is 20001H, which is 1 modulo 65536.
TEST_F(ExpressionTest, Power) {
  Check({
      {"2**0",       1,      ' '},
      {"0**0",       1,      ' '},
      {"5**1",       5,      ' '},
      {"2**15",      0x8000, ' '},
      {"2**16",      0,      ' '},
      {"3**0FFFFH",  0,      ' '},
      {"3**8000H",   0,      ' '},
      {"10**3",      1000,   ' '},
      {"3**7FFFH",   0xAAAB, ' '},  // 3 ** 32767 modulo 65536
  });
}

// Counts of 16 and more push every bit out. The count 100H guards against using just its low byte,
// which would be 0 and leave 0FFFFH unchanged. Shifts to the right fill with zeros.
TEST_F(ExpressionTest, Shifts) {
  Check({
      {"1.SHL.15",        0x8000, ' '},
      {"1.SHL.16",        0,      ' '},
      {"1.SHL.17",        0,      ' '},  // no reduction modulo 16
      {"8000H.SHR.15",    1,      ' '},
      {"0FFFFH.SHR.100",  0,      ' '},
      {"0FFFFH.SHL.100H", 0,      ' '},
      {"0F0F0H.SHR.4",    0x0F0F, ' '},
      {"1.shl.3",         8,      ' '},
  });
}

// The left operand is unsigned and the right one signed, and the quotient is cut toward zero: 7 /
// -2 is -3, or 0FFFDH, with remainder 1. 0FFFFH/0FFFFH is therefore 65535 / -1 = -65535, whose low
// 16 bits are 1. Division by zero gives 0 and Z and the evaluation goes on, so 1+5/0 is 1.
TEST_F(ExpressionTest, Division) {
  Check({
      {"7/2",               3,      ' '},
      {"7.MOD.2",           1,      ' '},
      {"7/0FFFEH",          0xFFFD, ' '},  // 7 / -2
      {"7.MOD.0FFFEH",      1,      ' '},
      {"0FFF9H/2",          0x7FFC, ' '},  // the left operand is unsigned
      {"0FFF9H.MOD.2",      1,      ' '},
      {"0FFFFH/8000H",      0xFFFF, ' '},  // 65535 / -32768
      {"0FFFFH.MOD.8000H",  0x7FFF, ' '},
      {"100/10/5",          2,      ' '},
      {"5/0",               0,      'Z'},
      {"5.MOD.0",           0,      'Z'},
      {"1+5/0",             1,      'Z'},
      // Quotients beyond the signed range keep their low 16 bits.
      {"8000H/1",           0x8000, ' '},
      {"8000H.MOD.1",       0,      ' '},
      {"8000H/0FFFFH",      0x8000, ' '},
      {"8000H.MOD.0FFFFH",  0,      ' '},
      {"0FFFFH/0FFFFH",     0x0001, ' '},
      {"0FFFFH.MOD.0FFFFH", 0,      ' '},
      {"0FFFFH/1",          0xFFFF, ' '},
  });
}

// True is 0FFFFH and false is 0. The same operands can differ by operator: 8000H<1 is true because
// 8000H is -32768 there, while 8000H.ULT.1 compares 32768 with 1 and is false.
TEST_F(ExpressionTest, Comparisons) {
  Check({
      {"5=5",           0xFFFF, ' '},
      {"5.EQ.4",        0,      ' '},
      {"1=1",           0xFFFF, ' '},
      {"-1>1",          0,      ' '},  // signed
      {"2.GT.1",        0xFFFF, ' '},
      {"-1<0",          0xFFFF, ' '},
      {"2.LT.1",        0,      ' '},
      {"8000H<1",       0xFFFF, ' '},
      {"-1.UGT.1",      0xFFFF, ' '},  // unsigned
      {"8000H.ULT.1",   0,      ' '},
      {"1.ULT.2",       0xFFFF, ' '},
      {"0FFFFH.ULT.0",  0,      ' '},
  });
}

// As a prefix .RES. hands its operand on unchanged; behind a value, or without an operand, it
// makes the evaluation fail.
TEST_F(ExpressionTest, Res) {
  Check({
      {".RES.5",    5,      ' '},
      {"2+.RES.3",  5,      ' '},
      {"5.RES.",    kFails, 'S'},
      {".RES.",     kFails, 'S'},
      {"(.RES.)",   kFails, 'S'},
  });
}

// Operators of one level group from the left, even powers: 2**3**2 is 8**2 = 64, not 2**9 = 512.
// .OR. and .XOR. share a level, so 1.OR.2.XOR.3 is 3.XOR.3 = 0. Comparisons bind more loosely than
// .AND.: 2>1.AND.1 compares 2 with 1 and gives 0FFFFH, where the other grouping would give 1.
TEST_F(ExpressionTest, PrecedenceAndOrder) {
  Check({
      {"1+2*3",           7,      ' '},
      {"(1+2)*3",         9,      ' '},
      {"10-4-3",          3,      ' '},
      {"2**3**2",         64,     ' '},
      {"7.MOD.4*3",       9,      ' '},
      {"2.SHL.3.SHR.1",   8,      ' '},
      {"1.OR.2.XOR.3",    0,      ' '},
      {"1.OR.2.AND.3",    3,      ' '},
      {"1+2.SHL.3",       17,     ' '},
      {".HIGH.1234H+1",   0x13,   ' '},
      {".NOT.0.AND.0FH",  0x0F,   ' '},
      {"2>1.AND.1",       0xFFFF, ' '},
      {"1+2=3",           0xFFFF, ' '},
      {"(1)+2",           3,      ' '},
      {"(2)-(1)",         1,      ' '},
  });
}

// An operator word needs a dot on both sides and has to match as a whole, in either case. A longer
// word, a missing dot or a doubled one is a failure with S, not an unknown name with U.
TEST_F(ExpressionTest, OperatorWords) {
  Check({
      {"1.and.3",   1,      ' '},
      {"1.AND.3",   1,      ' '},
      {"1.And.3",   1,      ' '},
      {".FOO.",     kFails, 'S'},
      {"1.AND",     kFails, 'S'},
      {"1.ANDX.2",  kFails, 'S'},
      {"1.AND1.2",  kFails, 'S'},
      {"1..AND.2",  kFails, 'S'},
      {"1.+2",      kFails, 'S'},
      {"1.",        kFails, 'S'},
  });
}

TEST_F(ExpressionTest, MalformedExpressions) {
  Check({
      {"",       kFails, 'S'},
      {"5+",     kFails, 'S'},
      {"*5",     kFails, 'S'},
      {"**5",    kFails, 'S'},
      {".AND.5", kFails, 'S'},
      {"5'A'",   kFails, 'S'},  // two values left
      {"()",     kFails, 'S'},
      {"1#2",    kFails, 'I'},
      {"#5",     kFails, 'I'},
      {"1 2",    kFails, 'S'},  // two values: blanks stand only around operators
      {"1+(2",   kFails, 'B'},
      {"1+2)",   kFails, 'B'},
      {")",      kFails, 'B'},
      {"(",      kFails, 'B'},
  });
}

// Reading stops at the faulty term, so a bracket still open or one too many gets no B, and the
// evaluation succeeds with 0 instead of failing.
TEST_F(ExpressionTest, ATermErrorMakesTheWholeExpressionZero) {
  Check({
      {"12A",        0, 'V'},
      {"1+12A",      0, 'V'},
      {"(1+12A",     0, 'V'},  // the rest is not read
      {"1+'ABC'*2",  0, 'V'},
      {"12A)",       0, 'V'},
  });
}

// The row with 70000 also shows that a number that is too large does not stop the reading: its V
// is set first, then the open bracket makes the evaluation fail without replacing the letter.
TEST_F(ExpressionTest, TheFirstLetterOfALineIsKept) {
  Check({
      {"NOWHERE+5/0",  0,      'U'},
      {"5/0+NOWHERE",  0,      'Z'},
      {"70000+(1",     kFails, 'V'},
      {"NOWHERE#",     kFails, 'U'},
  });
}

// Values and waiting operators are limited to ten each, and an eleventh gives O. Open brackets and
// prefix operators count together: nine brackets and a minus still fit, ten brackets and a minus
// do not. Ten values without an operator fit too, and fail with S only for what is left over at
// the end.
TEST_F(ExpressionTest, StackLimits) {
  const std::string ten(10, '$');
  const std::string eleven(11, '$');
  const std::string tenBrackets = std::string(10, '(') + "1" + std::string(10, ')');
  const std::string elevenBrackets = std::string(11, '(') + "1" + std::string(11, ')');
  const std::string tenMinus = std::string(10, '-') + "5";
  const std::string elevenMinus = std::string(11, '-') + "5";
  const std::string tenPending = std::string(9, '(') + "-1" + std::string(9, ')');
  const std::string elevenPending = std::string(10, '(') + "-1" + std::string(10, ')');
  Check({
      {ten,            kFails, 'S'},  // ten values, no operator
      {eleven,         kFails, 'O'},
      {tenBrackets,    1,      ' '},
      {elevenBrackets, kFails, 'O'},
      {tenMinus,       5,      ' '},
      {elevenMinus,    kFails, 'O'},
      {tenPending,     0xFFFF, ' '},
      {elevenPending,  kFails, 'O'},
  });
}

// The buffer holds all of 12H, but the expression ends after its first character. The term is read
// beyond that end, which fails with S instead of giving a shortened number. In the second call the
// end falls right behind the H, so +1 is not evaluated.
TEST_F(ExpressionTest, ATermRunningPastTheEndFails) {
  EXPECT_EQ(Evaluate("12H", 1), std::nullopt);
  EXPECT_EQ(Letter(), 'S');
  EXPECT_EQ(Evaluate("12H+1", 3), 0x12);  // ends exactly at the end
  EXPECT_EQ(Letter(), ' ');
}

}  // namespace
}  // namespace trevanik
