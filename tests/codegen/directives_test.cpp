// directives_test.cpp - ORG, END, DS, DB, DW and conditional assembly
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik {
namespace {

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa". The tests use it to prove that a console message appears exactly once, which a plain
// find() cannot show.
std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

using Bytes = std::vector<std::uint8_t>;

// The blank in front keeps the first word out of the label column. Without it a leading word can
// be read as a label, as FIRST is in "FIRST ORG 200H".
std::string Indented(std::string_view text) { return " " + std::string(text); }

// DB and DW lines, written without a label, at 0100H in pass 3.
struct ItemCase {
  std::string_view text;
  Bytes bytes;
  // A blank stands for a statement taken without an error. A letter does not imply that the line
  // gives no bytes: "DB 300" is V and still emits 2CH.
  char letter;
};

// Runs each line on its own through AssembleStatement and checks four results. The start address
// 0100H matters to the cases: '$' is 0100H there, too large for a DB item but a valid word for DW.
void ExpectItems(const std::vector<ItemCase>& cases) {
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const testing::LineResult result = testing::AssembleStatement(Indented(c.text), 0x0100);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.letter, c.letter);
    // The counter must move by exactly the bytes emitted, also on a line with a letter: "DB 1,,2"
    // is S and ends at 0103H. Were the two to differ, the labels behind a faulty line would shift.
    EXPECT_EQ(result.nextLocation, 0x0100 + c.bytes.size());
    EXPECT_EQ(result.listedText, Indented(c.text));  // every cut comma written back
  }
}

// A source of CR LF lines.
std::string Source(const std::vector<std::string_view>& lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// One line of the listing cut at fixed columns: the letter in column 0, the address in 2 to 5, the
// bytes in 7 to 14, the source text from 16 on. Eight hexadecimal columns hold at most four bytes.
struct ListedLine {
  char letter;
  std::string address;
  std::string bytes;  // the hexadecimal columns, blanks removed
};

// The listing line of `text` (the source line as written).
std::optional<ListedLine> FindListed(const std::string& listing, std::string_view text) {
  // Walks the listing line by line and returns the first match, so a text that occurs twice, such
  // as " NOP", yields its earlier line. The comparison is exact, blanks included, and a source
  // line with tabs would not be found because the listing shows blanks in their place.
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    // A last line without a line feed still counts: its end is the end of the listing, and the
    // step to end + 1 then leaves the loop.
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The length test comes first because substr(16) throws on a shorter line, such as an empty
    // one between parts of the listing.
    if (line.size() >= 16 && line.substr(16) == text) {
      std::string bytes = line.substr(7, 8);
      // Only trailing blanks go. In a blank column find_last_not_of gives npos, and npos + 1 wraps
      // to 0, so the whole string is erased and a line without bytes yields "".
      bytes.erase(bytes.find_last_not_of(' ') + 1);
      return ListedLine{line[0], line.substr(2, 4), bytes};
    }
    start = end + 1;
  }
  return std::nullopt;
}

