// listing_writer_test.cpp - listing lines, pages, destinations and the listing keys
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/listing_writer.h"
#include "output/golden_files.h"
#include "support/case_name.h"
#include "support/harness.h"

namespace trevanik {
namespace {

using testing::AfterPass3;
using testing::Golden;

constexpr std::string_view kTerminated = testing::kTerminatedByUser;

// For a page number of one digit this is 74 characters: 68 in the title line and 6 in the three
// line ends. The listing key tests count on that length.
std::string PageHeader(int page) {
  return ".........TREVANIK                      VER 3.8                PAGE " + std::to_string(page) +
         "\r\n\r\n\r\n";
}

// Six line ends come before the header of every page but the first. With the 3 header lines and 57
// listing lines that makes 66 lines from one header to the next.
std::string PageBreak(int page) { return std::string("\r\n\r\n\r\n\r\n\r\n\r\n") + PageHeader(page); }

// The sample program: every kind of listing line, a page break, four
// symbols, two faulty lines.
TEST(ListingGolden, ListingFileOnTheDrive) {
  const testing::AssemblyRun run = testing::Assemble(Golden("sample.h51"), ".000");
  EXPECT_EQ(run.status, kExitFaulty);
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_EQ(*run.prn, Golden("sample.prn"));
  EXPECT_TRUE(run.hex.has_value());
  // The file holds its own summary; the console shows it once more.
  const std::string listing = Golden("sample.lst");
  // With the listing in a file, the console gets only the summary after pass 3. If the golden
  // listing lost this phrase, find would give npos and substr would throw.
  EXPECT_EQ(AfterPass3(run.console), listing.substr(listing.find("2 ERROR(S) FOUND")));
}

TEST(ListingGolden, ListingOnTheConsole) {
  const testing::AssemblyRun run = testing::Assemble(Golden("sample.h51"), ".0ZX");
  EXPECT_EQ(run.status, kExitFaulty);
  // The third letter picks the destination: X the console, Y the printer, and 0 a PRN file on
  // drive 0. The Z before it turns the HEX file off.
  EXPECT_EQ(AfterPass3(run.console), Golden("sample.lst"));
  EXPECT_FALSE(run.prn.has_value());
  EXPECT_TRUE(run.printer.empty());
}

// A host that looks at its keys only every 256 polls, as the terminal host
// does, lets whole lines pass at once: the listing is the same, and a key
// is still found at the host's next look.
TEST(ListingGolden, AQuietHostGivesTheSameListing) {
  // 255 polls pass without a look at the keys and the 256th looks, which gives the interval named
  // above.
  const auto quiet = [](MemoryOs& os) { os.SetQuietPolls(255); };
  const testing::AssemblyRun file = testing::Assemble(Golden("sample.h51"), ".000", quiet);
  ASSERT_TRUE(file.prn.has_value());
  EXPECT_EQ(*file.prn, Golden("sample.prn"));
  const testing::AssemblyRun console = testing::Assemble(Golden("sample.h51"), ".0ZX", quiet);
  EXPECT_EQ(AfterPass3(console.console), Golden("sample.lst"));

  const testing::AssemblyRun stopped = testing::Assemble(Golden("sample.h51"), ".0ZX", [](MemoryOs& os) {
    os.SetQuietPolls(255);
    os.PressKeyAfterPolls(3, kControlC);  // the third look of passes 2 and 3
  });
  EXPECT_EQ(stopped.status, kExitAborted);
  EXPECT_TRUE(std::string_view(stopped.console).ends_with(kTerminated));
  // The final message must be missing as well, which shows that the run stopped within the listing
  // and not after it.
  EXPECT_EQ(stopped.console.find("END OF ASSEMBLY"), std::string::npos);
}

TEST(ListingGolden, ListingOnThePrinter) {
  const testing::AssemblyRun run = testing::Assemble(Golden("sample.h51"), ".0ZY");
  EXPECT_EQ(run.status, kExitFaulty);
  const std::string listing = Golden("sample.lst");
  // The printer gets the whole listing, its summary included, and the console repeats the summary
  // alone.
  EXPECT_EQ(run.printer, listing);
  EXPECT_EQ(AfterPass3(run.console), listing.substr(listing.find("2 ERROR(S) FOUND")));
  EXPECT_FALSE(run.prn.has_value());
}

// Single statements listed through ListLine on the console.
struct ListingCase {
  // Several lines where a statement needs its neighbours, as IF 0 needs the skipped line and
  // ENDIF. The expected text then holds the output of all of them in order.
  std::vector<const char*> lines;
  // Set once, before the first line. Later lines start wherever the earlier ones left the
  // location.
  std::uint16_t location;
  const char* listed;
};

// clang-format off
const ListingCase kListingCases[] = {
    {{"        DB 3AH"},            0x001F, "  001F 3A               DB 3AH\r\n"},
    {{"        DB 1,2,3,4"},        0x0000, "  0000 01020304         DB 1,2,3,4\r\n"},
    {{"        DB 1,2,3,4,5"},      0x0000, "  0000 01020304         DB 1,2,3,4,5\r\n"
                                            "  0004 05\r\n"},
    {{"        DB 1,2,3,4,5,6,7,8,9,10"}, 0x0100, "  0100 01020304         DB 1,2,3,4,5,6,7,8,9,10\r\n"
                                                  "  0104 05060708\r\n"
                                                  "  0108 090A\r\n"},
    {{"        DW 1,2,3"},          0xFFF0, "  FFF0 00010002         DW 1,2,3\r\n"
                                            "  FFF4 0003\r\n"},
    {{"        DW 1,2,3"},          0xFFFC, "V FFFC 00010002         DW 1,2,3\r\n"
                                            "* E r r o r   --------   :Value is out of range\r\n"},
    {{"        DB 1,2,3,4,5,300"},  0x0100, "V 0100 01020304         DB 1,2,3,4,5,300\r\n"
                                            "* E r r o r   --------   :Value is out of range\r\n"},
    {{"        MOV A,#UNDEF"},      0x0000, "U 0000 7400             MOV A,#UNDEF\r\n"
                                            "* E r r o r   --------   :Undefined symbol referenced\r\n"},
    {{"; note"},                    0x1234, "                ; note\r\n"},
    {{""},                          0x1234, "                \r\n"},
    {{"X EQU 1234H"},               0x0000, "  1234          X EQU 1234H\r\n"},
    {{"        ORG 0ABCDH"},        0x0000, "  ABCD                  ORG 0ABCDH\r\n"},
    {{"        IF 0", "        MOV A,#1", "        ENDIF", "        NOP"}, 0x0040,
                                            "  0040                  IF 0\r\n"
                                            "                        MOV A,#1\r\n"  // skipped
                                            "  0040                  ENDIF\r\n"
                                            "  0040 00               NOP\r\n"},
};
// clang-format on

void PrintTo(const ListingCase& c, std::ostream* os) { *os << '"' << c.lines.front() << '"'; }

class ListLineTest : public ::testing::TestWithParam<ListingCase> {};

// Statements run one by one and listed on the console.
class ConsoleListing {
 public:
  // Members are built in the order of their declaration, so runner and file_ exist before
  // console_, which is given both. Moving console_ above either of them would hand it an object
  // not yet built.
  ConsoleListing() : console_(ListingTarget::Kind::kConsole, runner.Os(), file_) {}
  void List(const char* text) {
    runner.Run(text);
    // The statement must have run first: FinishLine takes its results from the runner's context,
    // and ListLine sets them before the source text still held there.
    ListLine(FinishLine(runner.Context()), runner.Context().source.line, listing, console_);
  }
  const std::string& Console() { return runner.Os().Console(); }

