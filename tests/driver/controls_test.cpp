// controls_test.cpp - '$' lines: include files, $NOLIST and $LIST, the chip's names, listing controls
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program_flow.h"
#include "os/memory_os.h"
#include "support/case_name.h"
#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A whole batch run of PROG.H51 with the files `others` on drive 0 (named
// by their paths from drive 0's directory), HEX file and listing on drive 0.
struct Project {
  std::map<std::string, std::string> others;
  MemoryOs os;
  int status = -1;

  // The constructor does the whole run, so once a Project exists its status, console, diagnostics
  // and output files are final and the tests need only read them.
  explicit Project(std::string_view source, std::map<std::string, std::string> files = {})
      : others(std::move(files)) {
    testing::NoteSource(source);
    os.AddFile(0, "PROG.H51", source);
    for (const auto& [name, contents] : others) os.AddFile(0, name, contents);
    RunSettings settings;
    // The name is typed without an extension, while the source is stored as PROG.H51, so these
    // tests also lean on the assembler supplying the extension.
    settings.typedLine = "PROG";
    status = RunAssembler(os, settings);
  }
  // A run that leaves no listing yields a marker text instead of throwing, so a failed search
  // prints something readable.
  std::string Listing() const { return os.FileContents(0, "PROG.PRN").value_or("<no listing>"); }
  // Maps each address to its byte. A missing HEX file and one that does not parse both give an
  // empty map, so a comparison with expected bytes fails instead of crashing.
  std::map<std::uint32_t, std::uint8_t> Image() const {
    const auto hex = os.FileContents(0, "PROG.HEX");
    if (!hex) return {};
    const auto image = testing::ParseIntelHex(*hex);
    return image ? image->memory : std::map<std::uint32_t, std::uint8_t>{};
  }
};

// Builds one expected listing line: the prefix (error letter, location, bytes) is padded with
// blanks to 16 columns, then come the source text and CR LF. "  0000 7411" has 11 characters and
// gets 5 blanks. A prefix longer than 16 would be cut. The text must be given with its tabs
// already expanded to 8-column stops, as the listing shows them.
std::string Listed(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  line.resize(16, ' ');
  return line + std::string(text) + "\r\n";
}

// --- the control line itself ---

struct ControlCase {
  // Serves three times: as the statement to assemble, as the expected listed text, and as the
  // source of the test's name.
  const char* line;
  // A blank means the line is accepted; S is a syntax error and F an include file that cannot be
  // used.
  char letter;
};

// The accepted lines come first and cover lower case, a trailing comment, several controls on one
// line, and parentheses nested inside an argument. The F rows are well-formed lines whose file
// does not exist; the S rows are malformed, whether or not a file is named.
const ControlCase kControlCases[] = {
    {"$NOLIST",                     ' '},
    {"$nolist",                     ' '},
    {"$NOLIST ; off for a while",   ' '},
    {"$LIST NOLIST  LIST",         ' '},
    {"$TITLE(Clock (DS1307) board)", ' '},
    {"$TITLE (board)",              ' '},
    {"$TITLE",                      ' '},
    {"$PAGELENGTH(60) PAGEWIDTH(132) EJECT",  ' '},
    {"$DEBUG NODEBUG OBJECT NOOBJECT PRINT NOPRINT SYMBOLS NOSYMBOLS XREF NOXREF PAGING NOPAGING", ' '},
    {"$NOLIST $LIST",               'S'},  // one $ for the line
    {"$INCLUDE(NONE.INC)",          'F'},  // there is no such file
    {"$INCLUDE ( NONE.INC )",       'F'},
    {"$INCLUDE",                    'S'},  // the file is needed
    {"$INCLUDE()",                  'S'},
    {"$NOLIST(1)",                  'S'},  // takes no argument
    {"$TITLE(open",                 'S'},
    {"$FOO",                        'S'},
    {"$NOLIST$LIST",                'S'},  // controls stand apart
    {"$TITLE(a)LIST",               'S'},
    {"$",                           'S'},
    {"$ ;",                         'S'},
    {"$NOLIST junk",                'S'},
    {" $NOLIST",                    'S'},  // a control line begins in the first column
};

class ControlLineTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlLineTest, IsReadWordByWord) {
  const ControlCase& c = GetParam();
  // The location starts at a value other than zero, so a control that reset it would be noticed as
  // well as one that advanced it.
  const testing::LineResult result = testing::AssembleStatement(c.line, 0x0123);
  EXPECT_EQ(result.letter, c.letter);
  EXPECT_TRUE(result.bytes.empty());
  EXPECT_EQ(result.nextLocation, 0x0123);
  // The text must come through unchanged even when the line is faulty.
  EXPECT_EQ(result.listedText, c.line);
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlLineTest, ::testing::ValuesIn(kControlCases),
                         testing::NameBy<&ControlCase::line>{});

// --- include files ---

TEST(IncludeTest, TheLinesOfTheFileStandInPlaceOfTheControlLine) {
  // FIRST is used before the file that defines it is read, SECOND after it, so the included
  // symbols have to serve the source on both sides of the control line.
  const Project run("\tMOV\tA,#FIRST\r\n$INCLUDE(INC/REGS.INC)\r\n\tMOV\tA,#SECOND\r\n\tEND\r\n",
                    {{"INC/REGS.INC", "FIRST\tEQU\t11H\r\n\tNOP\r\nSECOND\tEQU\t22H\r\n"}});
  EXPECT_EQ(run.status, kExitClean) << run.os.Console();
  EXPECT_EQ(run.Image(), (std::map<std::uint32_t, std::uint8_t>{{0, 0x74}, {1, 0x11}, {2, 0x00}, {3, 0x74}, {4, 0x22}}));
  const std::string listing = run.Listing();
  // The control line is listed with the current location and no bytes, and the file's lines follow
  // it. On an EQU line the location column holds the symbol's value, 0011 or 0022, while the
  // location itself stays where it was.
  const std::string expected = Listed("  0000 7411", "        MOV     A,#FIRST") +
                               Listed("  0002", "$INCLUDE(INC/REGS.INC)") +
                               Listed("  0011", "FIRST   EQU     11H") +
                               Listed("  0002 00", "        NOP") +
                               Listed("  0022", "SECOND  EQU     22H") +
                               Listed("  0003 7422", "        MOV     A,#SECOND");
  EXPECT_NE(listing.find(expected), std::string::npos) << listing;
}

TEST(IncludeTest, DiagnosticsNameTheIncludedFileAndItsOwnLine) {
  Project run("\tNOP\r\n$include(inc/regs.inc)\r\n\tMOV\tA,#UNDEF2\r\n\tEND\r\n",
              {{"INC/REGS.INC", "; registers\r\n\tMOV\tA,#UNDEF1\r\n"}});
  EXPECT_EQ(run.status, kExitFaulty);
  EXPECT_EQ(run.os.Diagnostics(),
            "INC/REGS.INC:2:9: error: U Undefined symbol referenced: UNDEF1\n"
            "PROG.H51:3:9: error: U Undefined symbol referenced: UNDEF2\n");
}

TEST(IncludeTest, IncludesNestRelativeToTheIncludingFile) {
  // Each name is resolved from the directory of the file that holds it: deep/Inner.Inc from LIB
  // gives LIB/DEEP/INNER.INC, and ../sibling.inc from there gives LIB/SIBLING.INC. The innermost
  // DB 3 is assembled before the source's own DB, hence the bytes 3, 1, 2.
  const Project run("$INCLUDE(lib/outer.inc)\r\n\tDB\tOUTER,INNER\r\n\tEND\r\n",
                    {{"LIB/OUTER.INC", "OUTER EQU 1\r\n$INCLUDE(deep/Inner.Inc)\r\n"},
                     {"LIB/DEEP/INNER.INC", "INNER EQU 2\r\n$INCLUDE(../sibling.inc)\r\n"},
                     {"LIB/SIBLING.INC", "\tDB 3\r\n"}});
  EXPECT_EQ(run.status, kExitClean) << run.os.Console() << run.os.Diagnostics();
  EXPECT_EQ(run.Image(), (std::map<std::uint32_t, std::uint8_t>{{0, 3}, {1, 1}, {2, 2}}));
}

