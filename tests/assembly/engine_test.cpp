// engine_test.cpp - the assembler as a function: a job in, every line observed, a result out
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/assembly.h"
#include "os/memory_os.h"
#include "support/harness.h"

namespace trevanik {
namespace {

// The job of a source PROG.H51 on drive 0 of `os`, with no outputs.
AssemblyJob JobOfProg() {
  AssemblyJob job;
  // The name is filled with blanks to eight characters and the type takes three; together they
  // have to match the PROG.H51 that AssembleProg puts on drive 0.
  job.source.name = {'P', 'R', 'O', 'G', ' ', ' ', ' ', ' '};
  job.source.type = {'H', '5', '1'};
  job.listing = ListingKind::kNone;
  // The tests read diagnostics, symbols and references from the result, so the job asks for all
  // three.
  job.keepDiagnostics = true;
  job.keepSymbols = true;
  job.keepReferences = true;
  return job;
}

// Every line of the final pass, as the observer saw it.
struct FinalLines final : AssemblyObserver {
  // Text and bytes are copies, so a test can still read them after Assemble has returned.
  struct Line {
    LineOrigin origin;
    std::string text;
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
    char letter;
  };
  std::vector<Line> lines;
  std::vector<std::uint8_t> passesStarted;

  void PassStarting(const PassInfo& pass) override { passesStarted.push_back(pass.pass); }
  void LineAssembled(const AssembledLine& line) override {
    // With the earlier passes dropped, an index into lines is a place in the final pass, and
    // lines[4] is the fifth line assembled, included lines counted.
    if (line.pass != 3) return;
    lines.push_back({line.origin, std::string(line.text), line.line.address,
                     {line.line.bytes.begin(), line.line.bytes.end()}, LetterOf(line.line.letter)});
  }
};

// Each call builds its own MemoryOs, so no file is carried from one run to the next. The includes
// go on drive 0 beside the source.
AssemblyResult AssembleProg(std::string_view source, FinalLines* observer = nullptr,
                   const std::vector<std::pair<std::string, std::string>>& includes = {}) {
  testing::NoteSource(source);
  MemoryOs os;
  os.AddFile(0, "PROG.H51", source);
  for (const auto& [name, text] : includes) os.AddFile(0, name, text);
  const AssemblyResult result = Assemble(os, JobOfProg(), observer);
  EXPECT_EQ(os.OpenFiles(), 0u);
  // Drive 0 may hold only what was put there: with one include the count is 2, and an unasked
  // listing or object file would make it 3.
  EXPECT_EQ(os.FileNames(0).size(), 1 + includes.size()) << "the job asked for no output";
  return result;
}

// The pointer leads into result.symbols and is good only while the result lives. Callers assert
// that it is not null before they use it.
const SymbolReport* Find(const AssemblyResult& result, std::string_view name) {
  for (const SymbolReport& symbol : result.symbols) {
    if (symbol.name == name) return &symbol;
  }
  return nullptr;
}

// START is at 0, LOOP at 2, the MOV of NOSUCH at 4, the DB at 6 and the SJMP at 0DH. The tests
// below rely on these addresses and on the line order, so a line added or moved here changes their
// numbers.
constexpr std::string_view kProgram =
    "COUNT\tEQU\t3\r\n"
    "START:\tMOV\tR7,#COUNT\r\n"
    "LOOP:\tDJNZ\tR7,LOOP\r\n"
    "\tMOV\tA,#NOSUCH\r\n"
    "\tDB\t1,2,3,4,5,6,7\r\n"
    "\tSJMP\tSTART\r\n"
    "\tEND\r\n";

TEST(Engine, AProgramFromAStringAssemblesTwiceAlikeWithNoFileSystem) {
  const AssemblyResult first = AssembleProg(kProgram);
  const AssemblyResult second = AssembleProg(kProgram);
  EXPECT_EQ(first.end, AssemblyEnd::kCompleted);
  // One undefined name counts as one error, although the source is gone through in three passes.
  EXPECT_EQ(first.errorCount, 1u);
  ASSERT_EQ(first.diagnostics.size(), 1u);
  const Diagnostic& undefined = first.diagnostics[0];
  EXPECT_EQ(undefined.letter, ErrorLetter::kUndefined);
  EXPECT_EQ(undefined.lineNumber, 4u);
  EXPECT_EQ(undefined.column, 8u);  // <tab>MOV<tab>A,#NOSUCH: each tab one character
  // Columns count from 0 and the end is one past the last character: the six letters of NOSUCH
  // stand at 8 to 13.
  EXPECT_EQ(undefined.endColumn, 14u);
  EXPECT_EQ(undefined.detail, "NOSUCH");
  EXPECT_EQ(first.files, std::vector<std::string>{"PROG.H51"});
  ASSERT_EQ(second.diagnostics.size(), 1u);
  EXPECT_EQ(second.diagnostics[0].column, undefined.column);
  EXPECT_EQ(second.symbols.size(), first.symbols.size());
}

TEST(Engine, SymbolsKeepWhereTheyAreDefinedAndReferred) {
  const AssemblyResult result = AssembleProg(kProgram);
  const SymbolReport* count = Find(result, "COUNT");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->kind, SymbolKind::kEquate);
  EXPECT_EQ(count->value, 3);
  ASSERT_TRUE(count->definition.has_value());
  EXPECT_EQ(count->definition->origin, (LineOrigin{0, 1}));
  EXPECT_EQ(count->definition->column, 0u);
  EXPECT_EQ(count->definition->endColumn, 5u);
  ASSERT_EQ(count->references.size(), 1u);
  EXPECT_EQ(count->references[0].origin, (LineOrigin{0, 2}));
  EXPECT_EQ(count->references[0].column, 15u);  // START:<tab>MOV<tab>R7,#COUNT

