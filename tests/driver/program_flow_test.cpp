// program_flow_test.cpp - the three passes, the line loop, Control-C and the ways out
#include <gtest/gtest.h>

#include <cstdint>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program_flow.h"
#include "os/memory_os.h"
#include "support/case_name.h"
#include "support/faulty_os.h"
#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik {
namespace {

using namespace std::string_literals;
using testing::NoteSource;

// Runs the whole assembler on an in-memory host and checks what it shows, which files it leaves
// and which status it returns. A helper stores the source, supplies the name by keys or by a batch
// line, applies the test's own setup, and only then starts the run; the host is kept so that
// console, files and counters can be read afterwards. The expected console text is put together
// from the message constants in the order the passes show them. Control-C is placed by counting
// keyboard polls. Failing and changing files come from drive settings or from a wrapper around the
// host that injects faults.
const std::string kPrompt = "ENTER [H51] FILENAME >> ";
const std::string kAssembling = "\r\nASSEMBLING PROGRAM PROG.H51\r\n";
const std::string kPass1 = "\r\nPASS # 1 - PRODUCING SYMBOL TABLE\r\n";
const std::string kPass2 = "PASS # 2 - PRODUCING [HEX] FILE\r\n";
const std::string kPass3 = "PASS # 3 - PRODUCING [PRN] FILE\r\n\n";
const std::string kNoEnd = "\r\nNo END operator found - Assembly aborted\r\n";
const std::string kTerminated(testing::kTerminatedByUser);
const std::string kDateTime = "03-05-1987\r\n09:04:07\r\n";  // MemoryOs's fixed clock
// Built from kDateTime when the program starts. Strings of one source file are initialised from
// top to bottom, so kDateTime has to stay above this line.
const std::string kCleanSummary = "NO ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n" + kDateTime;

const std::string kThreeLines = "\tNOP\r\n\tNOP\r\n\tEND\r\n";

std::string Repeat(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// One whole run on its own host, kept for inspection.
struct Flow {
  // The host sits behind a pointer so that returning a Flow hands over the pointer alone and the
  // host keeps its address.
  std::unique_ptr<MemoryOs> os = std::make_unique<MemoryOs>();
  int status = -1;

  const std::string& Console() const { return os->Console(); }
  // The console from just behind the prompt (the typed echo first).
  std::string AfterPrompt() const {
    // Falls back to the whole console when there is no prompt, so a failed comparison shows
    // everything that was printed, and a batch run can be read the same way.
    const std::size_t at = Console().find(kPrompt);
    return at == std::string::npos ? Console() : Console().substr(at + kPrompt.size());
  }
  bool Exists(std::uint8_t drive, std::string_view name) const {
    return os->FileContents(drive, name).has_value();
  }
};

// Typed is what follows PROG, with its dot, or empty for the default drives. The setup runs after
// source and keys are in place and before the assembler starts, so it can add files, restrict a
// drive or schedule key presses for the run.
Flow RunFlow(std::string_view source, std::string_view typed,
             const std::function<void(MemoryOs&)>& setup = {}) {
  NoteSource(source);
  Flow flow;
  flow.os->AddFile(0, "PROG.H51", source);
  flow.os->TypeKeys(std::string("PROG") + std::string(typed) + "\r");
  if (setup) setup(*flow.os);
  flow.status = RunAssembler(*flow.os);
  return flow;
}

// The name on disk and the line are given separately because they may differ in case. There is no
// echo and no prompt, so the console starts with the program's own messages.
Flow RunBatch(std::string_view fileName, std::string_view source, std::string line) {
  NoteSource(source);
  Flow flow;
  flow.os->AddFile(0, fileName, source);
  RunSettings settings;
  settings.typedLine = std::move(line);
  flow.status = RunAssembler(*flow.os, settings);
  return flow;
}

// --- Progress messages and their order ---

TEST(ProgramFlow, ShowsPassMessagesInOrder) {
  const Flow flow = RunFlow(kThreeLines, "");
  EXPECT_EQ(flow.status, kExitClean);
  // The whole text is compared, so an extra line or a pass out of order fails here, not just a
  // missing message.
  EXPECT_EQ(flow.AfterPrompt(), "PROG\r\r\n" + kAssembling + kPass1 + kPass2 + kPass3 + kCleanSummary);
  EXPECT_TRUE(flow.Exists(0, "PROG.HEX"));
  EXPECT_TRUE(flow.Exists(0, "PROG.PRN"));
  EXPECT_EQ(flow.os->OpenFiles(), 0u);
}

TEST(ProgramFlow, HexOptionZSkipsPassTwoAndLeavesAnyHexFileAlone) {
  // The old HEX file is there to show the difference between making none and deleting one: with Z
  // the run has no claim on the file and must leave its contents as they are.
  const Flow flow = RunFlow(kThreeLines, ".PZP", [](MemoryOs& os) { os.AddFile(0, "PROG.HEX", "old"); });
  EXPECT_EQ(flow.status, kExitClean);
  EXPECT_EQ(flow.AfterPrompt(), "PROG.PZP\r\r\n" + kAssembling + kPass1 + kPass3 + kCleanSummary);
  EXPECT_EQ(flow.os->FileContents(0, "PROG.HEX"), "old");
  EXPECT_TRUE(flow.Exists(0, "PROG.PRN"));
}

TEST(ProgramFlow, ListingZShowsOnlyFaultyLinesAndTheSummary) {
  // One faulty line stands between two good ones, so the test sees that the good ones are left out
  // while the faulty one is shown even with the listing switched off.
  const Flow flow = RunFlow("\tNOP\r\n\tMOV A,DPTR\r\n\tNOP\r\n\tEND\r\n", ".PPZ");
  EXPECT_EQ(flow.status, kExitFaulty);
  // The faulty line carries the letter S and address 0001, because the NOP before it takes the
  // byte at 0000. Its tab is shown as eight blanks, and the error line follows below it.
  EXPECT_EQ(flow.AfterPrompt(),
            "PROG.PPZ\r\r\n" + kAssembling + kPass1 + kPass2 + kPass3 +
                "S 0001          " "        MOV A,DPTR\r\n"
                "* E r r o r   --------   :Syntax error\r\n"
                "\r\n"
                "1 ERROR(S) FOUND\r\nEND OF ASSEMBLY\r\n\n" + kDateTime);
  EXPECT_TRUE(flow.Exists(0, "PROG.HEX"));
  EXPECT_EQ(flow.os->FileNames(0), (std::vector<std::string>{"PROG.H51", "PROG.HEX"}));
}

TEST(ProgramFlow, EndAsFirstStatementRunsAllPasses) {
  // The NOP behind END must leave no trace. A NOP that was assembled would give a data record in
  // the HEX file and a line in the listing, and both are checked below.
  const Flow flow = RunFlow("\tEND\r\n\tNOP\r\n", "");
  EXPECT_EQ(flow.status, kExitClean);
  EXPECT_EQ(flow.AfterPrompt(), "PROG\r\r\n" + kAssembling + kPass1 + kPass2 + kPass3 + kCleanSummary);
  const auto hex = flow.os->FileContents(0, "PROG.HEX");
  ASSERT_TRUE(hex.has_value());
  const auto image = testing::ParseIntelHex(*hex);
  ASSERT_TRUE(image.has_value()) << *hex;
  EXPECT_EQ(image->dataRecords, 0);
  // END has no operand here, so the start address is 0.
  EXPECT_EQ(image->startAddress, 0);
  const auto prn = flow.os->FileContents(0, "PROG.PRN");
  ASSERT_TRUE(prn.has_value());
  EXPECT_NE(prn->find("        END\r\n"), std::string::npos);
  EXPECT_NE(prn->find("TOTAL SYMBOLS DEFINED = 0\r\n"), std::string::npos);
  EXPECT_EQ(prn->find("NOP"), std::string::npos);
}

// Whatever follows the END line is never read as a line.
const char* const kAfterEnd[] = {
    "\x01\x02\x03\x80\x9F garbage\r\n",
    "\tMOV A,\r\n\tDB (\r\nNOP\r\n",
    "1ST: 2ND: ???\r\n",
    "\tIF 1\r\n\tNOP\r\n",
    "a line that never ends",
    "\r\r\r\n\n\n",
    "\tEND\r\n\tEND 5\r\n",
    "\x1A\x1A\x1A",
};

// The parameter is the text put behind a correct two-line program. Several of the texts would be
// faulty or would open an unfinished IF if they were assembled.
class AfterEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(AfterEnd, LinesAfterEndAreNeverRead) {
  const std::string source = "\tNOP\r\n\tEND\r\n"s + GetParam();
  const Flow flow = RunFlow(source, "");
  EXPECT_EQ(flow.status, kExitClean);
  // The clean summary is the main check: a single faulty line read behind END would turn it into
  // an error count.
  EXPECT_TRUE(std::string_view(flow.Console()).ends_with(kCleanSummary)) << flow.Console();
  const auto prn = flow.os->FileContents(0, "PROG.PRN");
  ASSERT_TRUE(prn.has_value());
  EXPECT_EQ(prn->find("NOP"), prn->rfind("NOP")) << *prn;  // only the first line's NOP
  EXPECT_EQ(prn->find("Error"), std::string::npos) << *prn;
}

INSTANTIATE_TEST_SUITE_P(ProgramFlow, AfterEnd, ::testing::ValuesIn(kAfterEnd),
                         testing::NameByText{});

TEST(ProgramFlow, EndOnTheLastLineOverridesTheLastLineMark) {
  // The sources cover END without a line end, with CR LF, with LF alone, and with both statements
  // in column 1. The last one is 12 bytes of text and 116 bytes of 1AH, which makes 128.
  for (const std::string& source : {"\tNOP\r\n\tEND"s, "\tNOP\r\n\tEND\r\n"s, "\tNOP\n\tEND\n"s, "NOP\nEND\n"s,
                                   "\tNOP\r\n\tEND\r\n" + std::string(116, '\x1A')}) {
    const Flow flow = RunFlow(source, "");
    EXPECT_EQ(flow.status, kExitClean) << flow.Console();
    EXPECT_TRUE(std::string_view(flow.Console()).ends_with(kCleanSummary)) << flow.Console();
  }
}

struct NoEndCase {
  const char* name;
  std::string source;
};

// In each row the letters END are missing or do not count as the statement. In the 1AH row the
// text ends at that byte, so the END behind it is not seen.
const NoEndCase kNoEndCases[] = {
    {"two NOPs",             "\tNOP\r\n\tNOP\r\n"},
    {"empty source",         ""},
    {"END in a comment",     "\tNOP ; END\r\n"},
    {"END: in column 1",     "END:\r\n"},  // a label named END (W), not the directive
    {"END misspelt",         "\tENDS\r\n"},
    {"END behind 1AH",       "\tNOP\r\n\x1A\tEND\r\n"},
    {"no final line end",    "\tNOP"},
};

class NoEnd : public ::testing::TestWithParam<NoEndCase> {};

TEST_P(NoEnd, AbortsInPassOneWithoutFiles) {
  // The missing END is known at the end of pass 1, before an output file is begun. That is why the
  // console stops after the pass 1 message and the source is the sole file on the drive.
  const Flow flow = RunFlow(GetParam().source, "");
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_EQ(flow.AfterPrompt(), "PROG\r\r\n" + kAssembling + kPass1 + kNoEnd);
  EXPECT_EQ(flow.os->FileNames(0), std::vector<std::string>{"PROG.H51"});
  EXPECT_EQ(flow.os->OpenFiles(), 0u);
  EXPECT_EQ(flow.os->KeyPolls(), 0u);  // pass 1 never looks at the keyboard
}

INSTANTIATE_TEST_SUITE_P(ProgramFlow, NoEnd, ::testing::ValuesIn(kNoEndCases),
                         testing::NameBy<&NoEndCase::name>{});

TEST(ProgramFlow, SymbolsCarryOverAndEveryPassStartsAtZero) {
  // SJMP FWD at 0 is a forward reference, so its offset needs the symbol from pass 1. The next
  // address is 2 and FWD is 3, which gives 80 01. SJMP $ at 3 goes back from 5 to 3, an offset of
  // -2, which gives 80 FE.
  const Flow flow = RunFlow("\tSJMP FWD\r\n\tNOP\r\nFWD:\tSJMP $\r\n\tEND FWD\r\n", "");
  EXPECT_EQ(flow.status, kExitClean) << flow.Console();
  const auto image = testing::ParseIntelHex(flow.os->FileContents(0, "PROG.HEX").value_or(""));
  ASSERT_TRUE(image.has_value());
  const std::map<std::uint32_t, std::uint8_t> expected{{0, 0x80}, {1, 0x01}, {2, 0x00}, {3, 0x80}, {4, 0xFE}};
  // The addresses run from 0 to 4. If the location counter were not reset between passes, pass 2
  // would go on from 5, where pass 1 ended.
  EXPECT_EQ(image->memory, expected);
  // END FWD names the start address, and FWD is 3.
  EXPECT_EQ(image->startAddress, 3);
}

// --- Exit statuses ---

struct StatusCase {
  const char* name;
  std::string source;
  const char* typed;
  int status;
};

// The status depends on faults in the source, not on which files were asked for: .PZZ makes none
// and still ends clean or faulty. Being too long is a fault for a line padded with blanks but not
// for one whose excess lies in a comment. With .APP the source is looked for on drive A, where it
// is not.
const StatusCase kStatusCases[] = {
    {"clean",                  kThreeLines,                               "",     kExitClean},
    {"clean listing off",      kThreeLines,                               ".PZZ", kExitClean},
    {"syntax error",           "\tMOV A,DPTR\r\n\tEND\r\n",               "",     kExitFaulty},
    {"syntax error, Z Z",      "\tMOV A,DPTR\r\n\tEND\r\n",               ".PZZ", kExitFaulty},
    {"illegal character",      "\tNOP\x01\r\n\tEND\r\n",                  "",     kExitFaulty},
    {"overlong line",          "\tNOP" + std::string(140, ' ') + "\r\n\tEND\r\n", ".PPX", kExitFaulty},
    {"overlong comment",       "\tNOP ;" + std::string(140, '-') + "\r\n\tEND\r\n", ".PPX", kExitClean},
    {"no END",                 "\tNOP\r\n",                               "",     kExitAborted},
    {"no source on drive A",   kThreeLines,                               ".APP", kExitAborted},
};

class ExitStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatus, TellsHowTheRunEnded) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(testing::Assemble(c.source, c.typed).status, c.status);
}