// An accepted ORG moves the counter and asks for a new data record; a rejected one leaves both as
// they were. In the rows, next is therefore either the operand's value or the starting 0050H.
TEST(OrgTest, SetsCounterAndShownAddress) {
  struct Row {
    std::string_view text;
    char letter;
    std::uint16_t next;
    bool recordBreak;
  };
  const std::vector<Row> rows = {
      {"ORG 100H",    ' ', 0x0100, true},
      {"ORG 0FFFFH",  ' ', 0xFFFF, true},
      {"ORG $+10H",   ' ', 0x0060, true},
      {"ORG",         'S', 0x0050, false},
      {"ORG 8000H",   ' ', 0x8000, true},  // a number, not R0
      {"ORG 8007H",   ' ', 0x8007, true},
      {"ORG 8008H",   ' ', 0x8008, true},
      {"ORG 1,2",     'S', 0x0050, false},
      {"ORG A",       'S', 0x0050, false},
      {"ORG @10H",    'S', 0x0050, false},
      {"ORG #10H",    'S', 0x0050, false},
      {"ORG (200H)",  ' ', 0x0200, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    testing::StatementRunner runner;
    // A start other than 0 makes the cases distinguishable: "$+10H" must give 0060H, and a
    // rejected ORG must stay at 0050H instead of falling back to 0.
    runner.SetLocation(0x0050);
    const testing::LineResult result = runner.Run(Indented(row.text));
    EXPECT_EQ(result.letter, row.letter);
    EXPECT_TRUE(result.bytes.empty());
    EXPECT_EQ(result.nextLocation, row.next);
    // The line shows the counter after the ORG, the new address. DS does the opposite and shows
    // the address before its reservation.
    EXPECT_EQ(result.address, row.next);
    EXPECT_EQ(runner.Context().directives.recordBreak, row.recordBreak);
  }
}

TEST(OrgTest, LabelOnAnOrgLineIsNeverDefined) {
  testing::StatementRunner runner;
  // Labels are entered in the symbol table in pass 1, so this is the pass in which a wrong
  // definition would show. Both spellings of a label are tried, with the colon and without.
  runner.SetPass(1);
  EXPECT_EQ(runner.Run("START: ORG 100H").letter, ' ');
  EXPECT_EQ(runner.Run("FIRST ORG 200H").letter, ' ');
  EXPECT_EQ(runner.Context().symbols.Find("START"), nullptr);
  EXPECT_EQ(runner.Context().symbols.Find("FIRST"), nullptr);
  EXPECT_EQ(runner.Context().emission.locationCounter, 0x0200);
}

// An accepted END shows its operand as the address, or 0000H without one, while a rejected END
// shows the current counter, 0123H. The counter itself stays put in both cases.
TEST(EndTest, OperandFormsAndTheirEffect) {
  struct Row {
    std::string_view text;
    char letter;
    bool ends;
    std::uint16_t endAddress;
    std::uint16_t address;
  };
  const std::vector<Row> rows = {
      {"END",           ' ', true,  0x0000, 0x0000},
      {"END 1234H",     ' ', true,  0x1234, 0x1234},
      {"END (1234H)",   ' ', true,  0x1234, 0x1234},
      {"END;done",      ' ', true,  0x0000, 0x0000},
      {"END R0",        'S', false, 0x0000, 0x0123},
      {"END 8001H",     ' ', true,  0x8001, 0x8001},
      {"END 1,2",       'S', false, 0x0000, 0x0123},
      {"END A",         'S', false, 0x0000, 0x0123},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    testing::StatementRunner runner;
    runner.SetLocation(0x0123);
    const testing::LineResult result = runner.Run(Indented(row.text));
    EXPECT_EQ(result.letter, row.letter);
    EXPECT_TRUE(result.bytes.empty());
    // This flag decides whether reading stops. It must remain false after a rejected END, so that
    // the lines behind it are still assembled, as EndInErrorDoesNotEndTheSource checks over a
    // whole run.
    EXPECT_EQ(runner.Context().directives.endProcessed, row.ends);
    if (row.ends) {
      EXPECT_EQ(result.address, row.endAddress);  // the end record's address
    }
    EXPECT_EQ(result.address, row.address);
    EXPECT_EQ(result.nextLocation, 0x0123);
  }
}

// The counter has 16 bits, and the limit lies just behind FFFFH. From FFF8H, DS 8 fills the memory
// to its last byte and wraps to 0000H without a letter. DS 10H would reach 10008H: it is V, and
// the counter ends at 0000H, not at the wrapped 0008H.
TEST(DsTest, ReservesWithoutEmitting) {
  struct Row {
    std::string_view text;
    std::uint16_t location;
    char letter;
    std::uint16_t next;
    bool recordBreak;
  };
  const std::vector<Row> rows = {
      {"DS 10H",      0x0100, ' ', 0x0110, true},
      {"DS 0",        0x0100, ' ', 0x0100, true},
      {"DS 0FFF0H",   0x0100, 'V', 0x0000, true},  // beyond FFFFH: the counter stops at the top
      {"DS 10H",      0xFFF8, 'V', 0x0000, true},
      {"DS 8",        0xFFF8, ' ', 0x0000, true},  // up to FFFFH
      {"DS",          0x0100, 'S', 0x0100, false},
      {"DS 8001H",    0x0100, ' ', 0x8101, true},  // a number, not R1
      {"DS R0",       0x0100, 'S', 0x0100, false},
      {"DS @2",       0x0100, 'S', 0x0100, false},
      {"DS 1,2",      0x0100, 'S', 0x0100, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    testing::StatementRunner runner;
    runner.SetLocation(row.location);
    const testing::LineResult result = runner.Run(Indented(row.text));
    EXPECT_EQ(result.letter, row.letter);
    EXPECT_TRUE(result.bytes.empty());
    EXPECT_EQ(result.nextLocation, row.next);
    EXPECT_EQ(result.address, row.location);
    // Every accepted DS breaks the record, even DS 0, which moves nothing, and one marked V. A DS
    // with S does not, since it has no effect on the layout.
    EXPECT_EQ(runner.Context().directives.recordBreak, row.recordBreak);
  }
}

// The label is defined before the counter moves: LOOP is 0100H although the line ends at 0110H,
// where NEXT then stands. A label taken after the reservation would point behind the block it
// names.
TEST(DsTest, LabelGetsTheAddressBeforeTheReservation) {
  testing::StatementRunner runner;
  runner.SetPass(1);
  runner.SetLocation(0x0100);
  runner.Run("LOOP: DS 10H");
  const testing::LineResult next = runner.Run("NEXT: NOP");
  ASSERT_NE(runner.Context().symbols.Find("LOOP"), nullptr);
  EXPECT_EQ(runner.Context().symbols.Find("LOOP")->value, 0x0100);
  EXPECT_EQ(runner.Context().symbols.Find("NEXT")->value, 0x0110);
  EXPECT_EQ(next.address, 0x0110);
}

// Blocks nest to any depth: a block inside a skipped block stays skipped
// with all its branches; ELSE inverts only its own block; a stray ELSE or
// ENDIF is S and changes nothing.
TEST(ConditionalTest, BlocksNest) {
  // One line of a sequence, with the letter it must get and whether the line after it would be
  // skipped. The second value is the state left behind by the step, not the one in which it was
  // read.
  struct Step {
    std::string_view text;
    char letter;
    bool skippingAfter;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{"IF 1", ' ', false}, {"ELSE", ' ', true}, {"ENDIF", ' ', false}},
      {{"IF 0", ' ', true}, {"ELSE", ' ', false}, {"ENDIF", ' ', false}},
      {{"IF 100H", ' ', false}, {"IF 0FFFFH", ' ', false}, {"IF 8000H", ' ', false}},  // any value but 0
      {{"IF @0", 'S', false}, {"IF R0", 'S', false}, {"ENDIF", 'S', false}},  // no number: no block
      {{"IF 0", ' ', true}, {"IF 1", ' ', true}, {"ELSE", ' ', true}, {"ENDIF", ' ', true},
       {"ELSE", ' ', false}, {"ENDIF", ' ', false}},
      {{"IF 1", ' ', false}, {"IF 0", ' ', true}, {"IF 1", ' ', true}, {"ENDIF", ' ', true},
       {"ELSE", ' ', false}, {"ENDIF", ' ', false}, {"ELSE", ' ', true}, {"ENDIF", ' ', false}},
      {{"ELSE", 'S', false}, {"ENDIF", 'S', false}, {"IF 0", ' ', true}, {"ENDIF", ' ', false},
       {"ENDIF", 'S', false}},
      // in a skipped branch only the mnemonics are read: an IF opens a block
      // that its ENDIF closes, whatever their operands
      {{"IF 0", ' ', true}, {"IF", ' ', true}, {"IF (1", ' ', true}, {"ELSE 1", ' ', true},
       {"ENDIF A", ' ', true}, {"ENDIF 0", ' ', true}, {"ENDIF", ' ', false}},
      // the skipped block's own ELSE and ENDIF are statements: S, no effect
      {{"IF 0", ' ', true}, {"ELSE 1", 'S', true}, {"ENDIF A", 'S', true}, {"ELSE", ' ', false},
       {"ENDIF", ' ', false}},
  };
  for (const std::vector<Step>& steps : sequences) {
    // The runner lives for one sequence: its steps share the open blocks, and the next sequence
    // starts with none. That is why a sequence may end with its blocks still open, as the one with
    // three IFs does.
    testing::StatementRunner runner;
    std::string trace;
    for (const Step& step : steps) {
      // The trace grows with each step, so a failure names the whole path that led to the state
      // and not just the last line.
      trace += std::string(step.text) + " / ";
      SCOPED_TRACE(trace);
      const testing::LineResult result = runner.Run(Indented(step.text));
      EXPECT_EQ(result.letter, step.letter);
      EXPECT_EQ(runner.Context().directives.Skipping(), step.skippingAfter);
    }
  }
}

// Ten levels deep, skipped from the third: nothing inside is assembled.
TEST(ConditionalTest, DeepNestingSkipsEverythingBelowAFalseBlock) {
  // Only the third level is false. Levels 4 to 10 lie inside its skipped branch, so neither their
  // IF nor their ELSE side is assembled, and levels 1 and 2 are true, so their ELSE sides are
  // skipped. What remains is the single DB 3 at address 0.
  std::string source;
  for (int level = 1; level <= 10; ++level) source += level == 3 ? "\tIF 0\r\n" : "\tIF 1\r\n";
  source += "\tNOP\r\n";
  // The blocks close from the innermost outward, since an ELSE or ENDIF belongs to the block
  // opened last. Each ELSE side stores its own level number, so a wrong pairing shows up as a
  // wrong or additional byte.
  for (int level = 10; level >= 1; --level) {
    source += "\tELSE\r\n\tDB " + std::to_string(level) + "\r\n\tENDIF\r\n";
  }
  source += "\tEND\r\n";
  const testing::AssemblyRun run = testing::Assemble(source, ".00Z");
  EXPECT_EQ(run.status, kExitClean);
  ASSERT_TRUE(run.hex.has_value());
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{{0, 3}}));  // the ELSE of the third IF
}