  const SymbolReport* loop = Find(result, "LOOP");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->kind, SymbolKind::kLabel);
  // The MOV before it takes two bytes from address 0.
  EXPECT_EQ(loop->value, 2);
  // LOOP is defined and used on the same line; only the use in the operand counts as a reference.
  ASSERT_EQ(loop->references.size(), 1u);
  EXPECT_EQ(loop->references[0].origin, (LineOrigin{0, 3}));

  const SymbolReport* start = Find(result, "START");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->references.size(), 1u);
  const SymbolReport* acc = Find(result, "ACC");
  ASSERT_NE(acc, nullptr);
  EXPECT_EQ(acc->kind, SymbolKind::kPredefined);
  // ACC comes from the chip's predefined names and no line defines it, so there is no place to
  // report.
  EXPECT_FALSE(acc->definition.has_value());
}

TEST(Engine, TheObserverSeesEveryLineOfTheFinalPassWithAllItsBytes) {
  FinalLines observer;
  AssembleProg(kProgram, &observer);
  EXPECT_EQ(observer.passesStarted, (std::vector<std::uint8_t>{1, 2, 3}));
  // The EQU and END lines count too, though they produce no code.
  ASSERT_EQ(observer.lines.size(), 7u);
  const FinalLines::Line& table = observer.lines[4];
  EXPECT_EQ(table.address, 0x0006);
  EXPECT_EQ(table.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));  // all, not the listing's four
  EXPECT_EQ(observer.lines[3].letter, 'U');
  // The jump is relative to the address after it: 0DH + 2 = 0FH, and back to START at 0 is -15, or
  // F1H.
  EXPECT_EQ(observer.lines[5].bytes, (std::vector<std::uint8_t>{0x80, 0xF1}));
}

