// dialogue_test.cpp - banner, prompt, the typed name and its option letters
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/dialogue.h"
#include "driver/program_flow.h"
#include "os/memory_os.h"
#include "support/case_name.h"
#include "support/harness.h"

namespace trevanik {
namespace {

// Checks the dialogue that asks for the source name, first alone and then as part of whole runs. A
// test puts a source on a drive of the in-memory host, queues keys or hands over a ready-made
// line, and compares the console text, the name field and the decoded option letters. Host and
// context live in the fixture, so each test starts afresh. The source has to be on its drive
// before the dialogue runs, because the dialogue looks it up and ends the program when it is not
// there. The placement and listing tests run the whole assembler to see where the output lands.
constexpr const char* kAssembling = "\r\nASSEMBLING PROGRAM PROG.H51\r\n";
constexpr const char* kBadName = "BAD FILENAME FORMAT\r\n";
constexpr const char* kNoSource = "NO SOURCE FILE OF THAT NAME\r\n";
constexpr std::string_view kTerminated = testing::kTerminatedByUser;
constexpr const char* kEndOnly = "\tEND\r\n";

// The start-up screen: 26 LF, then each text behind its blanks, with its
// own line end; the prompt leaves the cursor behind it.
std::string ExpectedBanner() {
  // The line end is kept per row because some rows are followed by an empty line and the prompt by
  // no line end at all.
  struct Row {
    int blanks;
    const char* text;
    const char* end;
  };
  const Row rows[] = {
      {1,  "TREVANIK - VER 3.8",                                      "\r\n"},
      {0,  "Assembles source written in 8051 Assembly Language",      "\r\n\n"},
      {0,  "Files must be of the form <Filename.H51>",                "\r\n\n"},
      {0,  "Assembly options are encoded in the filename as follows:", "\r\n\n"},
      {0,  "<Filename.uuu>",                                          "\r\n"},
      {15, "First  u = Drive (A-D) where source file resides",        "\r\n"},
      {16, "Second u = Destination drive (A-D) for .HEX file",        "\r\n"},
      {26, "Z for no .HEX file generation",                           "\r\n"},
      {15, "Third  u = Destination drive (A-P) for .PRN file",        "\r\n"},
      {26, "Z for no .PRN file generation",                           "\r\n"},
      {26, "X to send listing to console",                            "\r\n"},
      {26, "Y to send listing to printer",                            "\r\n"},
      {0,  "<Filename>",                                              "\r\n"},
      {15, ".uuu omitted,default drive will be used",                 "\r\n\n"},
      {15, "Type Control-C to terminate Assembly",                    "\r\n\n"},
      {0,  "ENTER [H51] FILENAME >> ",                                ""},
  };
  // Rows are appended in table order, so moving a row moves it on the expected screen. A row with
  // 0 blanks just adds an empty string in front of its text.
  std::string text(26, '\n');
  for (const Row& row : rows) text += std::string(static_cast<std::size_t>(row.blanks), ' ') + row.text + row.end;
  return text;
}

// The dialogue alone, on a fresh context.
class DialogueTest : public ::testing::Test {
 protected:
  // Types `keys` and runs the dialogue; answers the status it ended the
  // program with, or nothing when it found the source.
  std::optional<int> Dialogue(std::string_view keys) {
    // The keys are queued before the dialogue starts, since it reads them while it runs. Default
    // settings carry no typed line, which is what selects the interactive form with banner and
    // echo.
    os_.TypeKeys(keys);
    return StatusOf(FileDialogue(ctx_, RunSettings{}));
  }

  // The line goes in through the settings and no key is queued, so a name found here can only have
  // come from typedLine.
  std::optional<int> BatchDialogue(std::string line) {
    RunSettings settings;
    settings.typedLine = std::move(line);
    return StatusOf(FileDialogue(ctx_, settings));
  }

  // Every end other than kSourceChosen becomes kExitAborted. A bad name and a missing source
  // therefore give the same status, and the tests tell them apart by the console text.
  static std::optional<int> StatusOf(DialogueEnd end) {
    if (end == DialogueEnd::kSourceChosen) return std::nullopt;
    return kExitAborted;
  }

  // What the console shows after the banner.
  std::string AfterBanner() const {
    // A wrong banner is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The run goes on after that, so the length is checked before cutting: a
    // console shorter than the banner gives an empty string, where substr would throw for a start
    // behind the end.
    const std::string& console = os_.Console();
    const std::string banner = ExpectedBanner();
    EXPECT_EQ(console.substr(0, banner.size()), banner);
    return console.size() >= banner.size() ? console.substr(banner.size()) : std::string();
  }