// The open block costs the END line an S, but the source still ends there: the status is faulty,
// not aborted. The address shown is 0000, the end record's address for an END without an operand,
// although the NOP has already moved the counter to 0001H.
TEST(ConditionalTest, EndWithABlockStillOpenIsMarkedAndStillEnds) {
  const testing::AssemblyRun run = testing::Assemble("\tIF 1\r\n\tNOP\r\n\tEND\r\n\tNOP\r\n", ".0Z0");
  EXPECT_EQ(run.status, kExitFaulty);
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_NE(run.prn->find("S 0000                  END\r\n* E r r o r   --------   :Syntax error\r\n"),
            std::string::npos)
      << *run.prn;
}

// A skipped line has no effect at all: no bytes, no definition, no ORG,
// DS or SET, no control, no error; it is listed without an address.
TEST(ConditionalTest, SkippedBranchHasNoEffect) {
  testing::StatementRunner runner;
  runner.SetPass(1);
  runner.SetLocation(0x0100);
  // N gets its value before the block opens. The SET inside the skipped branch must leave it
  // alone, which the check for 1 at the end of the test confirms.
  ASSERT_EQ(runner.Run("N SET 1").letter, ' ');
  struct Step {
    std::string_view text;
    std::size_t bytes;
    std::uint16_t next;
    bool skipped;
  };
  // All steps run in one runner, so an effect that leaks from a skipped line also disturbs the
  // steps behind it. The location stays at 0100H until the ELSE branch emits the two bytes of its
  // MOV.
  const std::vector<Step> steps = {
      {" IF 0",                 0, 0x0100, false},
      {"L1: NOP",               0, 0x0100, true},
      {" DB 1,2,3",             0, 0x0100, true},
      {" DW 1,'AB'",            0, 0x0100, true},
      {"X EQU 5",               0, 0x0100, true},
      {"N SET 2",               0, 0x0100, true},
      {" DS 4",                 0, 0x0100, true},
      {" ORG 200H",             0, 0x0100, true},
      {" MOV A,@R2",            0, 0x0100, true},  // no S
      {" SJMP NOWHERE",         0, 0x0100, true},  // no U
      {"$INCLUDE(MISSING.INC)", 0, 0x0100, true},  // no F, nothing read
      {"$NOLIST",               0, 0x0100, true},
      {" ELSE",                 0, 0x0100, false},
      {"L2: MOV A,#N",          2, 0x0102, false},
      {" ENDIF",                0, 0x0102, false},
      {" NOP",                  1, 0x0103, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.text));
    const testing::LineResult result = runner.Run(step.text);
    EXPECT_EQ(result.bytes.size(), step.bytes);
    EXPECT_EQ(result.nextLocation, step.next);
    EXPECT_EQ(result.letter, ' ');
    // The flag tells a skipped line from an assembled one that has no bytes. IF, ELSE and ENDIF of
    // the block itself are not flagged: they must be processed even while skipping, or the block
    // could not end.
    EXPECT_EQ(runner.Context().statement.Flag(line_flag::kNoStatement), step.skipped);
  }
  // The skipped lines include a bad operand, an undefined name and an include file that is not
  // there. A count of 0 shows that none of them was examined, not merely that their letters were
  // left out.
  EXPECT_EQ(runner.Context().errors.count, 0u);
  EXPECT_FALSE(runner.Context().directives.listingOff);
  EXPECT_EQ(runner.Context().symbols.Find("L1"), nullptr);
  EXPECT_EQ(runner.Context().symbols.Find("X"), nullptr);
  EXPECT_EQ(runner.Context().symbols.Find("L2")->value, 0x0100);
  EXPECT_EQ(runner.Context().symbols.Find("N")->value, 1);
}

// In a quoted text a doubled quote stands for one, so '''' is the single byte 27H. The empty text
// is a valid item of no bytes. In the last row ' ' is 20H, and bit 1 of byte 20H has the bit
// address 01H, hence the byte 01.
TEST(DbTest, StringItems) {
  ExpectItems({
      {"DB 'ABC',0DH,0AH",  {0x41, 0x42, 0x43, 0x0D, 0x0A}, ' '},
      {"DB 'it''s'",        {0x69, 0x74, 0x27, 0x73},       ' '},
      {"DB ''''",           {0x27},                         ' '},
      {"DB ''",             {},                             ' '},
      {"DB '',1",           {0x01},                         ' '},
      {"DB 'abc'",          {0x61, 0x62, 0x63},             ' '},  // never folded
      {"DB 'a;b'",          {0x61, 0x3B, 0x62},             ' '},
      {"DB 'a,b',2",        {0x61, 0x2C, 0x62, 0x02},       ' '},
      {"DB 'A' , 'B'",      {0x41, 0x42},                   ' '},
      {"DB 'A' ;note",      {0x41},                         ' '},
      {"DB ' x '",          {0x20, 0x78, 0x20},             ' '},
      {"DB ' '.1",          {0x01},                         ' '},  // a term with a bit selector
  });
}

// "text" is 'text': in DB, DW and character constants.
TEST(DbTest, DoubleQuotedTexts) {
  // The quote that opens a text is the one that must be doubled inside it; the other kind stands
  // for itself. So "it's" gives four bytes, while "a""b" gives 61H 22H 62H.
  ExpectItems({
      {"DB \"ABC\",0",        {0x41, 0x42, 0x43, 0x00}, ' '},
      {"DB \"it's\"",         {0x69, 0x74, 0x27, 0x73}, ' '},
      {"DB 'say \"hi\"'",     {0x73, 0x61, 0x79, 0x20, 0x22, 0x68, 0x69, 0x22}, ' '},
      {"DB \"a\"\"b\"",       {0x61, 0x22, 0x62}, ' '},
      {"DB \"a,b;c\",1",      {0x61, 0x2C, 0x62, 0x3B, 0x63, 0x01}, ' '},
      {"DB \"A\"+1",          {0x42}, ' '},
      {"DW \"AB\"",           {0x41, 0x42}, ' '},
      {"DW \"A\"+1",          {0x00, 0x42}, ' '},
      {"DB \"abc",            {}, 'S'},
      {"DB \"abc'",           {}, 'S'},  // only the same quote closes
  });
}

// The items before the open quote keep their bytes, but the unclosed text adds none, not even the
// 0 that an unreadable item gets. In the last row the first quote opens the text and the next two
// stand for one quote in it, so nothing closes it.
TEST(DbTest, UnclosedStringsStopTheReader) {
  ExpectItems({
      {"DB 'abc",           {},           'S'},
      {"DB 1,'abc",         {0x01},       'S'},
      {"DB 1,'''",          {0x01},       'S'},
  });
}