INSTANTIATE_TEST_SUITE_P(ProgramFlow, ExitStatus, ::testing::ValuesIn(kStatusCases),
                         testing::NameBy<&StatusCase::name>{});

// --- Control-C and other keys ---

TEST(ControlC, InPassTwoDeletesTheHexFile) {
  // The number says which poll finds the key. Pass 1 does not poll and pass 2 polls once per line,
  // so 1 is the first line of pass 2. By then the HEX file has been begun, and ending there must
  // remove it.
  const Flow flow = RunFlow(kThreeLines, "", [](MemoryOs& os) { os.PressKeyAfterPolls(1, kControlC); });
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_EQ(flow.AfterPrompt(), "PROG\r\r\n" + kAssembling + kPass1 + kPass2 + kTerminated);
  EXPECT_EQ(flow.os->FileNames(0), std::vector<std::string>{"PROG.H51"});
  EXPECT_EQ(flow.os->KeyPolls(), 1u);
  EXPECT_EQ(flow.os->OpenFiles(), 0u);
}

TEST(ControlC, OnTheSecondLineOfPassTwo) {
  // One line of pass 2 has already gone through without a key, so the HEX file is part way and
  // still has to go.
  const Flow flow = RunFlow(kThreeLines, "", [](MemoryOs& os) { os.PressKeyAfterPolls(2, kControlC); });
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_EQ(flow.os->KeyPolls(), 2u);
  EXPECT_FALSE(flow.Exists(0, "PROG.HEX"));
}