  // The field has a fixed width and no terminating zero, so the string is built from pointer and
  // size. Its padding stays in the result: PROG comes back with four blanks behind it.
  std::string Name() const {
    return std::string(ctx_.source.name.data(), ctx_.source.name.size());
  }

  // Must stay above ctx_, which is built from it; members are initialised in the order of their
  // declaration.
  MemoryOs os_;
  DriverContext ctx_{os_};
};

// The name is typed in small letters to show that the echo keeps the case. Enter accounts for the
// \r\r\n: the CR is echoed, then a CR LF follows.
TEST_F(DialogueTest, ShowsBannerUsageAndPromptByteForByte) {
  os_.AddFile(0, "PROG.H51", kEndOnly);
  ASSERT_EQ(Dialogue("prog\r"), std::nullopt);
  EXPECT_EQ(os_.Console(), ExpectedBanner() + "prog\r\r\n");
}

// The three numbers are the values expected in the options after decoding: a drive number, or the
// letter itself where X, Y or Z has a meaning of its own in that place.
struct OptionCase {
  const char* typed;  // after the name PROG
  std::uint8_t source;
  std::uint8_t hex;
  std::uint8_t prn;
};

// A drive is the low four bits of the character code. In .H51, H is 48H and gives 8, 5 is 35H and
// gives 5, 1 is 31H and gives 1. P is 50H and gives 0, the current drive, just like a letter left
// out. Small letters give the same drives, as a is 61H.
const OptionCase kOptionCases[] = {
    // typed       source  hex   prn
    {"",           0,      0,    0},
    {".abx",       1,      2,    'X'},
    {".ABX",       1,      2,    'X'},
    {".AZZ",       1,      'Z',  'Z'},
    {".AAP",       1,      1,    0},
    {".PPP",       0,      0,    0},
    {".PPY",       0,      0,    'Y'},
    {".H51",       8,      5,    1},
    {".OOO",       15,     15,   15},
    {".ozo",       15,     'Z',  15},
    {".XYZ",       8,      9,    'Z'},   // X and Y mean console and printer only as third letter
    {".PZX",       0,      'Z',  'X'},
    {".0Z9",       0,      'Z',  9},
    {".ABCDEF",    1,      2,    3},     // letters after the third are ignored
    {".A B",       1,      0,    2},     // a blank is 20H: drive 0
    {".AB",        1,      2,    0},     // a missing letter: the current drive
    {".A",         1,      0,    0},
    {".",          0,      0,    0},
};

// The parameter interface is added by itself because DialogueTest already derives from the gtest
// Test class; TestWithParam would bring in that base a second time.
class OptionLetters : public DialogueTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionLetters, SetAssemblyOptions) {
  const OptionCase& c = GetParam();
  // The source exists on the expected drive alone, so a wrongly decoded first letter already fails
  // as a missing source in the next line.
  os_.AddFile(c.source, "PROG.H51", kEndOnly);
  ASSERT_EQ(Dialogue(std::string("PROG") + c.typed + "\r"), std::nullopt) << AfterBanner();
  EXPECT_EQ(ctx_.options.sourceDrive, c.source);
  EXPECT_EQ(ctx_.options.hexDestination, c.hex);
  EXPECT_EQ(ctx_.options.prnDestination, c.prn);
  EXPECT_EQ(ctx_.source.drive, c.source);
  // The option letters must not leak into the file the dialogue looks for: the name ends at the
  // dot and the type stays H51, whatever was typed behind the dot.
  EXPECT_EQ(Name(), "PROG    ");
  EXPECT_EQ(std::string(ctx_.source.type.data(), 3), "H51");
  EXPECT_EQ(AfterBanner(), std::string("PROG") + c.typed + "\r\r\n");
}

INSTANTIATE_TEST_SUITE_P(Dialogue, OptionLetters, ::testing::ValuesIn(kOptionCases),
                         testing::NameBy<&OptionCase::typed>{});

// A row has either a name or a message. The test branches on name being nullptr, so a row that
// expects the program to end must leave name null and give the message.
struct NameCase {
  const char* keys;      // typed, CR included
  const char* onDisk;    // the source added on drive 0
  const char* name;      // the name field, or nullptr when the program ends
  const char* message;   // shown when the program ends
};

// Length is judged on the line as it stands at Enter: ABCDEFGHI and a backspace leaves 8
// characters and is accepted. The rows with too long a name have ABCDEFGH.H51 on disk, so a
// dialogue that merely cut the name to 8 would find a source and fail the row. PROGRAMS and four
// backspaces leaves PROG.
const NameCase kNameCases[] = {
    {"prog\r",              "PROG.H51",     "PROG    ", nullptr},
    {"PROG\n",              "PROG.H51",     "PROG    ", nullptr},   // LF counts as CR
    {"PROG",                "PROG.H51",     "PROG    ", nullptr},   // the keys run out: CR
    {"ABCDEFGH\r",          "ABCDEFGH.H51", "ABCDEFGH", nullptr},   // 8 characters
    {"ABCDEFGH.PPP\r",      "ABCDEFGH.H51", "ABCDEFGH", nullptr},
    {"ABCDEFGHI\r",         "ABCDEFGH.H51", nullptr,    kBadName},  // 9 characters
    {"ABCDEFGHI.PPP\r",     "ABCDEFGH.H51", nullptr,    kBadName},
    {"ABCDEFGHIJKLMNOP\r",  "ABCDEFGH.H51", nullptr,    kBadName},
    {"\r",                  "PROG.H51",     nullptr,    kNoSource}, // Enter alone
    {"OTHER\r",             "PROG.H51",     nullptr,    kNoSource},
    {"PROG.ZPP\r",          "PROG.H51",     nullptr,    kNoSource}, // Z names no drive
    {"PROG.APP\r",          "PROG.H51",     nullptr,    kNoSource}, // not on drive A
    {"PR OG\r",             "PR OG.H51",    "PR OG   ", nullptr},   // the blank is kept
    {"PROX\bG\r",           "PROG.H51",     "PROG    ", nullptr},
    {"\b\bPROG\r",          "PROG.H51",     "PROG    ", nullptr},   // nothing to remove
    {"PROGRAMS\b\b\b\b\r",  "PROG.H51",     "PROG    ", nullptr},
    {"PROG.ZZ\b\bPP\r",     "PROG.H51",     "PROG    ", nullptr},
    {"ABCDEFGHI\b\r",       "ABCDEFGH.H51", "ABCDEFGH", nullptr},
    {"PROG.\b\r",           "PROG.H51",     "PROG    ", nullptr},
};

class TypedNames : public DialogueTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TypedNames, FillNameOrEnd) {
  const NameCase& c = GetParam();
  os_.AddFile(0, c.onDisk, kEndOnly);
  const std::optional<int> end = Dialogue(c.keys);
  if (c.name != nullptr) {
    ASSERT_EQ(end, std::nullopt) << AfterBanner();
    EXPECT_EQ(Name(), c.name);
    // A handle that is not open carries -1 here, as the one from OutputName does, so 0 or more
    // means that the dialogue left the source open for the caller.
    EXPECT_GE(ctx_.source.host, 0);
  } else {
    EXPECT_EQ(end, kExitAborted);
    const std::string shown = AfterBanner();
    // Stops the test before the subtraction below, which would wrap around for a console text
    // shorter than the message.
    ASSERT_GE(shown.size(), std::string(c.message).size());
    EXPECT_EQ(shown.substr(shown.size() - std::string(c.message).size()), c.message);
    // The first hit has to be the one at the very end, so the message was shown exactly once.
    EXPECT_EQ(shown.find(c.message), shown.size() - std::string(c.message).size());
    EXPECT_EQ(os_.OpenFiles(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogue, TypedNames, ::testing::ValuesIn(kNameCases),
                         testing::NameBy<&NameCase::keys>{});

// The leading backspace has nothing to remove, yet it shows the same three characters as the one
// that erases the X. The echo does not depend on whether the line was empty.
TEST_F(DialogueTest, EchoesTypedCharactersAndErasesOnBackspace) {
  os_.AddFile(0, "PROG.H51", kEndOnly);
  ASSERT_EQ(Dialogue("\bPRX\bOG\r"), std::nullopt);
  // each key is echoed as typed, a backspace then shows blank and backspace
  EXPECT_EQ(AfterBanner(), "\b \bPRX\b \bOG\r\r\n");
}

TEST_F(DialogueTest, KeepsAtMost127TypedCharacters) {
  os_.AddFile(1, "PROG.H51", kEndOnly);
  // 127 characters fill the line; the three Z are ignored, so the 120
  // backspaces remove the 119 Q and the X, leaving PROG.AB.
  const std::string full = "PROG.ABX" + std::string(119, 'Q');
  ASSERT_EQ(full.size(), 127u);
  // Were the three Z kept, the line would hold 130 characters and 120 backspaces would leave
  // PROG.ABXQQ. The third letter would then be X and prnDestination 'X' instead of 0.
  ASSERT_EQ(Dialogue(full + "ZZZ" + std::string(120, '\b') + "\r"), std::nullopt);
  EXPECT_EQ(ctx_.options.sourceDrive, 1);
  EXPECT_EQ(ctx_.options.hexDestination, 2);
  EXPECT_EQ(ctx_.options.prnDestination, 0);
}

// The echo goes on past the point where the line is full: 300 letters are typed and 300 are shown.
// No source is added, and the answer is still the bad name, so the name is checked before the file
// is looked for.
TEST_F(DialogueTest, LongTypedLineWithoutDotIsBadName) {
  EXPECT_EQ(Dialogue(std::string(300, 'A') + "\r"), kExitAborted);
  EXPECT_EQ(AfterBanner(), std::string(300, 'A') + "\r\r\n" + kBadName);
}

TEST_F(DialogueTest, ControlCAtThePromptEndsTheProgram) {
  os_.AddFile(0, "PROG.H51", kEndOnly);
  // Keys behind Control-C must be neither read into the name nor echoed. The whole assembler is
  // run here because the check is on the exit status and message it gives for this end.
  os_.TypeKeys("PR\x03OG\r");
  EXPECT_EQ(RunAssembler(os_), kExitAborted);
  EXPECT_EQ(AfterBanner(), "PR" + std::string(kTerminated));  // Control-C shows no 03H
  EXPECT_EQ(os_.OpenFiles(), 0u);
}

// Small letters are used again: the name field and the listing letter come out as capitals in
// batch use too.
TEST_F(DialogueTest, BatchLineShowsNoBannerAndNoEcho) {
  os_.AddFile(0, "PROG.H51", kEndOnly);
  ASSERT_EQ(BatchDialogue("prog.ppx"), std::nullopt);
  EXPECT_EQ(os_.Console(), "");
  EXPECT_EQ(Name(), "PROG    ");
  EXPECT_EQ(ctx_.options.prnDestination, 'X');
}

TEST_F(DialogueTest, BatchLineEndsAtLineFeed) {
  os_.AddFile(0, "PROG.H51", kEndOnly);
  // If the text behind the LF were kept, the name would be longer than 8 characters and the
  // dialogue would end with the bad name message.
  ASSERT_EQ(BatchDialogue("PROG\nTOOLONGNAME"), std::nullopt) << os_.Console();
  EXPECT_EQ(Name(), "PROG    ");
}

TEST_F(DialogueTest, BatchBadName) {
  EXPECT_EQ(BatchDialogue("NINECHARS"), kExitAborted);
  // The console holds the message and nothing else. The interactive form has the echo and a line
  // end in front of it.
  EXPECT_EQ(os_.Console(), kBadName);
}

TEST_F(DialogueTest, BatchMissingSource) {
  EXPECT_EQ(BatchDialogue("PROG"), kExitAborted);
  EXPECT_EQ(os_.Console(), kNoSource);
}

TEST_F(DialogueTest, KeepsTheNameTheSourceHasOnDisk) {
  // The lookup ignores case. sourceName keeps the spelling found on disk, while the ASSEMBLING
  // line still shows the name in capitals.
  os_.AddFile(0, "prog.h51", kEndOnly);
  ASSERT_EQ(Dialogue("PROG\r"), std::nullopt);
  EXPECT_EQ(ctx_.sourceName, "prog.h51");
  ShowAssembling(ctx_);
  EXPECT_EQ(AfterBanner(), std::string("PROG\r\r\n") + kAssembling);
}

TEST_F(DialogueTest, ShowAssemblingLeavesOutBlanks) {
  // The blank inside the name belongs to the name when the file is looked up, but the message
  // joins the parts to PROG.H51.
  os_.AddFile(0, "PR OG.H51", kEndOnly);
  ASSERT_EQ(Dialogue("PR OG\r"), std::nullopt);
  ShowAssembling(ctx_);
  EXPECT_EQ(AfterBanner(), std::string("PR OG\r\r\n") + kAssembling);
}

TEST_F(DialogueTest, OutputNameKeepsNameAndSetsTypeAndDrive) {
  os_.AddFile(3, "PR OG.H51", kEndOnly);
  // The letters decode to C = 3 for the source, D = 4 for the HEX file and E = 5 for the listing,
  // so each drive differs and a mix-up would show.
  ASSERT_EQ(Dialogue("PR OG.CDE\r"), std::nullopt);
  FileHandle out = OutputName(ctx_.source, "HEX", ctx_.options.hexDestination);
  EXPECT_EQ(std::string(out.name.data(), out.name.size()), "PR OG   ");
  EXPECT_EQ(std::string(out.type.data(), out.type.size()), "HEX");
  EXPECT_EQ(out.drive, 4);
  // The new handle starts at record 0 and is not open, although the source it was made from is
  // open at this point.
  EXPECT_EQ(out.record, 0u);
  EXPECT_EQ(out.host, -1);
  out = OutputName(ctx_.source, "PRN", ctx_.options.prnDestination);
  EXPECT_EQ(std::string(out.type.data(), out.type.size()), "PRN");
  EXPECT_EQ(out.drive, 5);
}

// Whole runs: where the typed letters put the files.
struct PlacementCase {
  const char* typed;                  // after PROG
  std::uint8_t sourceDrive;
  std::optional<std::uint8_t> hexDrive;  // nothing: no HEX file anywhere
  // Nothing for X, Y and Z as third letter, which send the listing to the console, to the printer
  // or nowhere.
  std::optional<std::uint8_t> prnDrive;
};

const PlacementCase kPlacementCases[] = {
    {"",      0, 0,            0},
    {".PPP",  0, 0,            0},
    {".abx",  1, 2,            std::nullopt},
    {".AZZ",  1, std::nullopt, std::nullopt},
    {".BAC",  2, 1,            3},
    {".H51",  8, 5,            1},
    {".AAY",  1, 1,            std::nullopt},
};

class FilePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FilePlacement, WritesFilesOnTheNamedDrives) {
  const PlacementCase& c = GetParam();
  MemoryOs os;
  os.AddFile(c.sourceDrive, "PROG.H51", "\tNOP\r\n\tEND\r\n");
  os.TypeKeys(std::string("PROG") + c.typed + "\r");
  EXPECT_EQ(RunAssembler(os), kExitClean) << os.Console();
  // All 16 drives are looked at, so a file written to a wrong drive fails the test as much as a
  // missing one.
  for (std::uint8_t drive = 0; drive < 16; ++drive) {
    // An empty optional is unequal to every drive number, so a row without a HEX drive expects no
    // such file anywhere.
    const bool hexHere = c.hexDrive == drive;
    const bool prnHere = c.prnDrive == drive;
    EXPECT_EQ(os.FileContents(drive, "PROG.HEX").has_value(), hexHere) << "drive " << int{drive};
    EXPECT_EQ(os.FileContents(drive, "PROG.PRN").has_value(), prnHere) << "drive " << int{drive};
    EXPECT_EQ(os.FileContents(drive, "PROG.H51").has_value(), drive == c.sourceDrive);
  }
  EXPECT_NE(os.Console().find(kAssembling), std::string::npos);
  EXPECT_EQ(os.OpenFiles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Dialogue, FilePlacement, ::testing::ValuesIn(kPlacementCases),
                         testing::NameBy<&PlacementCase::typed>{});

TEST(DialogueRun, ListingToConsoleAndToPrinter) {
  const testing::AssemblyRun console = testing::Assemble("\tNOP\r\n\tEND\r\n", ".PPX");
  // The tab in the source is listed as eight blanks, so this text tells a listing line from the
  // source text.
  const std::string listed = "        NOP\r\n";
  EXPECT_NE(console.console.find(listed), std::string::npos) << console.console;
  EXPECT_EQ(console.printer, "");
  const testing::AssemblyRun printer = testing::Assemble("\tNOP\r\n\tEND\r\n", ".PPY");
  EXPECT_NE(printer.printer.find(listed), std::string::npos) << printer.printer;
  EXPECT_EQ(printer.console.find(listed), std::string::npos);
  EXPECT_EQ(printer.status, kExitClean);
  // A printer that loses the listing fails the run; the summary is still shown.
  const testing::AssemblyRun lost =
      testing::Assemble("\tNOP\r\n\tEND\r\n", ".PPY", [](MemoryOs& os) { os.SetPrinterFailing(); });
  EXPECT_EQ(lost.status, kExitAborted);
  EXPECT_NE(lost.console.find("NO ERROR(S) FOUND"), std::string::npos);
}

}  // namespace
}  // namespace trevanik