// A quoted text followed by anything but ',', ';' or the line end is an
// expression, one byte like any other: its character constant and what
// follows it.
TEST(DbTest, AQuoteThatTheItemGoesOnFromIsAnExpression) {
  // In an expression the first character of a two-character text is the low byte: 'AB' is 4241H,
  // and adding 1 gives 4242H. That does not fit a byte, so the item is V and keeps the low byte
  // 42H. An item that cannot be read becomes 00, and the list goes on behind it: 'A'2,3 gives 00
  // 03.
  ExpectItems({
      {"DB 1,'A'+1",        {0x01, 0x42},       ' '},
      {"DB 'A'+1",          {0x42},             ' '},
      {"DB 'AB'+1",         {0x42},             'V'},  // 4242H
      {"DB 'AB' X",         {0x00},             'S'},  // two operands
      {"DB 'A'2,3",         {0x00, 0x03},       'S'},
      {"DB 1,2,'A'B,4",     {0x01, 0x02, 0x00, 0x04}, 'S'},
      {"DB 0+';',1",        {0x3B, 0x01},       ' '},  // ';' and ',' in quotes split nothing
      {"DB 0+',',1",        {0x2C, 0x01},       ' '},
      {"DB ',',';'",        {0x2C, 0x3B},       ' '},
  });
}

// A value too large for a byte is V and is cut to its low byte: 300 is 012CH and gives 2CH.
// Negative values are taken down to -256, which is FF00H and gives 00 without a letter; -257 is
// FEFFH and gives FFH with V.
TEST(DbTest, ExpressionItems) {
  ExpectItems({
      {"DB 1",              {0x01},             ' '},
      {"DB 1+1,2*3",        {0x02, 0x06},       ' '},
      {"DB 300",            {0x2C},             'V'},
      {"DB -1",             {0xFF},             ' '},
      {"DB -256",           {0x00},             ' '},
      {"DB -257",           {0xFF},             'V'},
      {"DB 8003H",          {0x03},             'V'},  // a number
      {"DB (5)",            {0x05},             ' '},
      {"DB 1,2 ; a, b",     {0x01, 0x02},       ' '},
      {"DB 1;,2",           {0x01},             ' '},
      {"DB 1 , 2 ,3",       {0x01, 0x02, 0x03}, ' '},
      {"DB $",              {0x00},             'V'},  // 0100H
  });
}

// A bare DB is accepted and emits nothing, and a comma in front of the first item stops the line
// without a byte. An empty or unreadable item further on takes one byte of 0, so that the items
// behind it keep their places: 1,,2 is 01 00 02. A comma at the end opens one more, empty item.
TEST(DbTest, EmptyAndUnreadableItems) {
  ExpectItems({
      {"DB",              {},                 ' '},
      {"DB   ",           {},                 ' '},
      {"DB ,1",           {},                 'S'},
      {"DB  ,1",          {},                 'S'},
      {"DB 1,,2",         {0x01, 0x00, 0x02}, 'S'},
      {"DB 1,",           {0x01, 0x00},       'S'},
      {"DB 1, ;x",        {0x01, 0x00},       'S'},
      {"DB;x",            {0x00},             'S'},
      {"DB ;x",           {0x00},             'S'},
      {"DB 1 2,3",        {0x00, 0x03},       'S'},
      {"DB #5,6",         {0x00, 0x06},       'S'},  // immediate data is no value
      {"DB 1,R0+1,2",     {0x01, 0x00, 0x02}, 'S'},  // a compound operand is no value
  });
}