TEST(ControlC, PressedInPassOneWaitsForPassTwo) {
  // waiting from the start; pass 1 never polls, the first poll of pass 2 finds it
  const Flow flow = RunFlow(kThreeLines, "", [](MemoryOs& os) { os.PressKeyAfterPolls(0, kControlC); });
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_EQ(flow.AfterPrompt(), "PROG\r\r\n" + kAssembling + kPass1 + kPass2 + kTerminated);
  // A key waiting from the start is found by poll 1, the same poll as a key scheduled for 1.
  // Nothing earlier in the run looked for it.
  EXPECT_EQ(flow.os->KeyPolls(), 1u);
  EXPECT_FALSE(flow.Exists(0, "PROG.HEX"));
}

TEST(ControlC, PressedInPassOneWithoutHexWaitsForPassThree) {
  // With Z for the HEX file there is no pass 2, so poll 1 falls on the first line of pass 3.
  const Flow flow = RunFlow(kThreeLines, ".PZZ", [](MemoryOs& os) { os.PressKeyAfterPolls(0, kControlC); });
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_EQ(flow.AfterPrompt(), "PROG.PZZ\r\r\n" + kAssembling + kPass1 + kPass3 + kTerminated);
  EXPECT_EQ(flow.os->KeyPolls(), 1u);
  EXPECT_EQ(flow.os->FileNames(0), std::vector<std::string>{"PROG.H51"});
}

