// report_test.cpp - error lines, the symbol reference table and the end summary
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "output/listing_writer.h"
#include "output/report.h"
#include "output/golden_files.h"
#include "support/harness.h"

namespace trevanik {
namespace {

using testing::AfterPass3;
using testing::Golden;

std::size_t Occurrences(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // The search moves on by one character and not by the length of the part, so overlapping matches
  // count too: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The text must fit the character array of NameBuffer, as nothing here checks it; the longest name
// used below has 25 characters.
NameBuffer Name(std::string_view text) {
  NameBuffer name;
  name.length = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) name.chars[i] = text[i];
  return name;
}

TEST(ErrorLetters, EveryLetterHasItsText) {
  struct Case {
    char letter;
    std::string_view message;
  };
  const Case cases[] = {
      {'A', "Arithmetic overflow"},           {'B', "Inbalance of brackets"},
      {'I', "Illegal character in text"},     {'M', "Multiple definition of symbol"},
      {'O', "Arithmetic stack overflow"},     {'P', "Phase error between passes"},
      {'S', "Syntax error"},                  {'U', "Undefined symbol referenced"},
      {'V', "Value is out of range"},         {'Z', "Division by zero attempted"},
      {'W', "Reserved word used as symbol"},  {'R', "Target not within range"},
      {'L', "Line too long"},                 {'D', "Code overlaps earlier code"},
      {'F', "Include file not found or nested too deep"},
  };
  for (const Case& c : cases) {
    const auto entry = std::find_if(kErrorLetters.begin(), kErrorLetters.end(),
                                    [&](const ErrorLetterEntry& e) { return e.letter == c.letter; });
    // Fatal, because the entry is dereferenced in the next line.
    ASSERT_NE(entry, kErrorLetters.end()) << c.letter;
    EXPECT_EQ(MessageOf(entry->code), c.message) << c.letter;
  }
  // The 15 cases and the blank make 16. A letter added to the table without a case here fails this
  // count.
  EXPECT_EQ(kErrorLetters.size(), std::size(cases) + 1);  // and kNone, the blank
  EXPECT_EQ(LetterOf(ErrorLetter::kNone), ' ');
}

// Listing to the console.
class ReportTest : public ::testing::Test {
 protected:
  void Define(std::string_view name, std::uint16_t value) { symbols_.Insert(Name(name), {value, 0}); }

  const std::string& Console() const { return os_.Console(); }

