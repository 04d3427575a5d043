// source_reader_test.cpp - cutting the source's 128-byte records into lines
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/error_letter.h"
#include "os/memory_os.h"
#include "source/source_reader.h"
#include "support/case_name.h"
#include "support/harness.h"

namespace trevanik {
namespace {

using namespace std::string_literals;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// One line as the reader delivered it.
struct Line {
  std::string text;
  char terminator = '\n';  // the character stored behind the CR
  char letter = ' ';

  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
  out << '"';
  for (unsigned char c : line.text) {
    if (c < 0x20 || c >= 0x7F) {
      out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    } else {
      out << c;
    }
  }
  return out << "\" term=" << static_cast<int>(static_cast<unsigned char>(line.terminator))
             << " letter='" << line.letter << "'";
}

class SourceReaderTest : public ::testing::Test {
 protected:
  void Open(const std::string& contents) {
    os_.AddFile(0, "PROG.H51", contents);
    FileHandle& file = reader_.main.handle;
    file.name = {'P', 'R', 'O', 'G', ' ', ' ', ' ', ' '};
    file.type = {'H', '5', '1'};
    ASSERT_TRUE(os_.FileOpen(file));
    reader_.StartPass();
    lastLine_ = false;
  }

  Line Next() {
    ReadLine(reader_, os_, errors_);
    lastLine_ = reader_.AtEnd();
    const LineBuffer& buffer = reader_.line;
    Line line;
    line.text.assign(buffer.chars.begin(), buffer.chars.begin() + static_cast<std::ptrdiff_t>(buffer.length));
    EXPECT_EQ(buffer.chars[buffer.length], kCarriageReturn) << "no CR behind the text";
    line.terminator = static_cast<char>(buffer.chars[buffer.length + 1]);
    line.letter = LetterOf(errors_.letter);
    return line;
  }

  // Every line up to the one marked last; fails when the mark comes early
  // or never.
  std::vector<Line> ReadAll() {
    std::vector<Line> lines;
    for (int guard = 0; guard < 10000; ++guard) {
      lines.push_back(Next());
      if (lastLine_) return lines;
    }
    ADD_FAILURE() << "the last line was never marked";
    return lines;
  }