TEST(Engine, WithoutEndTheLinesReadAreAssembledAndReported) {
  FinalLines observer;
  const AssemblyResult result = AssembleProg("        MOV A,#UNDEF", &observer);
  EXPECT_EQ(result.end, AssemblyEnd::kNoEnd);
  // The missing END is met in pass 1, yet the line still reaches the observer as one of pass 3.
  EXPECT_EQ(result.endPass, 1);
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].letter, ErrorLetter::kUndefined);
  EXPECT_EQ(result.diagnostics[0].lineNumber, 1u);
  EXPECT_EQ(result.diagnostics[0].column, 15u);
  EXPECT_EQ(result.diagnostics[0].detail, "UNDEF");
  ASSERT_EQ(observer.lines.size(), 1u);
  // The undefined operand becomes 0 and keeps its byte, so the instruction is still two bytes
  // long.
  EXPECT_EQ(observer.lines[0].bytes, (std::vector<std::uint8_t>{0x74, 0x00}));
}

TEST(Engine, IncludedLinesHaveTheirOwnFileAndSites) {
  FinalLines observer;
  const AssemblyResult result =
      AssembleProg("$INCLUDE(DEFS.INC)\r\n\tMOV\tA,#LIMIT\r\n\tEND\r\n", &observer,
          {{"DEFS.INC", "; limits\r\nLIMIT\tEQU\t10\r\n\tMOV\tA,#OTHER\r\n"}});
  EXPECT_EQ(result.files, (std::vector<std::string>{"PROG.H51", "DEFS.INC"}));
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].file, 1u);
  EXPECT_EQ(result.diagnostics[0].lineNumber, 3u);
  const SymbolReport* limit = Find(result, "LIMIT");
  ASSERT_NE(limit, nullptr);
  ASSERT_TRUE(limit->definition.has_value());
  EXPECT_EQ(limit->definition->origin, (LineOrigin{1, 2}));
  ASSERT_EQ(limit->references.size(), 1u);
  EXPECT_EQ(limit->references[0].origin, (LineOrigin{0, 2}));
  // The $INCLUDE line itself, three lines of DEFS.INC, then the MOV and the END. Index 2 is
  // therefore the second line of DEFS.INC.
  ASSERT_EQ(observer.lines.size(), 6u);
  EXPECT_EQ(observer.lines[2].origin, (LineOrigin{1, 2}));
}

TEST(Engine, ErrorsNameWhatTheyAreAbout) {
  struct Case {
    std::string_view line;
    ErrorLetter letter;
    std::uint32_t column;
    std::uint32_t endColumn;
    std::string_view detail;
  };
  // In the SJMP case the distance counts from the next instruction: 200 less the two bytes of the
  // jump is 198, beyond the +127 a signed byte can hold. The dropped character leaves an empty
  // span, so its column and end column are equal.
  const Case cases[] = {
      {"\tNOQ\tA", ErrorLetter::kSyntax, 1, 4, "NOQ"},                     // the unknown word
      {"\tMOV\tA,#300", ErrorLetter::kValue, 7, 11, "12CH"},               // the operand, the value
      {"X\tEQU\t1\r\nX\tEQU\t2", ErrorLetter::kMultipleDefinition, 0, 1, "X"},
      {"MOV:\tNOP", ErrorLetter::kReservedWord, 0, 3, "MOV"},
      {"\tMOV\tA,#99999", ErrorLetter::kValue, 8, 13, "99999"},            // the number as written
      {"\tSJMP\t$+200", ErrorLetter::kRange, 6, 11, "+198 bytes"},
      {"$INCLUDE(GONE.INC)", ErrorLetter::kInclude, 9, 17, "GONE.INC not found"},
      {"\tMOV\tA,#1 ; \x01", ErrorLetter::kIllegalCharacter, 12, 12, ""},  // a dropped character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const AssemblyResult result = AssembleProg(std::string(c.line) + "\r\n\tEND\r\n");
    ASSERT_FALSE(result.diagnostics.empty());
    // A case can report more than one line: X defined twice gives M on both of its EQU lines, and
    // the last entry is the second EQU.
    const Diagnostic& d = result.diagnostics.back();  // of the case's last line
    EXPECT_EQ(d.letter, c.letter);
    EXPECT_EQ(d.column, c.column);
    EXPECT_EQ(d.endColumn, c.endColumn);
    EXPECT_EQ(d.detail, c.detail);
  }
}

}  // namespace
}  // namespace trevanik