  MemoryOs os_;
  OutputFile file_;
  // Built from os_ and file_, which therefore have to be declared before it. As the target is the
  // console, the text ends up in os_ and file_ stays unused.
  ListingTarget console_{ListingTarget::Kind::kConsole, os_, file_};
  ListingState listing_;
  // A new table already holds the predefined names, such as PSW. They do not show up in the tables
  // below unless they are referred to.
  SymbolTable symbols_;
};

TEST_F(ReportTest, ErrorLineTextAndCount) {
  // Enough room on the page, so no page break comes first and the error line takes one of the ten
  // lines.
  listing_.linesLeft = 10;
  PrintErrorLine(console_, listing_, ErrorLetter::kUndefined);
  EXPECT_EQ(os_.Console(), "* E r r o r   --------   :Undefined symbol referenced\r\n");
  EXPECT_EQ(listing_.linesLeft, 9);
}

TEST_F(ReportTest, ErrorLineOnAFullPageStartsTheNext) {
  // With no line left the page break comes first: six blank lines, the heading with the page
  // number raised from 2 to 3, and two more blank lines.
  listing_.linesLeft = 0;
  listing_.pageNumber = 2;
  PrintErrorLine(console_, listing_, ErrorLetter::kSyntax);
  EXPECT_EQ(os_.Console(),
            "\r\n\r\n\r\n\r\n\r\n\r\n.........TREVANIK                      VER 3.8                PAGE 3\r\n\r\n\r\n"
            "* E r r o r   --------   :Syntax error\r\n");
  // A new page has 57 lines, and the error line has used one.
  EXPECT_EQ(listing_.linesLeft, 56);
}

TEST_F(ReportTest, SymbolEntryIsTwentyFiveCharacters) {
  Define("A1", 3);
  Define("LONGEST_NAME_15", 0xBEEF);
  listing_.linesLeft = 0;
  PrintSymbolTable(console_, listing_, symbols_);
  // Four hex digits, " = " and a name field of 18 make 25. A1 is followed by 16 blanks, the
  // 15-character name by 3.
  EXPECT_NE(os_.Console().find("\r\n0003 = A1                BEEF = LONGEST_NAME_15   \r\n\r\nTOTAL SYMBOLS DEFINED = 2\r\n\r\n"),
            std::string::npos)
      << os_.Console();
  EXPECT_EQ(listing_.symbolsListed, 2);
}

// Up to 17 characters a name fills the field of 18; a longer one stands in
// full with one blank behind it, and the row goes on from there.
TEST_F(ReportTest, ALongNameIsListedInFull) {
  Define("NAME_OF_17_CHARS_", 0x0011);
  Define("NAME_OF_18_CHARS__", 0x0012);
  Define("NAME_OF_TWENTY_FIVE_CHARS", 0x0025);
  // ZERO has the lowest value but is listed last, so the order is by name and not by value. It
  // also opens the second row, since a row ends after three symbols however wide they are.
  Define("ZERO", 0);
  listing_.linesLeft = 0;
  PrintSymbolTable(console_, listing_, symbols_);
  EXPECT_NE(Console().find("\r\n0011 = NAME_OF_17_CHARS_ 0012 = NAME_OF_18_CHARS__ 0025 = NAME_OF_TWENTY_FIVE_CHARS \r\n"
                           "0000 = ZERO              \r\n"),
            std::string::npos)
      << Console();
}

TEST_F(ReportTest, TableFillsThePageFirst) {
  // Three unused lines are filled with blank ones before the page break, so the table starts at
  // the top of a page.
  listing_.linesLeft = 3;
  PrintSymbolTable(console_, listing_, symbols_);
  std::string start;
  for (int i = 0; i < 3 + 6; ++i) start += "\r\n";  // the rest of the page, then the page break
  start += ".........TREVANIK                      VER 3.8                PAGE 2\r\n\r\n\r\n"
           "     ********** S Y M B O L  R E F E R E N C E   T A B L E  **********\r\n\r\n";
  EXPECT_EQ(os_.Console().substr(0, start.size()), start);
  EXPECT_EQ(listing_.pageNumber, 2);
}

TEST_F(ReportTest, FourSymbolsGiveAFullRowAndOneMore) {
  // Inserted in falling order, to show that the listing sorts them.
  Define("W4", 4);
  Define("W3", 3);
  Define("W2", 2);
  Define("W1", 1);
  listing_.linesLeft = 0;
  PrintSymbolTable(console_, listing_, symbols_);
  const std::string heading = "     ********** S Y M B O L  R E F E R E N C E   T A B L E  **********\r\n\r\n";
  const std::string rows = "0001 = W1                0002 = W2                0003 = W3                \r\n"
                           "0004 = W4                \r\n";
  // The CR LF in front is the one blank line between a short last row and the total.
  const std::string total = "\r\nTOTAL SYMBOLS DEFINED = 4\r\n\r\n";
  EXPECT_TRUE(os_.Console().ends_with(heading + rows + total)) << os_.Console();
  EXPECT_EQ(listing_.linesLeft, 53);  // one full row counted
}

TEST_F(ReportTest, UnreferencedPredefinedNamesAreLeftOut) {
  // PSW is in the table from the start, so Find returns an entry; clearing its flags stands in for
  // a reference.
  symbols_.Find(Name("PSW"))->flags = 0;  // referred to by the source
  listing_.linesLeft = 0;
  PrintSymbolTable(console_, listing_, symbols_);
  // The total counts the listed names only, not the other predefined ones in the table.
  EXPECT_TRUE(os_.Console().ends_with(
      "**********\r\n\r\n00D0 = PSW               \r\n\r\nTOTAL SYMBOLS DEFINED = 1\r\n\r\n"))
      << os_.Console();
}

TEST(SymbolTableRun, PredefinedNameListedOnlyWhenReferred) {
  // No HEX file and the listing on the console. AfterPass3 cuts off what was shown before it, so
  // the search sees the listing alone.
  const testing::AssemblyRun run = testing::Assemble("        MOV     A,PSW\r\n        END\r\n", ".0ZX");
  const std::string listing = AfterPass3(run.console);
  EXPECT_NE(listing.find("\r\n00D0 = PSW               \r\n\r\nTOTAL SYMBOLS DEFINED = 1\r\n"), std::string::npos)
      << listing;
  // The operand A is the register and no reference to the predefined symbol ACC.
  EXPECT_EQ(listing.find("= ACC"), std::string::npos);
}

// Whole listings checked against their expected files.
TEST(ReportGolden, SourceWhoseFirstStatementIsEnd) {
  const testing::AssemblyRun run = testing::Assemble("        END\r\n", ".0Z0", [](MemoryOs& os) {
    // The clock is fixed because the listing ends with the date and time, which the comparison
    // includes.
    os.SetDateTime({2026, 12, 21}, {23, 59, 58});
  });
  EXPECT_EQ(run.status, kExitClean);
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_EQ(*run.prn, Golden("end_only.prn"));
}

TEST(ReportGolden, FullLastRowGivesTwoBlankLinesBeforeTheTotal) {
  // Source and expected listing are both read from files, so a change to one of them has to be
  // matched in the other.
  const testing::AssemblyRun run = testing::Assemble(Golden("full_row.h51"), ".0Z0");
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_EQ(*run.prn, Golden("full_row.prn"));
}

TEST(ReportGolden, TableRunsOnToASecondPageWithoutItsHeading) {
  const testing::AssemblyRun run = testing::Assemble(Golden("many_symbols.h51"), ".0Z0");
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_EQ(*run.prn, Golden("many_symbols.prn"));
}

TEST(ReportGolden, ListingOffShowsFaultyLinesWithAPageBreakBeforeThe58th) {
  // With neither a HEX file nor a listing, pass 3 shows the faulty lines on the console.
  const testing::AssemblyRun run = testing::Assemble(Golden("listing_off.h51"), ".0ZZ");
  EXPECT_EQ(run.status, kExitFaulty);
  EXPECT_EQ(AfterPass3(run.console), Golden("listing_off.txt"));
  EXPECT_FALSE(run.prn.has_value());
  EXPECT_FALSE(run.hex.has_value());
}

TEST(ShowFaultyLine, LineEndsWithCrLfWhateverFollowedTheCr) {
  // The first line ends in a CR followed by a blank and not by LF. 300 is 12CH, which does not fit
  // a byte: the line is marked V and its low byte 2C goes into the code as 742C.
  const testing::AssemblyRun run = testing::Assemble("        MOV A,#300\r         NOP\r\n        END\r\n", ".0ZZ");
  EXPECT_EQ(AfterPass3(run.console),
            "V 0000 742C             MOV A,#300\r\n* E r r o r   --------   :Value is out of range\r\n\r\n"
            "1 ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n03-05-1987\r\n09:04:07\r\n");
}

TEST(ShowFaultyLine, CleanSourceShowsOnlyTheSummary) {
  const testing::AssemblyRun run = testing::Assemble("        NOP\r\n        END\r\n", ".0ZZ");
  // The date and time are the clock of a host on which SetDateTime was not called.
  EXPECT_EQ(AfterPass3(run.console), "NO ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n03-05-1987\r\n09:04:07\r\n");
}

// The summary.
TEST_F(ReportTest, SummaryTextDateAndTime) {
  struct Case {
    std::uint16_t errors;
    SystemDateValue date;
    SystemTimeValue time;
    const char* text;
  };
  // Zero errors are spelled NO. The date is printed as month, day and year, with months, days and
  // times filled up to two digits. 65535 is the largest count the 16-bit field of Case can hold. A
  // lone LF stands before the date, after the CR LF of the line above it.
  const Case cases[] = {
      {0, {1987, 3, 5}, {9, 4, 7}, "NO ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n03-05-1987\r\n09:04:07\r\n"},
      {12, {2026, 12, 21}, {23, 59, 58}, "12 ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n12-21-2026\r\n23:59:58\r\n"},
      {1, {2000, 1, 1}, {0, 0, 0}, "1 ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n01-01-2000\r\n00:00:00\r\n"},
      {65535, {1999, 10, 31}, {10, 10, 10}, "65535 ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n10-31-1999\r\n10:10:10\r\n"},
  };
  for (const Case& c : cases) {
    MemoryOs os;
    OutputFile file;
    // A printer target, so that the text has to go to the printer and the console stay empty.
    ListingTarget printer(ListingTarget::Kind::kPrinter, os, file);
    PrintSummary(printer, c.errors, {c.date, c.time});
    EXPECT_EQ(os.Printer(), c.text);
    EXPECT_TRUE(os.Console().empty());
  }
}

TEST_F(ReportTest, SummaryOnTheConsole) {
  // The values come from the host's own clock here, not from a table of cases.
  PrintSummary(console_, 0, os_.SystemClock());
  EXPECT_EQ(os_.Console(), "NO ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n03-05-1987\r\n09:04:07\r\n");
}

TEST(SummaryRun, ShownOnceWhereverTheListingGoes) {
  const std::string source = "        MOV A,#300\r\n        END\r\n";
  // The expected number of summaries at each place. The console has exactly one in every case:
  // with X, where the listing goes there as well, it is not doubled, and with Z it appears
  // although there is no listing.
  const struct {
    const char* suffix;
    std::size_t console;
    std::size_t printer;
    std::size_t file;
  } cases[] = {{".00X", 1, 0, 0}, {".00Y", 1, 1, 0}, {".000", 1, 0, 1}, {".00Z", 1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    const testing::AssemblyRun run = testing::Assemble(source, c.suffix);
    EXPECT_EQ(Occurrences(run.console, "1 ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n"), c.console);
    EXPECT_EQ(Occurrences(run.printer, "1 ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n"), c.printer);
    // Without a listing file the empty text gives a count of 0.
    EXPECT_EQ(Occurrences(run.prn.value_or(""), "1 ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n"), c.file);
  }
}

// The summaries of one run show one reading of the clock, also across
// midnight: the listing file, the printer and the console alike.
TEST(SummaryRun, TheClockIsReadOncePerRun) {
  for (const char* typed : {"PROG.000\r", "PROG.00Y\r", "PROG.00X\r", "PROG.00Z\r"}) {
    SCOPED_TRACE(typed);
    MemoryOs os;
    os.AddFile(0, "PROG.H51", "        NOP\r\n        END\r\n");
    os.TypeKeys(typed);
    EXPECT_EQ(RunAssembler(os), kExitClean);
    // Readings are counted, not compared as text, since two readings within the same second would
    // print alike.
    EXPECT_EQ(os.ClockReadings(), 1u);
  }
}

}  // namespace
}  // namespace trevanik