TEST(ControlC, InPassThreeWithoutListingKeepsTheFinishedHexFile) {
  // three line polls in pass 2, then the first line of pass 3
  const Flow clean = RunFlow(kThreeLines, ".PPZ");
  const Flow flow = RunFlow(kThreeLines, ".PPZ", [](MemoryOs& os) { os.PressKeyAfterPolls(4, kControlC); });
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_EQ(flow.AfterPrompt(), "PROG.PPZ\r\r\n" + kAssembling + kPass1 + kPass2 + kPass3 + kTerminated);
  // Pass 2 was complete when the key came, so its file has to match that of an undisturbed run
  // byte for byte. The check after this one is needed because two missing files would also compare
  // equal.
  EXPECT_EQ(flow.os->FileContents(0, "PROG.HEX"), clean.os->FileContents(0, "PROG.HEX"));
  EXPECT_TRUE(flow.Exists(0, "PROG.HEX"));
}

TEST(ControlC, AtTheLastLinePollOfPassThreeDeletesTheListing) {
  // The run's last poll is the one after the END line of pass 3, when the
  // listing file has been written; Control-C there still deletes it.
  const Flow clean = RunFlow(kThreeLines, "");
  // The position is taken from a clean run instead of being written as a number, as the polls made
  // while listing depend on the text listed. The same source gives the same count in the second
  // run.
  const std::uint64_t lastPoll = clean.os->KeyPolls();
  // Three lines in each of two passes make 6 line polls. A count above that shows that writing the
  // listing polls as well, without which this test would not reach the spot it means.
  ASSERT_GT(lastPoll, 6u);
  const Flow flow = RunFlow(kThreeLines, "", [&](MemoryOs& os) { os.PressKeyAfterPolls(lastPoll, kControlC); });
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_TRUE(std::string_view(flow.Console()).ends_with(kPass3 + kTerminated)) << flow.Console();
  // Here Control-C comes at a line poll, and the listing is deleted although it is fully written.
  // Found while a line is being written, it leaves the file in place, as the next test shows.
  EXPECT_FALSE(flow.Exists(0, "PROG.PRN"));
  EXPECT_EQ(flow.os->FileContents(0, "PROG.HEX"), clean.os->FileContents(0, "PROG.HEX"));
  EXPECT_EQ(flow.os->OpenFiles(), 0u);
}

TEST(ControlC, WhileAListingLineIsWrittenKeepsTheListingFile) {
  // poll 4 is the first character poll of the first listing line
  const Flow flow = RunFlow(kThreeLines, "", [](MemoryOs& os) { os.PressKeyAfterPolls(4, kControlC); });
  // Polls 1 to 3 belong to the three lines of pass 2. With the listing switched on, the next poll
  // comes from the listing output and not from the line loop, and the two ways out treat the
  // listing file differently.
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_TRUE(std::string_view(flow.Console()).ends_with(kPass3 + kTerminated)) << flow.Console();
  EXPECT_TRUE(flow.Exists(0, "PROG.PRN"));
  EXPECT_TRUE(flow.Exists(0, "PROG.HEX"));
  EXPECT_EQ(flow.os->KeyPolls(), 4u);
  EXPECT_EQ(flow.os->OpenFiles(), 0u);
}

TEST(ControlC, OtherKeysAreConsumedWithoutEffect) {
  const Flow clean = RunFlow(kThreeLines, "");
  const Flow flow = RunFlow(kThreeLines, "", [](MemoryOs& os) {
    // One key for each of the three line polls of pass 2. Each is taken and dropped, so console
    // and files have to equal those of the run without keys.
    os.PressKeyAfterPolls(1, 'x');
    os.PressKeyAfterPolls(2, ' ');
    os.PressKeyAfterPolls(3, kControlS);  // only the listing pauses on it
  });
  EXPECT_EQ(flow.status, kExitClean);
  EXPECT_EQ(flow.Console(), clean.Console());
  EXPECT_EQ(flow.os->FileContents(0, "PROG.HEX"), clean.os->FileContents(0, "PROG.HEX"));
  EXPECT_EQ(flow.os->FileContents(0, "PROG.PRN"), clean.os->FileContents(0, "PROG.PRN"));
}

TEST(ControlC, AKeyBeforeControlCIsThrownAway) {
  const Flow flow = RunFlow(kThreeLines, "", [](MemoryOs& os) {
    // Poll 1 takes the x, which clears the way for Control-C at poll 2. If the x stayed waiting,
    // Control-C would not be seen there and the run would go further.
    os.PressKeyAfterPolls(1, 'x');
    os.PressKeyAfterPolls(2, kControlC);
  });
  EXPECT_EQ(flow.status, kExitAborted);
  EXPECT_EQ(flow.os->KeyPolls(), 2u);
  EXPECT_FALSE(flow.Exists(0, "PROG.HEX"));
}