// An item is a value: registers, register equates, '@' forms, C, AB and
// DPTR are S and take their byte or word with the value 0.
TEST(DbTest, ItemsThatAreNoValueAreSyntaxErrors) {
  // One runner serves the whole test because the register equate COUNT is defined in pass 1 and
  // must still be known when the items are read in pass 3.
  testing::StatementRunner runner;
  runner.SetPass(1);
  ASSERT_EQ(runner.Run("COUNT EQU R3").letter, ' ');
  struct Row {
    const char* line;
    Bytes bytes;
  };
  const Row rows[] = {
      {"  DB A",         {0x00}},
      {"  DB R3",        {0x00}},
      {"  DB COUNT",     {0x00}},
      {"  DB COUNT+1",   {0x00}},
      {"  DB @R0",       {0x00}},
      {"  DB @5",        {0x00}},
      {"  DB C,AB",      {0x00, 0x00}},
      {"  DW DPTR",      {0x00, 0x00}},
      {"  DW 1,@R1,2",   {0x00, 0x01, 0x00, 0x00, 0x00, 0x02}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    runner.SetPass(3);
    const testing::LineResult result = runner.Run(row.line);
    EXPECT_EQ(result.bytes, row.bytes);
    EXPECT_EQ(result.letter, 'S');
  }
  runner.SetPass(3);
  EXPECT_EQ(runner.Run("  DB (5),5").bytes, (Bytes{0x05, 0x05}));  // values in brackets are values
}

// A quoted text alone is stored in reading order and filled up with 00, so 'A' is 41 00. As soon
// as it is part of an expression it is a number with the high byte first: 'A'+1 is 0042H and gives
// 00 42, and 1234H+'A' is 1275H and gives 12 75.
TEST(DwTest, Words) {
  ExpectItems({
      {"DW 1234H",          {0x12, 0x34},             ' '},
      {"DW 1234H,'AB'",     {0x12, 0x34, 0x41, 0x42}, ' '},
      {"DW 'A'",            {0x41, 0x00},             ' '},
      {"DW 4142H",          {0x41, 0x42},             ' '},
      {"DW 'A'+1",          {0x00, 0x42},             ' '},  // a number: high byte first
      {"DW 1234H+'A'",      {0x12, 0x75},             ' '},
      {"DW 'A'*256",        {0x41, 0x00},             ' '},
      {"DW 'AB' ;x",        {0x41, 0x42},             ' '},  // a quoted text alone: text order
      {"DW ',',';'",        {0x2C, 0x00, 0x3B, 0x00}, ' '},
      {"DW 'A',1",          {0x41, 0x00, 0x00, 0x01}, ' '},
      {"DW 1,'A'",          {0x00, 0x01, 0x41, 0x00}, ' '},
      {"DW ''''",           {0x27, 0x00},             ' '},
      {"DW 0FFFFH,-2",      {0xFF, 0xFF, 0xFF, 0xFE}, ' '},
      {"DW 1,2 ;x,y",       {0x00, 0x01, 0x00, 0x02}, ' '},
      {"DW $",              {0x01, 0x00},             ' '},
  });
}

// The same rules as for DB, with a word in place of the byte: an empty or unreadable item takes 00
// 00, so the 2 in "DW 1,,2" stands at offset 4. A bare DW and a comma in front emit nothing here
// either.
TEST(DwTest, EmptyAndUnreadableItems) {
  ExpectItems({
      {"DW",              {},                                   ' '},
      {"DW ,1",           {},                                   'S'},
      {"DW 1,,2",         {0x00, 0x01, 0x00, 0x00, 0x00, 0x02}, 'S'},
      {"DW 1,",           {0x00, 0x01, 0x00, 0x00},             'S'},
      {"DW;",             {0x00, 0x00},                         'S'},
      {"DW 1 2,3",        {0x00, 0x00, 0x00, 0x03},             'S'},
  });
}

TEST(DwTest, LongestListOfEmptyItemsStaysInsideLineCode) {
  const std::string text = " DW 0" + std::string(125, ',');  // 130 characters, 126 items
  // The line must fill the text room exactly, since that makes it the worst case. If kLineTextRoom
  // changes, this stops the test instead of letting it pass on a line that no longer reaches the
  // limit.
  ASSERT_EQ(text.size(), kLineTextRoom);
  const testing::LineResult result = testing::AssembleStatement(text, 0x0100);
  // Each comma costs one character and brings two bytes, so the code grows faster than the text:
  // 126 items of one word make 252 bytes out of 130 characters. The buffer for a line's code has
  // to be sized for this, not for the length of the text.
  EXPECT_EQ(result.bytes, Bytes(252, 0x00));
  EXPECT_EQ(result.letter, 'S');
  EXPECT_EQ(result.nextLocation, 0x0100 + 252);
  EXPECT_EQ(result.listedText, text);
}

TEST(DwTest, LongestListOfWrittenItems) {
  // Written items need two characters each, a comma and a digit. The first five characters and 62
  // more items make 129 characters, and a further item would no longer fit the 130 of the test
  // above. The result is 63 words, 126 bytes, without a letter.
  const std::string text = " DW 1" + [] {
    std::string rest;
    for (int i = 0; i < 62; ++i) rest += ",1";
    return rest;
  }();  // 63 items
  ASSERT_LE(text.size(), kLineTextRoom);
  const testing::LineResult result = testing::AssembleStatement(text, 0x0000);
  Bytes expected;
  for (int i = 0; i < 63; ++i) expected.insert(expected.end(), {0x00, 0x01});
  EXPECT_EQ(result.bytes, expected);
  EXPECT_EQ(result.letter, ' ');
  EXPECT_EQ(result.nextLocation, 126);
}

// Runs the same lines through passes 1 and 2 as the driver does (location
// and IfSkip reset at the start of each pass) and answers, per pass, each
// line's address, byte count and letter.
struct PassLine {
  std::uint16_t address;
  std::size_t bytes;
  char letter;
};
// The runner is created once, outside the loop, so the symbols of pass 1 are known in pass 2;
// without that no forward reference could be resolved. The result is indexed by pass and then by
// line, both from 0: passes[1][4] is the fifth line in pass 2.
std::vector<std::vector<PassLine>> RunPasses(const std::vector<std::string_view>& lines) {
  testing::StatementRunner runner;
  std::vector<std::vector<PassLine>> passes;
  for (std::uint8_t pass = 1; pass <= 2; ++pass) {
    runner.SetPass(pass);
    runner.SetLocation(0);
    runner.Context().directives.StartPass();
    runner.Context().errors.count = 0;
    // The reference is taken anew in each round because the next emplace_back may move the inner
    // vectors and leave an older reference dangling.
    std::vector<PassLine>& out = passes.emplace_back();
    for (std::string_view line : lines) {
      const testing::LineResult result = runner.Run(line);
      out.push_back({result.address, result.bytes.size(), result.letter});
    }
  }
  return passes;
}

// In pass 1 FLAG is unknown and counts as 0, so both NOPs are skipped and LATER is defined at
// 0000H. In pass 2 FLAG is 1, the NOPs take two bytes and LATER comes to stand at 0002H. The
// difference from its pass 1 value is what P reports.
TEST(PhaseTest, IfOnAForwardSymbolMovesTheLaterLabels) {
  const auto passes = RunPasses({
      " IF FLAG",
      " NOP",
      " NOP",
      " ENDIF",
      "LATER: NOP",
      "FLAG EQU 1",
  });
  const std::vector<PassLine>& first = passes[0];
  const std::vector<PassLine>& second = passes[1];
  EXPECT_EQ(first[0].letter, 'U');  // FLAG is not yet defined: value 0
  EXPECT_EQ(first[1].bytes, 0u);
  EXPECT_EQ(first[4].address, 0x0000);
  EXPECT_EQ(first[4].letter, ' ');
  EXPECT_EQ(second[0].letter, ' ');
  EXPECT_EQ(second[1].bytes, 1u);
  EXPECT_EQ(second[2].bytes, 1u);
  EXPECT_EQ(second[4].address, 0x0002);
  EXPECT_EQ(second[4].letter, 'P');
}

// With SIZE unknown, DS reserves nothing in pass 1 and AFTER is defined at 0000H. Pass 2 reserves
// 4 bytes and finds AFTER at 0004H, hence the P.
TEST(PhaseTest, DsOfAForwardSymbolMovesTheLaterLabels) {
  const auto passes = RunPasses({
      " DS SIZE",
      "AFTER: DB 1,2",
      "SIZE EQU 4",
  });
  EXPECT_EQ(passes[0][1].address, 0x0000);
  EXPECT_EQ(passes[0][1].letter, ' ');
  EXPECT_EQ(passes[1][1].address, 0x0004);
  EXPECT_EQ(passes[1][1].letter, 'P');
  // A phase error changes no code: the DB gives its two bytes in both passes, only at another
  // address.
  EXPECT_EQ(passes[0][1].bytes, passes[1][1].bytes);
}

// If a rejected statement took different room in the two passes, every label behind it would be a
// phase error, and one mistake would be reported many times. The rejected instructions take no
// bytes at all, while the DB keeps 01 and 00 before its unclosed text stops it, so HERE is at
// 0002H in both passes.
TEST(PhaseTest, RejectedStatementsTakeTheSameSpaceInEveryPass) {
  const auto passes = RunPasses({
      " CJNE A,#1",
      " MOV A,@R4",
      " DB 1,,'x",
      " CJNE A,#1,R0",
      "HERE: NOP",
  });
  for (std::size_t i = 0; i < passes[0].size(); ++i) {
    EXPECT_EQ(passes[0][i].address, passes[1][i].address) << "line " << i;
    EXPECT_EQ(passes[0][i].bytes, passes[1][i].bytes) << "line " << i;
  }
  EXPECT_EQ(passes[1][4].address, 0x0002);  // the DB's two bytes, nothing else
  EXPECT_EQ(passes[1][4].letter, ' ');
}

TEST(WholeRunTest, AForwardReferenceInAnIfSettlesBeforeTheListing) {
  // Without a HEX file the runs of pass 2 are silent: the listing shows the
  // labels where they settled.
  const std::string source = Source({
      " IF FLAG",
      " NOP",
      " NOP",
      " ENDIF",
      "LATER: NOP",
      "FLAG EQU 1",
      " END",
  });
  const testing::AssemblyRun run = testing::Assemble(source, ".0Z0");
  ASSERT_TRUE(run.prn.has_value()) << run.console;
  EXPECT_EQ(run.status, kExitClean);
  EXPECT_EQ(run.console.find("PASS # 2"), std::string::npos);
  // The line carries the settled address 0002 and no P: the run that met the moved label is not
  // the one listed. The NOP looked up below must show its byte as well, which proves that the
  // listing was made with the branch taken.
  const auto later = FindListed(*run.prn, "LATER: NOP");
  ASSERT_TRUE(later.has_value()) << *run.prn;
  EXPECT_EQ(later->letter, ' ');
  EXPECT_EQ(later->address, "0002");
  EXPECT_EQ(later->bytes, "00");
  const auto nop = FindListed(*run.prn, " NOP");
  ASSERT_TRUE(nop.has_value());
  EXPECT_EQ(nop->bytes, "00");
}

// The HEX file always agrees with the listing: pass 2 runs again when it
// moved a label, and the HEX file is the last run's.
TEST(WholeRunTest, HexFileAgreesWithTheListingAfterAForwardReference) {
  // With FLAG at 1 the NOP takes address 0 and LATER moves from 0000H to 0001H. SJMP counts from
  // the address behind itself, so the jump from 0003H back to 0001H is -2, or FEH. A HEX file from
  // a run before the label settled would place these bytes differently.
  const std::string source = Source({
      " IF FLAG",
      " NOP",
      " ENDIF",
      "LATER: SJMP LATER",
      "FLAG EQU 1",
      " END",
  });
  const testing::AssemblyRun run = testing::Assemble(source, ".000");
  ASSERT_TRUE(run.hex.has_value() && run.prn.has_value()) << run.console;
  const auto later = FindListed(*run.prn, "LATER: SJMP LATER");
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->letter, ' ');
  EXPECT_EQ(later->address, "0001");
  EXPECT_EQ(later->bytes, "80FE");
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  const std::map<std::uint32_t, std::uint8_t> expected{{0, 0x00}, {1, 0x80}, {2, 0xFE}};
  EXPECT_EQ(image->memory, expected);
  EXPECT_EQ(run.status, kExitClean);
  EXPECT_EQ(Occurrences(run.console, "PASS # 2 - PRODUCING [HEX] FILE\r\n"), 1u);  // shown once
}