TEST(IncludeTest, AnAbsolutePathWorksToo) {
  const Project run("$INCLUDE(/chips/8052.inc)\r\n\tMOV\tA,#X\r\n\tEND\r\n", {{"/chips/8052.inc", "X EQU 5\r\n"}});
  EXPECT_EQ(run.status, kExitClean) << run.os.Diagnostics();
  EXPECT_EQ(run.Image(), (std::map<std::uint32_t, std::uint8_t>{{0, 0x74}, {1, 0x05}}));
}

// A file that cannot be included is F on its control line, and the
// assembly goes on without it.
TEST(IncludeTest, AFileThatCannotBeIncludedIsMarkedAndLeftOut) {
  std::map<std::string, std::string> files{{"SELF.INC", "\tDB 1\r\n$INCLUDE(SELF.INC)\r\n"},
                                           {"PING.INC", "\tDB 2\r\n$INCLUDE(PONG.INC)\r\n"},
                                           {"PONG.INC", "\tDB 3\r\n$INCLUDE(PING.INC)\r\n"}};
  // Builds a chain in which each file emits its own number and includes the next. The source
  // enters at D1, so a file's number equals its depth; D0 is created but never included.
  for (int level = 0; level <= 16; ++level) {
    files["D" + std::to_string(level) + ".INC"] =
        "\tDB " + std::to_string(level) + "\r\n$INCLUDE(D" + std::to_string(level + 1) + ".INC)\r\n";
  }
  // D17 has to exist, or the last error would be "not found" and the depth limit would go
  // untested.
  files["D17.INC"] = "\tDB 17\r\n";
  const Project run("$INCLUDE(MISSING.INC)\r\n$INCLUDE(SELF.INC)\r\n$INCLUDE(PING.INC)\r\n"
                    "$INCLUDE(PROG.H51)\r\n$INCLUDE(D1.INC)\r\n\tEND\r\n",
                    files);
  EXPECT_EQ(run.status, kExitFaulty);
  EXPECT_EQ(run.os.Diagnostics(),
            "PROG.H51:1:10: error: F Include file not found or nested too deep: MISSING.INC not found\n"
            "SELF.INC:2:10: error: F Include file not found or nested too deep: SELF.INC includes itself\n"
            "PONG.INC:2:10: error: F Include file not found or nested too deep: PING.INC includes itself\n"
            "PROG.H51:4:10: error: F Include file not found or nested too deep: PROG.H51 includes itself\n"
            "D16.INC:2:10: error: F Include file not found or nested too deep: D17.INC nested deeper than 16\n");
  std::map<std::uint32_t, std::uint8_t> image;
  // The DB ahead of each refused include still counts: 1 from SELF, 2 and 3 from PING and PONG,
  // then 1 to 16 from the chain. No 17 appears.
  const Bytes expected = {1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (std::size_t i = 0; i < expected.size(); ++i) image[static_cast<std::uint32_t>(i)] = expected[i];
  EXPECT_EQ(run.Image(), image);  // D1 to D16 are 16 files deep; D17 is one too many
}

// The files of one control line are assembled in the order written, each
// with what it includes; the same file twice is no file including itself,
// and one that cannot be included is F without its neighbours.
TEST(IncludeTest, OneLineIncludesItsFilesInTheOrderWritten) {
  const Project run("$INCLUDE(A.INC) INCLUDE(B.INC) INCLUDE(NONE.INC) INCLUDE(A.INC) INCLUDE(C.INC)\r\n"
                    "\tDB 9\r\n\tEND\r\n",
                    {{"A.INC", "\tDB 1\r\n"},
                     {"B.INC", "\tDB 2\r\n$INCLUDE(A.INC) INCLUDE(B.INC)\r\n\tDB 3\r\n"},
                     {"C.INC", "\tDB 4\r\n"}});
  EXPECT_EQ(run.status, kExitFaulty);
  EXPECT_EQ(run.os.Diagnostics(),
            "PROG.H51:1:40: error: F Include file not found or nested too deep: NONE.INC not found\n"
            "B.INC:2:25: error: F Include file not found or nested too deep: B.INC includes itself\n");
  // A gives 1; B gives 2, then 1 from A again, then 3 after its refused self-include; the second A
  // on the line gives 1, C gives 4, and the source ends with 9.
  const Bytes expected = {1, 2, 1, 3, 1, 4, 9};
  std::map<std::uint32_t, std::uint8_t> image;
  for (std::size_t i = 0; i < expected.size(); ++i) image[static_cast<std::uint32_t>(i)] = expected[i];
  EXPECT_EQ(run.Image(), image);
  EXPECT_EQ(run.os.OpenFiles(), 0u);
}

TEST(IncludeTest, EndInAnIncludeFileEndsTheSource) {
  // Neither the DB 8 after END in the file nor the NOP after the control line may leave a byte.
  const Project run("$INCLUDE(LAST.INC)\r\n\tNOP\r\n", {{"LAST.INC", "\tDB 7\r\n\tEND\r\n\tDB 8\r\n"}});
  EXPECT_EQ(run.status, kExitClean) << run.os.Console();
  EXPECT_EQ(run.Image(), (std::map<std::uint32_t, std::uint8_t>{{0, 7}}));
}

TEST(IncludeTest, AnIncludeFileEndsAtItsEndOrAt1AH) {
  // OPEN.INC lacks a final line end, yet its DB 2 must count and must not run into the next source
  // line. In MARK.INC the 1AH hides the DB 9 behind it.
  const Project run("$INCLUDE(EMPTY.INC)\r\n$INCLUDE(OPEN.INC)\r\n$INCLUDE(MARK.INC)\r\n\tDB 4\r\n\tEND\r\n",
                    {{"EMPTY.INC", ""}, {"OPEN.INC", "\tDB 1\r\n\tDB 2"}, {"MARK.INC", "\tDB 3\r\n\x1A\tDB 9\r\n"}});
  EXPECT_EQ(run.status, kExitClean) << run.os.Console() << run.os.Diagnostics();
  EXPECT_EQ(run.Image(), (std::map<std::uint32_t, std::uint8_t>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
}

TEST(IncludeTest, TheLastLineOfTheSourceMayIncludeTheEnd) {
  // The control line is the last text of the source and has no line end, so the file must still be
  // read once the source itself is used up.
  const Project run("\tNOP\r\n$INCLUDE(TAIL.INC)", {{"TAIL.INC", "\tEND\r\n"}});
  EXPECT_EQ(run.status, kExitClean) << run.os.Console();
  const Project none("\tNOP\r\n$INCLUDE(TAIL.INC)\r\n", {{"TAIL.INC", "\tNOP\r\n"}});
  EXPECT_EQ(none.status, kExitAborted);
  EXPECT_TRUE(none.os.Console().ends_with("\r\nNo END operator found - Assembly aborted\r\n"));
  // Files must be closed on the abort path too.
  EXPECT_EQ(none.os.OpenFiles(), 0u);
}

// --- $NOLIST and $LIST ---

TEST(ListControlTest, LinesBetweenAreNotListedButFaultyOnesAre) {
  // $NOLIST itself is still listed, while $LIST is not. Hidden lines go on advancing the location:
  // the NOPs at 0001 and 0002 put the faulty MOV at 0003. The value 300 is 12CH, so its low byte
  // 2C is emitted along with the V.
  const Project run("\tNOP\r\n$NOLIST\r\n\tNOP\r\nHIDDEN:\tNOP\r\n\tMOV\tA,#300\r\n$LIST\r\n\tNOP\r\n\tEND\r\n");
  EXPECT_EQ(run.status, kExitFaulty);
  const std::string listing = run.Listing();
  const std::string expected = Listed("  0000 00", "        NOP") + Listed("  0001", "$NOLIST") +
                               Listed("V 0003 742C", "        MOV     A,#300") +
                               "* E r r o r   --------   :Value is out of range\r\n" +
                               Listed("  0005 00", "        NOP");
  EXPECT_NE(listing.find(expected), std::string::npos) << listing;
  EXPECT_NE(listing.find("0002 = HIDDEN"), std::string::npos);  // the symbol table is whole
  EXPECT_EQ(run.Image().size(), 6u);
}

TEST(ListControlTest, ARegisterFileAroundNolistIsNotListed) {
  const Project run("$NOLIST\r\n$INCLUDE(REGS.INC)\r\n$LIST\r\n\tMOV\tA,P9\r\n\tEND\r\n",
                    {{"REGS.INC", "P9 DATA 0F9H\r\nP8 DATA 0F8H\r\n"}});
  EXPECT_EQ(run.status, kExitClean);
  const std::string listing = run.Listing();
  EXPECT_EQ(listing.find("DATA"), std::string::npos) << listing;
  // The search for DATA would also succeed on an empty listing; this line shows that listing
  // resumed and that P9 was defined while hidden.
  EXPECT_NE(listing.find(Listed("  0000 E5F9", "        MOV     A,P9")), std::string::npos) << listing;
}

// --- the chip's names ---

TEST(ChipControlTest, Nomod51LeavesTheNamesToTheProgram) {
  // With the built-in names gone, the program can define ACC itself without a clash, and PSW,
  // which it does not define, is unknown.
  const Project run("$NOMOD51\r\nACC\tDATA\t0E0H\r\n\tMOV\tA,ACC\r\n\tMOV\tA,PSW\r\n\tEND\r\n");
  EXPECT_EQ(run.status, kExitFaulty);
  EXPECT_EQ(run.os.Diagnostics(), "PROG.H51:4:8: error: U Undefined symbol referenced: PSW\n");
}

TEST(ChipControlTest, Mod52AddsTimerTwo) {
  // A comment line may precede the control, as it is not a statement. PCON shows that the basic
  // names remain beside the added ones.
  const Project run("; an 8052\r\n$MOD52\r\n\tMOV\tT2CON,#0\r\n\tSETB\tTR2\r\n\tMOV\tA,PCON\r\n\tEND\r\n");
  EXPECT_EQ(run.status, kExitClean) << run.os.Diagnostics();
  EXPECT_EQ(run.Image(), (std::map<std::uint32_t, std::uint8_t>{
                             {0, 0x75}, {1, 0xC8}, {2, 0x00}, {3, 0xD2}, {4, 0xCA}, {5, 0xE5}, {6, 0x87}}));
  const Project plain("\tSETB\tTR2\r\n\tEND\r\n");
  EXPECT_EQ(plain.os.Diagnostics(), "PROG.H51:1:7: error: U Undefined symbol referenced: TR2\n");
}

TEST(ChipControlTest, TheChipIsChosenBeforeTheFirstStatement) {
  const Project run("\tNOP\r\n$NOMOD51\r\n\tMOV\tA,ACC\r\n\tEND\r\n");
  // The late control is refused and has no effect: ACC still resolves to 0E0H, giving E5 E0.
  EXPECT_EQ(run.os.Diagnostics(), "PROG.H51:2:2: error: S Syntax error: too late: a statement came before\n");
  EXPECT_EQ(run.Image(), (std::map<std::uint32_t, std::uint8_t>{{0, 0x00}, {1, 0xE5}, {2, 0xE0}}));
}

}  // namespace
}  // namespace trevanik