TEST(ControlC, TypedAtThePromptEndsTheProgram) {
  MemoryOs os;
  os.AddFile(0, "PROG.H51", kThreeLines);
  // RunFlow cannot be used because it types a complete name and Enter. Here the keys stop at
  // Control-C, before a name is accepted, so the ASSEMBLING line must not appear.
  os.TypeKeys("PR\x03");
  EXPECT_EQ(RunAssembler(os), kExitAborted);
  EXPECT_TRUE(std::string_view(os.Console()).ends_with(kTerminated)) << os.Console();
  EXPECT_EQ(os.Console().find("ASSEMBLING"), std::string::npos);
  EXPECT_EQ(os.FileNames(0), std::vector<std::string>{"PROG.H51"});
}

// --- Output files that cannot be written ---

struct WriteFailureCase {
  const char* name;
  const char* typed;
  // Brings about the failure. The test calls it after the old output files have been stored, so it
  // may take them away from the free space or lock a drive without disturbing them.
  std::function<void(MemoryOs&)> setup;
  const char* file;        // named in the message
  std::uint8_t drive;      // where it would have been
};

// Twelve bytes long. Together with the two old files of three bytes each, 18 bytes are in use on
// drive 0 before the run, which is the value of kStored.
const std::string kSmallSource = "\tNOP\r\n\tEND\r\n";

// The old PROG.HEX and PROG.PRN on drive 0 take room too.
const std::size_t kStored = kSmallSource.size() + 2 * 3;

// In .PBP the B sends the HEX file to drive 2, in .PPC the C sends the listing to drive 3. A
// capacity of kStored leaves no room at all, so the HEX file fails. One record more lets the HEX
// file through and makes the listing fail.
const WriteFailureCase kWriteFailures[] = {
    {"HEX drive missing",    ".PBP", [](MemoryOs& os) { os.SetDriveMissing(2); },  "PROG.HEX", 2},
    {"HEX drive read only",  ".PBP", [](MemoryOs& os) { os.SetDriveReadOnly(2); }, "PROG.HEX", 2},
    {"PRN drive missing",    ".PPC", [](MemoryOs& os) { os.SetDriveMissing(3); },  "PROG.PRN", 3},
    {"PRN drive read only",  ".PPC", [](MemoryOs& os) { os.SetDriveReadOnly(3); }, "PROG.PRN", 3},
    {"HEX disk full",        ".PPZ", [](MemoryOs& os) { os.SetDiskCapacity(kStored); }, "PROG.HEX", 0},
    {"PRN disk full",        ".PPP", [](MemoryOs& os) { os.SetDiskCapacity(kStored + kRecordSize); },
                             "PROG.PRN", 0},
};

class WriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