// The example of a DS sized by an EQU further down: the HEX file loads the
// memory image the listing shows, byte for byte.
TEST(WholeRunTest, ForwardReferencesInDsIfAndOrgGiveTheListedImage) {
  // Three symbols are used ahead of their definition, and each moves what follows. LJMP fills
  // 0000H to 0002H, TABLE takes 8 bytes from 0003H, so MAIN is 000BH; the MOV takes three bytes,
  // the MOVX stands at 000EH, and ORG puts MSG at 0040H.
  const std::string source = Source({
      "        LJMP MAIN",
      "TABLE:  DS TLEN",
      "MAIN:   MOV DPTR,#MSG",
      "        IF WIDE",
      "        MOVX A,@DPTR",
      "        ENDIF",
      "        ORG BASE",
      "MSG:    DB 'OK',0",
      "TLEN    EQU 8",
      "WIDE    EQU 1",
      "BASE    EQU 40H",
      "        END MAIN",
  });
  const testing::AssemblyRun run = testing::Assemble(source, ".000");
  EXPECT_EQ(run.status, kExitClean) << run.console;
  ASSERT_TRUE(run.hex.has_value() && run.prn.has_value());
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  // The expected image is read back from the listing rather than written out here, so the test
  // compares the two outputs with each other. Each of the four statements has at most three bytes
  // and therefore fits the byte columns of one listing line.
  std::map<std::uint32_t, std::uint8_t> listed;  // the bytes the listing shows, at their addresses
  for (const std::string_view text :
       {"        LJMP MAIN", "MAIN:   MOV DPTR,#MSG", "        MOVX A,@DPTR", "MSG:    DB 'OK',0"}) {
    const auto line = FindListed(*run.prn, text);
    ASSERT_TRUE(line.has_value()) << text;
    const auto address = static_cast<std::uint32_t>(std::stoul(line->address, nullptr, 16));
    for (std::size_t i = 0; i < line->bytes.size() / 2; ++i) {
      listed[address + i] = static_cast<std::uint8_t>(std::stoul(line->bytes.substr(2 * i, 2), nullptr, 16));
    }
  }
  EXPECT_EQ(image->memory, listed);
  // These checks fix the actual addresses. The comparison above would also hold if listing and HEX
  // file agreed on the same wrong values.
  EXPECT_EQ(listed.at(0x0001), 0x00);  // LJMP 000BH: MAIN behind the 8 bytes of TABLE
  EXPECT_EQ(listed.at(0x0002), 0x0B);
  EXPECT_EQ(listed.at(0x000C), 0x00);  // MOV DPTR,#0040H
  EXPECT_EQ(listed.at(0x000D), 0x40);
}

// A label whose address depends on itself, or a SET used before it is set,
// never settles: after 16 runs of pass 2 no HEX file may stand.
TEST(WholeRunTest, PhaseErrorsThatDoNotSettleDeleteTheHexFile) {
  // In the first source a value of 0 for Y makes the DS reserve one byte, which puts Y at 1; with
  // 1 it reserves none, and Y is back at 0, so it flips with every run. In the second, N grows by
  // one per run, so the MOV above the SET meets a new value each time.
  for (const std::vector<std::string_view>& lines :
       {std::vector<std::string_view>{"X:      DS 1-Y", "Y:      NOP", "        END"},
        std::vector<std::string_view>{"        MOV A,#N", "N       SET N+1", "        END"}}) {
    SCOPED_TRACE(std::string(lines.front()));
    const testing::AssemblyRun run = testing::Assemble(Source(lines), ".000");
    EXPECT_EQ(run.status, kExitAborted);
    EXPECT_FALSE(run.hex.has_value());
    // Only the HEX file is withdrawn. The listing stays.
    EXPECT_TRUE(run.prn.has_value());
    // The message has to be the last thing on the console, behind the closing lines. The date and
    // time are written out literally, so the test relies on the run seeing a fixed clock.
    EXPECT_TRUE(run.console.ends_with("END OF ASSEMBLY\r\n\n03-05-1987\r\n09:04:07\r\n"
                                      "\r\nPHASE ERRORS DO NOT SETTLE - HEX file deleted\r\n"))
        << run.console;
    // Without a HEX file the outcome is the same abort, but the message must not speak of a
    // deletion.
    const testing::AssemblyRun silent = testing::Assemble(Source(lines), ".0ZX");
    EXPECT_EQ(silent.status, kExitAborted);
    EXPECT_TRUE(silent.console.ends_with("\r\nPHASE ERRORS DO NOT SETTLE\r\n"));
  }
}