  MemoryOs os_;
  SourceReader reader_;
  ErrorState errors_;
  bool lastLine_ = false;  // the reader said the line just read is the last
};

struct ReaderCase {
  const char* name;
  std::string file;
  std::vector<Line> lines;  // the last one carries EndMark FFH
};

const std::string k130 = Repeat('A', 130);

const ReaderCase kReaderCases[] = {
    {"tab after AB gives six blanks",  "AB\tC\r\n",              {{"AB      C"}}},
    {"tab at column 0 gives eight",    "\tX\r\n",                {{"        X"}}},
    {"tab at column 7 gives one",      "1234567\tX\r\n",         {{"1234567 X"}}},
    {"tab at column 8 gives eight",    "12345678\tX\r\n",        {{"12345678        X"}}},
    {"two tabs",                       "\t\tX\r\n",              {{Repeat(' ', 16) + "X"}}},
    {"empty line is CR LF",            "\r\nEND\r\n",            {{""}, {"END"}}},
    {"only an empty line",             "\r\n",                   {{""}}},
    {"lower case kept",                "loop: mov a,r0\r\n",     {{"loop: mov a,r0"}}},
    {"NUL and DEL dropped silently",   "A\0B\x7F" "C\r\n"s,      {{"ABC"}}},
    {"codes A0H and up kept",          "A\xA0\xFF" "B\r\n",      {{"A\xA0\xFF" "B"}}},
    {"1AH inside a line: I, dropped",  "A\x1A" "B\r\nC\r\n",     {{"AB", '\n', 'I'}, {"C"}}},
    {"80H inside a line: text",        "A\x80" "B\r\n",          {{"A\x80" "B"}}},
    {"9FH inside a line: text",        "A\x9F" "B\r\n",          {{"A\x9F" "B"}}},
    {"UTF-8 euro sign: text",          "; \xE2\x82\xAC\r\n",    {{"; \xE2\x82\xAC"}}},
    {"I stays on its own line",        "\x01\r\nB\r\n",          {{"", '\n', 'I'}, {"B"}}},
    {"CR then another character",      "AB\rXCD\r\n",            {{"AB", 'X'}, {"CD"}}},
    {"CR then NUL keeps the NUL",      "AB\r\0CD\r\n"s,          {{"AB", '\0'}, {"CD"}}},
    {"LF-only line ends",              "AB\nCD\n",               {{"AB"}, {"CD"}}},
    {"LF-only empty line",             "AB\n\nCD\n",             {{"AB"}, {""}, {"CD"}}},
    {"CR LF LF gives an empty line",   "AB\r\n\nCD\r\n",         {{"AB"}, {""}, {"CD"}}},
    {"CR CR LF: LF after CR dropped",  "AB\r\r\nCD\r\n",         {{"AB", '\r'}, {"CD"}}},
    {"CR CR LF twice",                 "AB\r\r\nCD\r\r\nEF\r\n", {{"AB", '\r'}, {"CD", '\r'}, {"EF"}}},
    {"CR CR CR LF",                    "AB\r\r\r\nCD\r\n",       {{"AB", '\r'}, {""}, {"CD"}}},
    {"last line without CR",           "AB\r\nCD",               {{"AB"}, {"CD"}}},
    {"CR at the very end gets LF",     "AB\r",                   {{"AB"}}},
    {"empty file: one empty line",     "",                       {{""}}},
    {"1AH behind a line end",          "AB\r\n\x1A" "CD\r\n",    {{"AB"}}},
    {"1AH padding behind END",         "END\r\n" + Repeat('\x1A', 123), {{"END"}}},
    {"1AH ends a line without CR",     "AB\r\nCD\x1A\x1A",       {{"AB"}, {"CD", '\n', 'I'}}},
    {"exactly 130 characters",         k130 + "\r\nB\r\n",       {{k130}, {"B"}}},
    {"131 characters: L",              k130 + "X\r\nB\r\n",      {{k130, '\n', 'L'}, {"B"}}},
    {"200 characters: L, next right",  Repeat('A', 200) + "\r\nNEXT\r\n", {{k130, '\n', 'L'}, {"NEXT"}}},
    {"overlong LF-only line",          Repeat('A', 200) + "\nNEXT\n",     {{k130, '\n', 'L'}, {"NEXT"}}},
    {"overlong, CR then other char",   Repeat('A', 140) + "\rXNEXT\r\n",  {{k130, 'X', 'L'}, {"NEXT"}}},
    {"overlong last line without CR",  "B\r\n" + Repeat('A', 140),        {{"B"}, {k130, '\n', 'L'}}},
    {"';' stored before the cut",      "A ;" + Repeat('C', 200) + "\r\nB\r\n",
                                       {{"A ;" + Repeat('C', 127)}, {"B"}}},
    {"';' only after the cut: L",      k130 + ";comment\r\nB\r\n", {{k130, '\n', 'L'}, {"B"}}},
    {"';' quoted before the cut: L",   " DB ';',\"';\"," + Repeat('1', 140) + "\r\n",
                                       {{" DB ';',\"';\"," + Repeat('1', 117), '\n', 'L'}}},
    {"quoted text, then a comment",    " DB 'it''s';" + Repeat('C', 140) + "\r\n",
                                       {{" DB 'it''s';" + Repeat('C', 118)}}},
    {"130 then NUL and DEL: no loss",  k130 + "\0\x7F\r\nB\r\n"s,  {{k130}, {"B"}}},
    {"tabs count toward 130",          Repeat('\t', 16) + "AB\r\n",   {{Repeat(' ', 128) + "AB"}}},
    {"tab blanks push a letter out",   Repeat('\t', 16) + "ABC\r\n",  {{Repeat(' ', 128) + "AB", '\n', 'L'}}},
    {"I then L: I wins",               "\x01" + Repeat('A', 140) + "\r\n", {{k130, '\n', 'I'}}},
    // a tab inside quotes is a character of the text; it takes its columns
    {"tab in quotes kept",             " DB '\t'\r\n",          {{" DB '\t'"}}},
    {"tab in double quotes kept",      "\"A\tB\"\tX\r\n",      {{"\"A\tB\"" + Repeat(' ', 6) + "X"}}},  // B at 8
    {"tab after the quotes expanded",  "'A'\tX\r\n",            {{"'A'     X"}}},
    {"tab in a comment expanded",      "; 'it\tis'\r\n",        {{"; 'it   is'"}}},
    {"tab in a quoted ';' kept",       "';\t'\r\n",             {{"';\t'"}}},
    {"tab after a quoted quote",       "''''\tX\r\n",           {{"''''    X"}}},
    {"kept tabs count toward 130",     "'" + Repeat('\t', 16) + "ABC\r\n",
                                       {{"'" + Repeat('\t', 16) + "AB", '\n', 'L'}}},
    {"kept tab at 129 fills the line", "'" + Repeat('A', 128) + "\tX\r\n",
                                       {{"'" + Repeat('A', 128) + "\t", '\n', 'L'}}},
};

// The listing shows a kept tab as the blanks the file's columns gave it.
TEST(ListedTextTest, KeptTabsBecomeTheirBlanks) {
  const struct {
    std::string text;
    std::string listed;
  } cases[] = {
      {" DB 'a\tb'", " DB 'a  b'"},
      {"\"A\tB\"" + Repeat(' ', 6) + "X", "\"A      B\"      X"},
      {"'" + Repeat('A', 128) + "\t", "'" + Repeat('A', 128) + " "},  // to the 130th column
      {"NO TAB", "NO TAB"},
  };
  for (const auto& c : cases) {
    LineBuffer line;
    line.length = c.text.size();
    std::copy(c.text.begin(), c.text.end(), line.chars.begin());
    line.chars[line.length] = kCarriageReturn;
    ListedTextRoom room;
    EXPECT_EQ(ListedText(line, room), c.listed + "\r") << c.text;
  }
}

class ReaderCases : public SourceReaderTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderCases, DeliversLines) {
  Open(GetParam().file);
  EXPECT_EQ(ReadAll(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Source, ReaderCases, ::testing::ValuesIn(kReaderCases),
                         testing::NameBy<&ReaderCase::name>{});

// Every code between two letters: dropped, stored, or dropped with I. The
// codes from 80H up are text (the source is UTF-8): only those below 20H
// are control characters.
TEST_F(SourceReaderTest, EveryCodeInsideALine) {
  std::string file;
  std::vector<Line> expected;
  for (int code = 0; code < 256; ++code) {
    if (code == '\t' || code == '\n' || code == '\r') continue;
    file += "A";
    file += static_cast<char>(code);
    file += "B\r\n";
    const bool dropped = code == 0 || code == 0x7F;
    const bool illegal = !dropped && code < 0x20;
    Line line;
    line.text = (dropped || illegal) ? "AB" : "A"s + static_cast<char>(code) + "B";
    line.letter = illegal ? 'I' : ' ';
    expected.push_back(line);
  }
  Open(file);
  EXPECT_EQ(ReadAll(), expected);
}

// A record boundary at every place of a line, between CR and LF included,
// changes nothing.
TEST_F(SourceReaderTest, RecordBoundaryAnywhere) {
  std::string file;
  std::vector<Line> expected;
  for (std::size_t n = 0; n <= 130; ++n) {
    const std::string text = Repeat(static_cast<char>('A' + n % 26), n);
    file += text + "\r\n";
    expected.push_back({text});
  }
  ASSERT_GT(file.size(), 20 * kRecordSize);
  Open(file);
  EXPECT_EQ(ReadAll(), expected);
}

struct BoundaryCase {
  std::size_t firstLength;  // the first line's text; its line end follows
  std::string lineEnd;
  std::string rest;
  std::vector<Line> lines;
};

const BoundaryCase kBoundaryCases[] = {
    // CR the last byte of record 0, LF the first of record 1
    {127, "\r\n",   "NEXT\r\n",     {{Repeat('X', 127)}, {"NEXT"}}},
    // CR LF fills record 0, 1AH is the first byte of record 1
    {126, "\r\n",   "\x1A" "NEXT\r\n", {{Repeat('X', 126)}}},
    // CR LF fills record 0 and the file ends there
    {126, "\r\n",   "",             {{Repeat('X', 126)}}},
    // CR CR LF with the LF in the next record
    {126, "\r\r\n", "NEXT\r\n",     {{Repeat('X', 126), '\r'}, {"NEXT"}}},
    // a bare CR as the last byte of the file, closing record 0
    {127, "\r",     "",             {{Repeat('X', 127)}}},
    // a LF-only line end as the last byte of record 0
    {127, "\n",     "NEXT\n",       {{Repeat('X', 127)}, {"NEXT"}}},
    // an overlong line whose CR LF straddles the boundary
    {127, "",       Repeat('Y', 128) + "\r\nNEXT\r\n",  {{Repeat('X', 127) + "YYY", '\n', 'L'}, {"NEXT"}}},
};

class BoundaryCases : public SourceReaderTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(BoundaryCases, LineEndsAtRecordBoundary) {
  const BoundaryCase& c = GetParam();
  Open(Repeat('X', c.firstLength) + c.lineEnd + c.rest);
  EXPECT_EQ(ReadAll(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Source, BoundaryCases, ::testing::ValuesIn(kBoundaryCases),
                         testing::NameBy<&BoundaryCase::lineEnd>{});

TEST_F(SourceReaderTest, CountsLinesAndStartsAgainAfterRewind) {
  Open("ONE\r\n\r\nTH\x01REE\r\nFOUR\r\n");
  const std::vector<Line> expected = {{"ONE"}, {""}, {"THREE", '\n', 'I'}, {"FOUR"}};
  for (int pass = 1; pass <= 3; ++pass) {
    reader_.main.handle.record = 0;
    reader_.StartPass();
    for (std::uint32_t n = 1; n <= expected.size(); ++n) {
      EXPECT_EQ(Next(), expected[n - 1]) << "pass " << pass << " line " << n;
      EXPECT_EQ(reader_.main.lineNumber, n);
      EXPECT_EQ(lastLine_, n == expected.size());
    }
  }
}

TEST_F(SourceReaderTest, ErrorLetterResetAndCountedOncePerLine) {
  Open("\x01\x02\x03\r\nOK\r\n" + Repeat('\x01', 3) + Repeat('A', 140) + "\r\n");
  errors_.letter = ErrorLetter::kSyntax;  // left over from the line before
  EXPECT_EQ(Next(), (Line{"", '\n', 'I'}));
  EXPECT_EQ(errors_.count, 1);
  EXPECT_EQ(Next(), (Line{"OK"}));
  EXPECT_EQ(Next(), (Line{k130, '\n', 'I'}));
  EXPECT_EQ(errors_.count, 2);
}

TEST_F(SourceReaderTest, ReadsWithinALongFile) {
  std::string file;
  std::vector<Line> expected;
  for (int i = 0; i < 500; ++i) {
    const std::string text = "\tDB " + std::to_string(i);
    file += text + (i % 3 == 0 ? "\n" : "\r\n");
    expected.push_back({"        DB " + std::to_string(i)});
  }
  Open(file);
  EXPECT_EQ(ReadAll(), expected);
  EXPECT_EQ(reader_.main.lineNumber, 500u);
}

// Every opening of a file is read to its end (a pass that stops early reads
// on) and held against the run's first opening of it: the same for the same
// contents, and different when a byte, the data's length or the order of
// the records is.
TEST(SourceReadings, TellAChangedFileFromItsFirstReading) {
  std::string file;
  for (int i = 0; i < 100; ++i) file += static_cast<char>('A' + i % 26);
  file += "\r\n" + file + "\r\n" + file + "\r\nB\r\n";
  // Reads `first`, then `second` with `lines` lines, as two passes of one run;
  // answers the file that the second found changed.
  const auto readings = [](const std::string& first, const std::string& second, std::size_t lines) {
    MemoryOs os;
    SourceReader reader;
    reader.main.handle.name = {'P', 'R', 'O', 'G', ' ', ' ', ' ', ' '};
    reader.main.handle.type = {'H', '5', '1'};
    reader.main.name = "PROG.H51";
    for (const std::string* contents : {&first, &second}) {
      os.AddFile(0, "PROG.H51", *contents);
      reader.main.handle.record = 0;
      EXPECT_TRUE(os.FileOpen(reader.main.handle));
      reader.StartPass();
      ErrorState errors;
      const std::size_t most = contents == &first ? 100 : lines;
      for (std::size_t n = 0; n < most && !reader.AtEnd(); ++n) ReadLine(reader, os, errors);
      FinishReadings(reader, os);
      os.FileClose(reader.main.handle);
    }
    return reader.changed;
  };
  EXPECT_EQ(readings(file, file, 100), std::nullopt);
  EXPECT_EQ(readings(file, file, 1), std::nullopt);  // it stopped early and read on
  std::string changed = file;
  for (const std::size_t at : {std::size_t{0}, std::size_t{127}, std::size_t{128}, std::size_t{255}, file.size() - 1}) {
    changed[at] ^= 0x01;
    EXPECT_EQ(readings(file, changed, 100), "PROG.H51") << "byte " << at;
    EXPECT_EQ(readings(file, changed, 1), "PROG.H51") << "byte " << at << ", a pass that stopped early";
    changed[at] ^= 0x01;
  }
  EXPECT_TRUE(readings(file, file + "C", 100));           // longer data in the last record
  EXPECT_TRUE(readings(file, file.substr(0, 256), 100));  // shorter
  const std::string swapped = file.substr(8, 8) + file.substr(0, 8) + file.substr(16);  // two words trade places
  EXPECT_TRUE(readings(file, swapped, 100));
}

// A file included in one pass and skipped in another (a condition that is
// forward in pass 1) is not a changed file.
TEST(SourceReadings, AnIncludeReadInSomePassesOnlyIsNoChange) {
  const testing::AssemblyRun run = testing::Assemble(
      "\tIF\tLATER\r\n$INCLUDE(PART.INC)\r\n\tENDIF\r\n\tNOP\r\nLATER\tEQU\t1\r\n\tEND\r\n", "",
      [](MemoryOs& os) { os.AddFile(0, "PART.INC", "\tDB\t7\r\n"); });
  EXPECT_EQ(run.console.find("CHANGED"), std::string::npos) << run.console;
  ASSERT_TRUE(run.hex.has_value()) << run.console;
  EXPECT_NE(run.hex->find(":0200000007"), std::string::npos) << *run.hex;
}

// UTF-8 sources: comments, strings and character constants keep their
// bytes, in the HEX file and in the listing.
TEST(Utf8Source, TextAssemblesCleanAndIsListedUnchanged) {
  const std::string source =
      "\tNOP\t\t; 25 \xC2\xB5s\r\n"
      "\tDB\t'\xE2\x82\xAC'\t; \xE2\x82\xAC, caf\xC3\xA9\r\n"
      "\tEND\r\n";
  const testing::AssemblyRun run = testing::Assemble(source, ".0Z0");
  EXPECT_EQ(run.status, kExitClean) << run.console;
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_NE(run.prn->find("  0000 00               NOP             ; 25 \xC2\xB5s\r\n"), std::string::npos);
  EXPECT_NE(run.prn->find("  0001 E282AC           DB      '\xE2\x82\xAC'   ; \xE2\x82\xAC, caf\xC3\xA9\r\n"),
            std::string::npos);
}

// Outside comments and quoted text such a byte is no part of the language.
TEST(Utf8Source, OutsideCommentsAndQuotesAByteFrom80HIsAnError) {
  for (const char* line : {"        NOP\x85", "        MOV A,#1\x82", "L\x80:   NOP", "        NOP \x9F",
                           "\x9B", "X EQU 5 \x80", "        DB 1,\x81"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(testing::AssembleStatement(line).letter, ' ');
  }
}

}  // namespace
}  // namespace trevanik