// Whatever output fails, the run makes none: the old files of drive 0
// stay as they were, and nothing is left beside them.
TEST_P(WriteFailure, AbortsWithCannotWriteAndLeavesTheOldOutputs) {
  const WriteFailureCase& c = GetParam();
  const Flow flow = RunFlow(kSmallSource, c.typed, [&c](MemoryOs& os) {
    os.AddFile(0, "PROG.HEX", "old");
    os.AddFile(0, "PROG.PRN", "old");
    // Has to come last: kStored counts both old files, so the capacity is set once they are on the
    // drive.
    c.setup(os);
  });
  EXPECT_EQ(flow.status, kExitAborted);
  const std::string message = "\r\nCANNOT WRITE "s + c.file + " - Assembly aborted\r\n";
  EXPECT_TRUE(std::string_view(flow.Console()).ends_with(message)) << flow.Console();
  // The message is found first where it ends the console, so it was shown once and nothing
  // followed it.
  EXPECT_EQ(flow.Console().find(message), flow.Console().size() - message.size());
  // Left out for drive 0, where a file of that name does exist: the old one, whose contents are
  // checked below.
  if (c.drive != 0) {
    EXPECT_FALSE(flow.Exists(c.drive, c.file));
  }
  // The complete list of names is compared, so a partly written file under some other name would
  // be noticed too.
  EXPECT_EQ(flow.os->FileNames(0), (std::vector<std::string>{"PROG.H51", "PROG.HEX", "PROG.PRN"}));
  // This holds for the rows where the listing fails as well: a HEX file made in the same run must
  // not have replaced the old one.
  EXPECT_EQ(flow.os->FileContents(0, "PROG.HEX"), "old");
  EXPECT_EQ(flow.os->FileContents(0, "PROG.PRN"), "old");
  EXPECT_EQ(flow.os->OpenFiles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ProgramFlow, WriteFailure, ::testing::ValuesIn(kWriteFailures),
                         testing::NameBy<&WriteFailureCase::name>{});

// --- Files that cannot be read, or change between passes ---

bool IsSource(const FileHandle& file) { return std::string_view(file.type.data(), file.type.size()) == "H51"; }

// A read that fails ends the run in any pass, naming the file; no output
// is made.
TEST(ProgramFlow, AFailedReadEndsTheRunLikeAFailedWrite) {
  // 5000 lines of 6 bytes give an include file of 30000 bytes, so a pass needs many reads and a
  // fault can be placed inside a chosen pass.
  const std::string include = Repeat("\tNOP\r\n", 5000);
  const std::string source = "$INCLUDE(PART.INC)\r\n\tEND\r\n";
  MemoryOs clean;
  clean.AddFile(0, "PROG.H51", source);
  clean.AddFile(0, "PART.INC", include);
  testing::FaultyOs counting(clean);
  RunSettings settings;
  settings.typedLine = "PROG";
  ASSERT_EQ(RunAssembler(counting, settings), kExitClean);
  // The first run has no fault and serves to count the reads. The positions below are fractions of
  // that number, so they move along when the files or the size of a read change.
  const std::uint64_t reads = counting.Calls(testing::FaultyOs::Fault::kFailRead);
  for (const std::uint64_t read : {std::uint64_t{1}, reads / 3, reads / 2, reads - 1}) {  // passes 1, 2, 3
    SCOPED_TRACE(read);
    MemoryOs memory;
    memory.AddFile(0, "PROG.H51", source);
    memory.AddFile(0, "PART.INC", include);
    testing::FaultyOs os(memory);
    os.Inject(testing::FaultyOs::Fault::kFailRead, read);
    EXPECT_EQ(RunAssembler(os, settings), kExitAborted);
    // Shows that the planned read was reached. Without this, a run that ended for some other
    // reason could pass for the one under test.
    EXPECT_TRUE(os.Injected());
    const std::string& console = memory.Console();
    EXPECT_TRUE(console.ends_with(" - Assembly aborted\r\n")) << console;
    // The failing read may hit the source or the include file, so the texts around the name are
    // checked and the name itself is not.
    EXPECT_NE(console.find("\r\nCANNOT READ "), std::string::npos) << console;
    EXPECT_TRUE(memory.Diagnostics().ends_with(": Input/output error\n")) << memory.Diagnostics();
    EXPECT_EQ(memory.Diagnostics().find("trevanik: error: cannot read "), 0u) << memory.Diagnostics();
    EXPECT_EQ(memory.FileNames(0), (std::vector<std::string>{"PART.INC", "PROG.H51"}));
    EXPECT_EQ(memory.OpenFiles(), 0u);
  }
}

TEST(ProgramFlow, ASourceThatGoesAwayBetweenPassesCannotBeRead) {
  // The source is closed once in each pass: 1 removes it before pass 2, 2 before pass 3.
  for (const int closes : {1, 2}) {
    SCOPED_TRACE(closes);
    MemoryOs memory;
    memory.AddFile(0, "PROG.H51", kThreeLines);
    testing::FaultyOs os(memory);
    int closesLeft = closes;
    os.AfterClose([&closesLeft](MemoryOs& host, const FileHandle& closed) {
      // Closes of other files return before the counter is touched. After the deletion the counter
      // goes below zero and does not come back to 0, so the file is removed once.
      if (!IsSource(closed) || --closesLeft != 0) return;
      // FileDelete wants a handle it may change, and the one passed in is const, so it gets a
      // copy.
      FileHandle gone = closed;
      host.FileDelete(gone);
    });
    RunSettings settings;
    settings.typedLine = "PROG";
    EXPECT_EQ(RunAssembler(os, settings), kExitAborted);
    EXPECT_TRUE(memory.Console().ends_with("\r\nCANNOT READ PROG.H51 - Assembly aborted\r\n")) << memory.Console();
    EXPECT_EQ(memory.Diagnostics(), "trevanik: error: cannot read PROG.H51: No such file or directory\n");
    // The source has been removed, so an empty drive means that no output is left either, even
    // when pass 2 had already run.
    EXPECT_TRUE(memory.FileNames(0).empty());
    EXPECT_EQ(memory.OpenFiles(), 0u);
  }
}

// Every run of pass 2 and pass 3 must read each file as pass 1 did; one
// that changed ends the run: no HEX file (an old one goes too, as it is
// not the program's), the old listing kept, status 2.
struct ChangeCase {
  const char* name;
  std::string before;         // PROG.H51 in pass 1 (and in pass 2 when `closes` is 2)
  std::string after;
  std::string includeBefore;  // PART.INC, when the source includes it
  std::string includeAfter;   // empty: removed
  const char* typed;
  // 1 means between pass 1 and pass 2, 2 means between pass 2 and pass 3.
  int closes;                 // the files change after this many closes of the source
  const char* changed;        // the file named; nullptr: no change the run can see
};

// 40 lines of 47 bytes put the changed statement 1880 bytes into the file, so a comparison of its
// beginning alone would miss it.
const std::string kCommentLines = Repeat("; a comment line that fills the first records\r\n", 40);

// The operand rows keep file length, line count and code size, so neither sizes nor addresses give
// the change away. New line ends count as a change even though the statements are the same. The
// last row stores the same bytes again, which must go unnoticed.
const ChangeCase kChangeCases[] = {
    {"AnOperand", "X EQU 1\r\n\tMOV A,#X\r\n\tEND\r\n", "X EQU 1\r\n\tMOV A,#2\r\n\tEND\r\n", "", "", "", 2,
     "PROG.H51"},
    {"AnOperandBeforePass2", "X EQU 1\r\n\tMOV A,#X\r\n\tEND\r\n", "X EQU 1\r\n\tMOV A,#2\r\n\tEND\r\n", "", "", "",
     1, "PROG.H51"},
    {"ALineAdded", "\tNOP\r\n\tEND\r\n", "\tNOP\r\n\tNOP\r\n\tEND\r\n", "", "", "", 2, "PROG.H51"},
    {"ALineRemoved", "\tNOP\r\n\tNOP\r\n\tEND\r\n", "\tNOP\r\n\tEND\r\n", "", "", "", 2, "PROG.H51"},
    {"ALineMadeFaultyListingOff", "\tNOP\r\n\tEND\r\n", "\tNOQ\r\n\tEND\r\n", "", "", ".00Z", 2, "PROG.H51"},
    {"ALaterLineChangedListingOff", "\tNOQ\r\n\tNOP\r\n\tEND\r\n", "\tNOQ\r\n\tNOR\r\n\tEND\r\n", "", "", ".00Z", 2,
     "PROG.H51"},
    {"FarIntoTheFile", kCommentLines + "\tMOV A,#1\r\n\tEND\r\n", kCommentLines + "\tMOV A,#3\r\n\tEND\r\n", "", "",
     "", 2, "PROG.H51"},
    {"OnlyTheLineEnds", "\tNOP\r\n\tEND\r\n", "\tNOP\n\tEND\n", "", "", "", 2, "PROG.H51"},
    {"TheIncludedFile", "$INCLUDE(PART.INC)\r\n\tEND\r\n", "$INCLUDE(PART.INC)\r\n\tEND\r\n", "\tMOV A,#1\r\n",
     "\tMOV A,#2\r\n", "", 2, "PART.INC"},
    {"TheIncludedFileBeforePass2", "$INCLUDE(PART.INC)\r\n\tEND\r\n", "$INCLUDE(PART.INC)\r\n\tEND\r\n",
     "\tMOV A,#1\r\n", "\tMOV A,#2\r\n", ".0Z0", 1, "PART.INC"},
    {"TheIncludedFileGone", "$INCLUDE(PART.INC)\r\n\tEND\r\n", "$INCLUDE(PART.INC)\r\n\tEND\r\n", "\tNOP\r\n", "",
     ".00Z", 2, "PART.INC"},
    {"WrittenAgainAlike", "\tNOP\r\n\tEND\r\n", "\tNOP\r\n\tEND\r\n", "", "", "", 2, nullptr},
};

class ChangingSource : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangingSource, EndsTheRunAndDeletesTheHexFile) {
  const ChangeCase& c = GetParam();
  // Used for the first version and for the change. An empty include text stores nothing, so this
  // alone cannot take away an include file that is already there.
  const auto place = [](MemoryOs& host, const std::string& source, const std::string& include) {
    host.AddFile(0, "PROG.H51", source);
    if (!include.empty()) host.AddFile(0, "PART.INC", include);
  };
  MemoryOs memory;
  place(memory, c.before, c.includeBefore);
  memory.AddFile(0, "PROG.HEX", "old");
  memory.AddFile(0, "PROG.PRN", "old");
  memory.TypeKeys(std::string("PROG") + c.typed + "\r");
  testing::FaultyOs os(memory);
  int sourceCloses = 0;
  os.AfterClose([&](MemoryOs& host, const FileHandle& closed) {
    // Counts the closes of the source and acts on one of them, so the files are exchanged between
    // two passes and not while one is reading.
    if (!IsSource(closed) || ++sourceCloses != c.closes) return;
    place(host, c.after, c.includeAfter);
    FileHandle part;
    // Names in a handle are padded with blanks to 8 characters, so PART needs four of them to
    // match PART.INC.
    part.name = {'P', 'A', 'R', 'T', ' ', ' ', ' ', ' '};
    part.type = {'I', 'N', 'C'};
    // Covers the row in which the include file vanishes: it had a text before and has none after.
    if (!c.includeBefore.empty() && c.includeAfter.empty()) host.FileDelete(part);
  });
  const int status = RunAssembler(os);
  if (c.changed == nullptr) {
    // When nothing visible changed, the run has to give exactly what a run on a fresh host gives.
    // The old outputs stored above must have been replaced on the way.
    const Flow fresh = RunFlow(c.after, c.typed);
    EXPECT_EQ(status, fresh.status);
    EXPECT_EQ(memory.Console(), fresh.Console());
    EXPECT_EQ(memory.FileContents(0, "PROG.HEX"), fresh.os->FileContents(0, "PROG.HEX"));
    EXPECT_EQ(memory.FileContents(0, "PROG.PRN"), fresh.os->FileContents(0, "PROG.PRN"));
    return;
  }
  EXPECT_EQ(status, kExitAborted);
  // A second letter Z is what switches the HEX file off. With .0Z0 the first three characters
  // match, the message drops its ending about the deleted file, and the old HEX file stays. With
  // .00Z or no letters a HEX file is made.
  const bool withHex = std::string_view(c.typed).substr(0, 3) != ".0Z";
  const std::string message =
      "\r\nFILE CHANGED DURING ASSEMBLY: "s + c.changed + (withHex ? " - HEX file deleted\r\n" : "\r\n");
  EXPECT_TRUE(memory.Console().ends_with(message)) << memory.Console();
  EXPECT_EQ(memory.FileContents(0, "PROG.HEX"), withHex ? std::nullopt : std::optional<std::string>("old"));
  EXPECT_EQ(memory.FileContents(0, "PROG.PRN"), "old");
  // No file whose name begins with a dot may stay behind on the drive.
  for (const std::string& name : memory.FileNames(0)) EXPECT_NE(name.front(), '.') << name;
  EXPECT_EQ(memory.OpenFiles(), 0u);
}