TEST(WholeRunTest, SkippedLinesAreListedWithoutBytes) {
  const std::string source = Source({
      " IF 0",
      " DB 1,2,3",
      " NOP",
      " ELSE",
      " DB 4",
      " ENDIF",
      " END",
  });
  const testing::AssemblyRun run = testing::Assemble(source, ".000");
  ASSERT_TRUE(run.hex.has_value() && run.prn.has_value()) << run.console;
  const auto skipped = FindListed(*run.prn, " DB 1,2,3");
  ASSERT_TRUE(skipped.has_value());
  EXPECT_EQ(skipped->letter, ' ');
  EXPECT_EQ(skipped->address, "    ");  // not assembled: no address
  EXPECT_EQ(skipped->bytes, "");
  const auto assembled = FindListed(*run.prn, " DB 4");
  ASSERT_TRUE(assembled.has_value());
  // The DB of the branch taken starts at 0000: the four bytes' worth of statements listed above it
  // have not moved the counter.
  EXPECT_EQ(assembled->address, "0000");
  EXPECT_EQ(assembled->bytes, "04");
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  const std::map<std::uint32_t, std::uint8_t> expected{{0, 0x04}};
  EXPECT_EQ(image->memory, expected);
}

// Conditional assembly builds variants: whatever stands in the branch not
// taken has no effect on the program, and the same names may be defined in
// both branches.
TEST(WholeRunTest, TheBranchNotTakenHasNoEffect) {
  struct Row {
    const char* name;
    std::vector<std::string_view> lines;
    std::map<std::uint32_t, std::uint8_t> image;
  };
  // Each row holds something that would change the image if the skipped branch leaked. In the row
  // with both branches, FAST is 0, so the second WAIT counts: two NOPs at 0 and 1, LCALL 0000H at
  // 2 to 4, and TICKS with its second value, 2, at 5. A leak would also show as a doubly defined
  // name.
  const std::vector<Row> rows = {
      {"an ORG", {"MONITOR EQU 1", " IF MONITOR", " ORG 8000H", " ELSE", " ORG 0", " ENDIF", " NOP", " END"},
       {{0x8000, 0x00}}},
      {"a SET", {"DEBUG EQU 1", " IF DEBUG", "N SET 10", " ELSE", "N SET 20", " ENDIF", " DB N", " END"},
       {{0x0000, 10}}},
      {"a DS", {" IF 0", " DS 200", " ENDIF", " DB 1", " END"}, {{0x0000, 1}}},
      {"a label and an EQU in both branches",
       {"FAST EQU 0", " IF FAST", "WAIT: NOP", "TICKS EQU 1", " ELSE", "WAIT: NOP", " NOP", "TICKS EQU 2",
        " ENDIF", " LCALL WAIT", " DB TICKS", " END"},
       {{0, 0x00}, {1, 0x00}, {2, 0x12}, {3, 0x00}, {4, 0x00}, {5, 2}}},
      {"an undefined name and a missing include",
       {" IF 0", " LJMP NOWHERE", "$INCLUDE(NOFILE.INC)", " ENDIF", " NOP", " END"}, {{0x0000, 0x00}}},
      {"a nested block", {" IF 0", " IF 1", " DB 1", " ELSE", " DB 2", " ENDIF", " ELSE", " DB 3", " ENDIF", " END"},
       {{0x0000, 3}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const testing::AssemblyRun run = testing::Assemble(Source(row.lines), ".000");
    EXPECT_EQ(run.status, kExitClean) << (run.prn ? *run.prn : run.console);
    ASSERT_TRUE(run.hex.has_value());
    const auto image = testing::ParseIntelHex(*run.hex);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->memory, row.image);
  }
}

// A label that only a skipped branch defines does not exist: calling it is U.
TEST(WholeRunTest, ALabelOfTheBranchNotTakenIsUndefined) {
  const testing::AssemblyRun run = testing::Assemble(
      Source({" IF 0", "DEBUGOUT: RET", " ENDIF", " LCALL DEBUGOUT", " END"}), ".000");
  EXPECT_EQ(run.status, kExitFaulty);
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_EQ(FindListed(*run.prn, " LCALL DEBUGOUT")->letter, 'U');
  EXPECT_EQ(run.prn->find("= DEBUGOUT"), std::string::npos);  // not in the symbol table
  // The call alone must not create an entry either: a name that is used but not defined is missing
  // from the table and from the total.
  EXPECT_NE(run.prn->find("TOTAL SYMBOLS DEFINED = 0"), std::string::npos) << *run.prn;
}

// A condition on a name defined further down is 0 in pass 1: the branch
// pass 1 took is not the one assembled. The names of the branch taken at
// last are defined, those of the other withdrawn, and the HEX file and the
// listing agree.
TEST(WholeRunTest, AForwardConditionChoosesItsBranchBeforeTheListing) {
  // Pass 1 sees FEATURE as 0 and defines OFF; once FEATURE is 1, ON is defined and OFF has to
  // disappear again. If it kept its old value, LJMP OFF would be assembled without a letter and
  // jump to a place where no such code stands.
  const std::string source = Source({
      " IF FEATURE",
      "ON: MOV A,#1",
      " ELSE",
      "OFF: NOP",
      " ENDIF",
      " LJMP ON",
      " LJMP OFF",
      "FEATURE EQU 1",
      " END",
  });
  const testing::AssemblyRun run = testing::Assemble(source, ".000");
  EXPECT_EQ(run.status, kExitFaulty);
  ASSERT_TRUE(run.prn.has_value() && run.hex.has_value());
  EXPECT_EQ(FindListed(*run.prn, "ON: MOV A,#1")->bytes, "7401");
  EXPECT_EQ(FindListed(*run.prn, "OFF: NOP")->address, "    ");
  EXPECT_EQ(FindListed(*run.prn, " LJMP ON")->letter, ' ');
  EXPECT_EQ(FindListed(*run.prn, " LJMP OFF")->letter, 'U');
  EXPECT_NE(run.console.find("1 ERROR(S) FOUND"), std::string::npos);
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  // The jump to the undefined OFF still takes its three bytes, with the address 0000H, so an
  // undefined name does not shift the code behind it. LJMP ON has the same bytes for another
  // reason: ON really is at 0000H.
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{
                               {0, 0x74}, {1, 0x01}, {2, 0x02}, {3, 0x00}, {4, 0x00}, {5, 0x02}, {6, 0x00}, {7, 0x00}}));
}