  testing::StatementRunner runner;
  ListingState listing;

 private:
  // Never created here. The target takes an output file whatever its kind, and the console kind
  // writes nothing to it.
  OutputFile file_;
  ListingTarget console_;
};

TEST_P(ListLineTest, ListsPrefixTextAndContinuationLines) {
  const ListingCase& c = GetParam();
  ConsoleListing out;
  // A fresh ListingState would put the page header before the first line. With 40 lines left, more
  // than any case needs, the console holds only the lines under test.
  out.listing.linesLeft = 40;  // within a page
  out.runner.SetPass(1);  // equates are defined as they are met
  out.runner.SetLocation(c.location);
  for (const char* text : c.lines) out.List(text);
  EXPECT_EQ(out.Console(), c.listed);
  // Still 1 after the last line, so no page break took place.
  EXPECT_EQ(out.listing.pageNumber, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, ListLineTest, ::testing::ValuesIn(kListingCases),
                         testing::NameBy<&ListingCase::lines>{});

// Page breaks: LinesLeft counts source, continuation and error lines.
class ListingPageTest : public ::testing::Test {
 protected:
  void List(const char* text) { out_.List(text); }
  const std::string& Console() { return out_.Console(); }

  ConsoleListing out_;
  // Bound to the state inside out_, so a test that sets linesLeft changes what ListLine sees. It
  // has to be declared after out_.
  ListingState& listing_ = out_.listing;
};

TEST_F(ListingPageTest, FirstLineOfThePassGetsTheHeaderAlone) {
  List("        NOP");
  EXPECT_EQ(Console(), PageHeader(1) + "  0000 00               NOP\r\n");
  // A page holds 57 listing lines. The header does not count, and the NOP takes one.
  EXPECT_EQ(listing_.linesLeft, 56);
}

TEST_F(ListingPageTest, FullPageBreaksBeforeTheLine) {
  listing_.linesLeft = 0;
  listing_.pageNumber = 7;
  List("        NOP");
  // The page number is raised before it is printed: 7 is in the state, and the new header says 8.
  EXPECT_EQ(Console(), PageBreak(8) + "  0000 00               NOP\r\n");
  EXPECT_EQ(listing_.linesLeft, 56);
  EXPECT_EQ(listing_.pageNumber, 8);
}

TEST_F(ListingPageTest, ContinuationLineOnTheNextPage) {
  listing_.linesLeft = 1;
  listing_.pageNumber = 4;
  List("        DB 1,2,3,4,5");
  // The last line of page 4 takes the source text and its first four bytes. The count is then 0,
  // so the break falls within the statement, before the fifth byte.
  EXPECT_EQ(Console(), "  0000 01020304         DB 1,2,3,4,5\r\n" + PageBreak(5) + "  0004 05\r\n");
  EXPECT_EQ(listing_.linesLeft, 56);
}

TEST_F(ListingPageTest, ErrorLineOnAFullPageGoesWholeOntoTheNext) {
  listing_.linesLeft = 1;
  List("        DB 300");
  // 300 is 12CH, and its low byte 2C is still listed. The break comes before the error line as a
  // whole, never between the line and its message.
  EXPECT_EQ(Console(), "V 0000 2C               DB 300\r\n" + PageBreak(2) +
                               "* E r r o r   --------   :Value is out of range\r\n");
  EXPECT_EQ(listing_.linesLeft, 56);
}

TEST_F(ListingPageTest, ThreeLinesOfOneStatementCountThree) {
  listing_.linesLeft = 20;
  List("        DB 1,2,3,4,5,6,7,8,9");
  // Nine bytes at four to a line take three lines, 4 + 4 + 1, so 20 - 3 = 17.
  EXPECT_EQ(listing_.linesLeft, 17);
}

TEST(PrintDecimal, WritesWithoutLeadingZeros) {
  struct Case {
    std::uint32_t value;
    const char* text;
  };
  // The values cover zero, which must still print one digit, zeros inside a number (10203,
  // 100064), both sides of the 16-bit limit and the largest 32-bit value.
  const Case cases[] = {{0, "0"},         {7, "7"},         {10, "10"},       {99, "99"},
                        {100, "100"},     {1000, "1000"},   {10000, "10000"}, {10203, "10203"},
                        {60000, "60000"}, {65535, "65535"}, {65536, "65536"}, {100064, "100064"},
                        {4294967295u, "4294967295"}};
  for (const Case& c : cases) {
    // A new host for each value, so that the console holds this number and nothing before it.
    MemoryOs os;
    OutputFile file;
    ListingTarget console(ListingTarget::Kind::kConsole, os, file);
    PrintDecimal(console, c.value);
    EXPECT_EQ(os.Console(), c.text) << c.value;
  }
}

TEST(ListingTarget, GoesWhereThePassChoseOnce) {
  MemoryOs os;
  OutputFile file;
  FileHandle name;
  // Name and type are padded with blanks to 8 and 3 characters, the fixed form of CP/M file names.
  // The file is then found as LIST.PRN.
  name.name = {'L', 'I', 'S', 'T', ' ', ' ', ' ', ' '};
  name.type = {'P', 'R', 'N'};
  ASSERT_TRUE(file.Create(os, name));
  ListingTarget console(ListingTarget::Kind::kConsole, os, file);
  ListingTarget printer(ListingTarget::Kind::kPrinter, os, file);
  ListingTarget listing(ListingTarget::Kind::kFile, os, file);
  // Three targets share one host and one file, and their output is mixed on purpose: each text
  // must turn up only at the destination its target was built with.
  console.Text("con");
  printer.Text("prn");
  printer.NewLine();
  listing.Text("fi");
  listing.Put('l');
  listing.Put('e');
  EXPECT_EQ(os.Console(), "con");
  EXPECT_EQ(os.Printer(), "prn\r\n");
  // Finish has to come before Commit: it fills the record that holds the four characters with 124
  // of 1AH, and 4 + 124 = 128.
  file.Finish();  // into the output record, padded to 128 characters
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(os.FileContents(0, "LIST.PRN"), "file" + std::string(124, '\x1A'));
}

// Line ends: a CR that the file did not follow with LF still ends the
// listed line with CR LF.
TEST(ListingLineEnds, CrFollowedByAnotherCharacterIsListedAsCrLf) {
  // The character after the CR is used up in place of the LF, whatever it is. In the first source
  // two blanks follow the CR and the second line is listed with one; the 01H of the third source
  // vanishes without an error line.
  const struct {
    const char* name;
    const char* source;
  } cases[] = {
      {"CR blank", " NOP\r  NOP\r\n END\r\n"},
      {"CR CR LF", " NOP\r\r\n NOP\r\n END\r\n"},
      {"CR control code", " NOP\r\x01 NOP\r\n END\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::AssemblyRun run = testing::Assemble(c.source, ".0ZX");
    const std::string listing = AfterPass3(run.console);
    EXPECT_NE(listing.find(PageHeader(1) + "  0000 00        NOP\r\n  0001 00        NOP\r\n  0000           END\r\n"),
              std::string::npos)
        << listing;
    // Looks at every CR in the listing, header and summary included. The bound is checked first so
    // that a CR at the very end fails the test instead of reading past the text.
    for (std::size_t at = listing.find('\r'); at != std::string::npos; at = listing.find('\r', at + 1)) {
      ASSERT_LT(at + 1, listing.size());
      EXPECT_EQ(listing[at + 1], '\n') << "at " << at;
    }
  }
}

TEST(ListingLines, CommentLineWithAnErrorShowsNoLetterButItsErrorLine) {
  const testing::AssemblyRun run = testing::Assemble("; no\x01te\r\n        END\r\n", ".0ZX");
  // The control character is dropped from the listed text, so no<01H>te appears as note. The 16
  // blanks of the prefix stay blank where other faulty lines show a letter.
  EXPECT_NE(AfterPass3(run.console)
                .find(PageHeader(1) + "                ; note\r\n* E r r o r   --------   :Illegal character in text\r\n"),
            std::string::npos);
  EXPECT_EQ(run.status, kExitFaulty);
}

TEST(ListingLines, OverlongLineIsCutAndMarked) {
  const std::string source = "        NOP" + std::string(140, ' ') + "X\r\n        END\r\n";
  const testing::AssemblyRun run = testing::Assemble(source, ".0ZX");
  // The source line has 11 + 140 + 1 = 152 characters and 11 + 119 = 130 are listed, so the X is
  // lost. The NOP before the cut is still assembled to 00.
  const std::string listed = "L 0000 00       " + ("        NOP" + std::string(119, ' ')) + "\r\n" +
                             "* E r r o r   --------   :Line too long\r\n";
  EXPECT_NE(AfterPass3(run.console).find(listed), std::string::npos) << AfterPass3(run.console);
}

// The listing keys. Polls: with no HEX file, pass 3 is the first pass that
// looks at the keyboard: once after every listed character but the last LF
// of a line, and once by the pass loop after each line.
constexpr const char* kPaddedLine = "        NOP     ; xxxxxxxxxxxxxxxxxxxxxx";  // 40 characters
// 16 characters of prefix, 40 of text, the CR, and the pass loop's own poll make 58. A listed line
// is also 58 characters long, but there the last one is the LF, which is not polled. The page
// header adds characters and no polls.
constexpr std::uint64_t kPollsPerLine = 16 + 40 + 1 + 1;

std::string ManyNops() {
  std::string source;
  // 30 lines and END fit on the first page of 57, so no page break disturbs the counts of polls
  // and characters.
  for (int i = 0; i < 30; ++i) source += std::string(kPaddedLine) + "\r\n";
  return source + "        END\r\n";
}

std::string ManyNopsListed(int lines) {
  std::string listing = PageHeader(1);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < lines; ++i) {  // addresses below 100H
    // Each NOP is one byte, so the line index is also its address: i = 10 gives 000A.
    listing += std::string("  00") + kDigits[i >> 4] + kDigits[i & 15] + " 00       " + kPaddedLine + "\r\n";
  }
  return listing;
}

TEST(ListingKeys, ControlSWaitsForAnyKeyEvenControlC) {
  const testing::AssemblyRun plain = testing::Assemble(Golden("sample.h51"), ".0ZX");
  const testing::AssemblyRun paused = testing::Assemble(Golden("sample.h51"), ".0ZX", [](MemoryOs& os) {
    os.PressKeyAfterPolls(5, kControlS);  // within the first listed line
    // Control-C would end the run if it came as an ordinary key. Here it answers the wait begun by
    // Control-S and is used up by it, so the console matches the run without keys.
    os.PressKeyAfterPolls(0, kControlC);  // the key that resumes
  });
  EXPECT_EQ(paused.status, kExitFaulty);
  EXPECT_EQ(paused.console, plain.console);
}

TEST(ListingKeys, OtherKeysAreThrownAway) {
  const testing::AssemblyRun plain = testing::Assemble(ManyNops(), ".0ZX");
  const testing::AssemblyRun typed = testing::Assemble(ManyNops(), ".0ZX", [](MemoryOs& os) {
    os.PressKeyAfterPolls(3, 'x');
    os.PressKeyAfterPolls(70, ' ');
    // 10 characters into the fourth line the listing stops, and y starts it again. Neither key may
    // show up on the console.
    os.PressKeyAfterPolls(kPollsPerLine * 3 + 10, kControlS);
    os.PressKeyAfterPolls(0, 'y');
  });
  EXPECT_EQ(typed.status, kExitClean);
  EXPECT_EQ(typed.console, plain.console);
}

TEST(ListingKeys, ControlCWithinALineKeepsTheListingAsWritten) {
  // The key arrives at the 30th character of the 11th line.
  const testing::AssemblyRun run = testing::Assemble(ManyNops(), ".0Z0", [](MemoryOs& os) {
    os.PressKeyAfterPolls(kPollsPerLine * 10 + 30, kControlC);
  });
  EXPECT_EQ(run.status, kExitAborted);
  EXPECT_TRUE(std::string_view(run.console).ends_with(kTerminated));
  ASSERT_TRUE(run.prn.has_value());
  // 74 header characters, 10 lines of 58 and 30 more: five whole records.
  EXPECT_EQ(*run.prn, ManyNopsListed(11).substr(0, 640));
}

TEST(ListingKeys, ControlCOnTheConsoleEndsTheListing) {
  const testing::AssemblyRun run = testing::Assemble(ManyNops(), ".0ZX", [](MemoryOs& os) {
    os.PressKeyAfterPolls(kPollsPerLine * 2 + 5, kControlC);
  });
  EXPECT_EQ(run.status, kExitAborted);
  // The console has no records to fill, so the listing breaks off at the exact character: the
  // header, two whole lines and five characters of the third, followed directly by the message.
  EXPECT_EQ(AfterPass3(run.console), ManyNopsListed(3).substr(0, 74 + 2 * 58 + 5) + std::string(kTerminated));
}

TEST(ListingKeys, ControlCBetweenLinesDeletesTheListing) {
  const testing::AssemblyRun run = testing::Assemble(ManyNops(), ".0Z0", [](MemoryOs& os) {
    // Poll 58 * 5 = 290 is the last one of the fifth line. A poll earlier the key would be met
    // inside ListLine, where the file is kept; here no PRN file remains.
    os.PressKeyAfterPolls(kPollsPerLine * 5, kControlC);  // the pass loop's poll
  });
  EXPECT_EQ(run.status, kExitAborted);
  EXPECT_TRUE(std::string_view(run.console).ends_with(kTerminated));
  EXPECT_FALSE(run.prn.has_value());
}

}  // namespace
}  // namespace trevanik