// The row names consist of letters and digits, which gtest accepts as test names without
// conversion.
INSTANTIATE_TEST_SUITE_P(ProgramFlow, ChangingSource, ::testing::ValuesIn(kChangeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// --- Batch use ---

TEST(Batch, ShowsNoBannerAndNoPrompt) {
  const testing::AssemblyRun run = testing::AssembleBatch(kThreeLines, "PROG");
  EXPECT_EQ(run.status, kExitClean);
  // The text starts directly with the ASSEMBLING line: no banner, no prompt and no echo of the
  // name, unlike in the runs with typed keys.
  EXPECT_EQ(run.console, kAssembling + kPass1 + kPass2 + kPass3 + kCleanSummary);
  EXPECT_EQ(run.diagnostics, "");
  EXPECT_TRUE(run.hex.has_value());
  EXPECT_TRUE(run.prn.has_value());
}

const std::string kFaultySource =
    "; three faulty lines\r\n"
    "\r\n"
    "\tMOV A,DPTR\r\n"
    "\tNOP\x01\r\n"
    "\tNOP\r\n"
    "\tNOP" + std::string(140, ' ') + "\r\n"
    "\tEND\r\n";
// A tab counts as one column. In the third line it is column 1, MOV takes 2 to 4, the blank is 5
// and the operand starts at 6. In the fourth line NOP ends at 4 and the character 01H is at 5.
const std::string kFaultyDiagnostics =
    "PROG.H51:3:6: error: S Syntax error\n"           // the operand field
    "PROG.H51:4:5: error: I Illegal character in text\n"  // the character itself
    "PROG.H51:6:124: error: L Line too long\n";         // where the line was cut

TEST(Batch, ReportsEachFaultyLineOfPassThreeOnce) {
  // The choice of outputs must not matter: with the HEX file off, or the listing in a file, on the
  // console, on the printer or off, the same three reports are expected, once each.
  for (const char* options : {"", ".PPZ", ".PPX", ".PZP", ".PPY"}) {
    const testing::AssemblyRun run = testing::AssembleBatch(kFaultySource, "PROG"s + options);
    EXPECT_EQ(run.status, kExitFaulty) << options;
    EXPECT_EQ(run.diagnostics, kFaultyDiagnostics) << options;
  }
}

TEST(Batch, CountsLinesOfAnLfOnlySource) {
  const testing::AssemblyRun run = testing::AssembleBatch("\n\n\tNOP\n\tMOV A,DPTR\n\tEND\n", "PROG.PPZ");
  EXPECT_EQ(run.diagnostics, "PROG.H51:4:6: error: S Syntax error\n");
}

TEST(Batch, NamesTheSourceAsStoredOnDisk) {
  // The line says PROG and the file is stored in small letters. The reports use the stored
  // spelling so that other tools can open the file, while the console shows capitals.
  const Flow flow = RunBatch("prog.h51", "\tMOV A,DPTR\r\n\tEND\r\n", "PROG.PPZ");
  EXPECT_EQ(flow.status, kExitFaulty);
  EXPECT_EQ(flow.os->Diagnostics(), "prog.h51:1:6: error: S Syntax error\n");
  EXPECT_EQ(flow.Console().substr(0, kAssembling.size()), kAssembling);
}

// Every early end of a batch run is reported on standard error too, in the
// form build tools read; the console keeps the program's own message.
TEST(Batch, EveryWayOutIsReportedOnStandardError) {
  // Line is what is passed as the file name, consoleEnd the last text on the console, and
  // diagnostics the complete text on standard error.
  struct Case {
    const char* line;
    std::string source;
    std::function<void(MemoryOs&)> setup;
    std::string consoleEnd;
    const char* diagnostics;
  } const cases[] = {
      // The lines read are assembled all the same, and their errors reported first.
      {"PROG", "\tMOV A,DPTR\r\n", {}, kNoEnd,
       "PROG.H51:1:6: error: S Syntax error\ntrevanik: PROG.H51: error: no END statement\n"},
      {"PROGRAMS1", kThreeLines, {}, "BAD FILENAME FORMAT\r\n",
       "trevanik: error: bad file name PROGRAMS1: name longer than 8 characters\n"},
      {"OTHER", kThreeLines, {}, "NO SOURCE FILE OF THAT NAME\r\n",
       "trevanik: error: no source file OTHER.H51 in ./\n"},
      {"PROG.CPP", kThreeLines, {}, "NO SOURCE FILE OF THAT NAME\r\n",
       "trevanik: error: no source file PROG.H51 in C/\n"},
      {"PROG.Z00", kThreeLines, {}, "NO SOURCE FILE OF THAT NAME\r\n",
       "trevanik: error: no source file PROG.H51: Z names no drive\n"},
      {"PROG.0A0", kThreeLines, [](MemoryOs& os) { os.SetDriveReadOnly(1); },
       "\r\nCANNOT WRITE PROG.HEX - Assembly aborted\r\n", "trevanik: error: cannot write A/PROG.HEX\n"},
      {"PROG", "\tNOP\r\n\tNOP\r\n\tEND\r\n", [](MemoryOs& os) { os.PressKeyAfterPolls(1, kControlC); },
       kTerminated, "trevanik: PROG.H51: error: assembly terminated by user\n"},
      {"PROG", "X:\tDS 1-Y\r\nY:\tNOP\r\n\tEND\r\n", {},
       "\r\nPHASE ERRORS DO NOT SETTLE - HEX file deleted\r\n",
       "PROG.H51:2:1: error: P Phase error between passes: Y\n"
       "trevanik: PROG.H51: error: phase errors do not settle - HEX file deleted\n"},
  };
  // The last row cannot settle because Y depends on itself: DS 1-Y at address 0 puts Y at 1 when Y
  // was 0, and at 0 when Y was 1. In the row with .0A0 the A stands for drive 1, which the setup
  // makes read only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const testing::AssemblyRun run = testing::AssembleBatch(c.source, c.line, c.setup);
    EXPECT_EQ(run.status, kExitAborted);
    // Progress messages may come before it, so the end of the console is compared, while standard
    // error must match in full.
    EXPECT_TRUE(run.console.ends_with(c.consoleEnd)) << run.console;
    EXPECT_EQ(run.diagnostics, c.diagnostics);
  }
  // In interactive use the console alone tells.
  EXPECT_EQ(testing::Assemble("\tMOV A,DPTR\r\n").diagnostics, "");
}

}  // namespace
}  // namespace trevanik