// A tab inside quotes is the character 09H; the listing still shows the
// line as its columns stood in the file.
TEST(WholeRunTest, TabsInQuotesAreTheByte09H) {
  const testing::AssemblyRun run =
      testing::Assemble("\tDB\t'\t',\"a\tb\"\t; c\td\r\n\tMOV\tA,#'\t'\r\n\tDW\t'\t'\r\n\tEND\r\n", ".000");
  EXPECT_EQ(run.status, kExitClean);
  ASSERT_TRUE(run.hex.has_value() && run.prn.has_value());
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{
                               {0, 0x09}, {1, 0x61}, {2, 0x09}, {3, 0x62}, {4, 0x74}, {5, 0x09}, {6, 0x09}, {7, 0x00}}));
  // The tab in quotes starts in column 17 of the source line and runs to the next stop at 24, so
  // it is shown as seven blanks, while the code holds the single byte 09. The listing expands the
  // text; the assembled value must come from the text before that.
  EXPECT_NE(run.prn->find("  0000 09610962         DB      '       ',\"a    b\"      ; c     d\r\n"), std::string::npos)
      << *run.prn;
  EXPECT_NE(run.prn->find("  0004 7409             MOV     A,#'    '\r\n"), std::string::npos);
  EXPECT_EQ(run.prn->find('\t'), std::string::npos);
}

TEST(WholeRunTest, EndAddressGoesIntoTheEndRecord) {
  struct Row {
    std::vector<std::string_view> lines;
    std::uint16_t start;
  };
  // The end record gets the operand of END and nothing else: with ORG 200H and a bare END the
  // start address is 0, not the address of the first code.
  const std::vector<Row> rows = {
      {{" ORG 200H", "START: NOP", " END START"}, 0x0200},
      {{" ORG 200H", "START: NOP", " END"}, 0x0000},
      {{" NOP", " END 1234H", " GARBAGE @@@ ,,,"}, 0x1234},  // lines after END are never read
  };
  for (const Row& row : rows) {
    std::string source;
    for (std::string_view line : row.lines) source += std::string(line) + "\r\n";
    SCOPED_TRACE(source);
    const testing::AssemblyRun run = testing::Assemble(source, ".00Z");
    EXPECT_EQ(run.status, kExitClean) << run.console;
    ASSERT_TRUE(run.hex.has_value());
    const auto image = testing::ParseIntelHex(*run.hex);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->startAddress, row.start);
  }
}

TEST(WholeRunTest, EndInErrorDoesNotEndTheSource) {
  // After the rejected END the source runs out. That counts as a missing END, so the run is
  // aborted and no HEX file remains.
  const testing::AssemblyRun aborted = testing::Assemble(Source({" NOP", " END R0"}), ".00Z");
  EXPECT_NE(aborted.console.find("No END operator found - Assembly aborted"), std::string::npos)
      << aborted.console;
  EXPECT_FALSE(aborted.hex.has_value());

  const testing::AssemblyRun finished =
      testing::Assemble(Source({" NOP", " END R0", " NOP", " END"}), ".00Z");
  EXPECT_EQ(finished.status, kExitFaulty) << finished.console;
  ASSERT_TRUE(finished.hex.has_value());
  const auto image = testing::ParseIntelHex(*finished.hex);
  ASSERT_TRUE(image.has_value());
  // Two bytes mean that the NOP behind the rejected END was assembled as well, and that the second
  // END closed the source.
  EXPECT_EQ(image->memory.size(), 2u);
}

TEST(WholeRunTest, OrgAndDsEndThePendingDataRecord) {
  struct Row {
    std::vector<std::string_view> lines;
    int records;
  };
  // In the rows with DS 0 and ORG 1 the second NOP stands directly behind the first, so the bytes
  // could share a record. They must not: the break comes from the directive, not from a gap in the
  // addresses.
  const std::vector<Row> rows = {
      {{" NOP", " NOP", " END"}, 1},
      {{" NOP", " DS 0", " NOP", " END"}, 2},
      {{" NOP", " DS 2", " NOP", " END"}, 2},
      {{" NOP", " ORG 1", " NOP", " END"}, 2},
  };
  for (const Row& row : rows) {
    std::string source;
    for (std::string_view line : row.lines) source += std::string(line) + "\r\n";
    SCOPED_TRACE(source);
    const testing::AssemblyRun run = testing::Assemble(source, ".00Z");
    ASSERT_TRUE(run.hex.has_value()) << run.console;
    const auto image = testing::ParseIntelHex(*run.hex);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->dataRecords, row.records);
  }
}

TEST(WholeRunTest, OrgAndDsPlaceTheBytes) {
  const std::string source = Source({
      " ORG 100H",
      " DB 'AB'",
      " DS 2",
      " DW 1234H",
      " END",
  });
  const testing::AssemblyRun run = testing::Assemble(source, ".00Z");
  ASSERT_TRUE(run.hex.has_value()) << run.console;
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->memory.at(0x0100), 0x41);
  EXPECT_EQ(image->memory.at(0x0101), 0x42);
  // The two reserved bytes at 0102H and 0103H are absent from the HEX file rather than written as
  // 0, so loading it leaves that memory as it was. The DW follows at 0104H.
  EXPECT_EQ(image->memory.count(0x0102), 0u);
  EXPECT_EQ(image->memory.at(0x0104), 0x12);
  EXPECT_EQ(image->memory.at(0x0105), 0x34);
  EXPECT_EQ(image->memory.size(), 4u);
}

// Code never overwrites code: a byte on an address that already received
// one in the pass is D, and the bytes still go out. Space that DS only
// reserved is not code.
TEST(OverlapTest, CodeOnCodeIsMarked) {
  // LJMP fills 0 to 2 and the NOP stands at 3, where the RETI then lands: the first D. The DB at
  // 10H covers only what DS reserved and is accepted, but it turns 10H to 13H into code, so the DB
  // 5 at 12H is the second D.
  const testing::AssemblyRun run = testing::Assemble(
      "\tORG\t0\r\n\tLJMP\tMAIN\r\n\tNOP\r\n\tORG\t3\r\n\tRETI\r\n"  // the vector over the NOP
      "\tORG\t10H\r\n\tDS\t4\r\n\tORG\t10H\r\n\tDB\t1,2,3,4\r\n"        // reserved only: no overlap
      "\tORG\t12H\r\n\tDB\t5\r\n"  // ORG back into code
      "\tORG\t20H\r\nMAIN:\tSJMP\tMAIN\r\n\tEND\r\n",
      ".000");
  EXPECT_EQ(run.status, kExitFaulty);
  ASSERT_TRUE(run.prn.has_value() && run.hex.has_value());
  EXPECT_NE(run.prn->find("D 0003 32               RETI\r\n* E r r o r   --------   :Code overlaps earlier code\r\n"),
            std::string::npos)
      << *run.prn;
  EXPECT_NE(run.prn->find("  0010 01020304         DB      1,2,3,4\r\n"), std::string::npos);
  EXPECT_NE(run.prn->find("D 0012 05               DB      5\r\n"), std::string::npos);
  EXPECT_NE(run.console.find("2 ERROR(S) FOUND"), std::string::npos);
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->memory.at(3), 0x32);  // the bytes are emitted as written
}

}  // namespace
}  // namespace trevanik
