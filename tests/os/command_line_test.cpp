// command_line_test.cpp - the program binary: options, batch and interactive use, -C
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/dialogue.h"
#include "os/scratch_directory.h"

namespace trevanik {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

// Runs the built program through the shell, as a user would, and checks its exit status, its two
// output streams and the files it leaves. The fixture makes a subdirectory work; a test puts
// sources there and calls Run, which starts the program inside work and returns the results as a
// ProgramRun. The stream files stay one level up, apart from what the program reads and makes.
// Test code therefore writes work/ before a path, while the arguments leave it out. A second Run
// in a test overwrites the stream files but finds the outputs of the first still there.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the binary in the scratch directory, with `input` on standard input.
// The arguments are written as for the shell.
class CommandLine : public testing::ScratchDirectoryTest {
 protected:
  // The base class goes first, so that the relative path work lands in the scratch directory.
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    std::filesystem::create_directory("work");
  }

  // Without `input` the program meets the end of its input at once instead of waiting at the
  // terminal of whoever runs the tests.
  static ProgramRun Run(const std::string& arguments, const std::string& input = "") {
    WriteFile("stdin.txt", input);
    // The redirections are opened after the cd, so ../ leads back to where WriteFile and ReadFile
    // look. The quotes keep a program path with blanks in one word.
    const std::string command = "cd work && '" TREVANIK_BINARY "' " + arguments +
                                " <../stdin.txt >../stdout.txt 2>../stderr.txt";
    const int status = std::system(command.c_str());
    ProgramRun run;
    // system answers a wait status, from which the exit code has to be extracted. A shell that
    // cannot be started or is ended by a signal gives -1, which no test expects.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A stream file that is missing must not pass for empty output, which many tests expect.
    run.out = ReadFile("stdout.txt").value_or("(none)");
    run.err = ReadFile("stderr.txt").value_or("(none)");
    return run;
  }
};

// Help begins with this line on standard output; a usage error shows it on standard error, right
// after the reason.
constexpr std::string_view kUsageStart = "Usage: trevanik [-C DIR] [-o DIR] [--no-listing | --listing-to-stdout] FILE.h51\n";

TEST_F(CommandLine, HelpShowsTheUsageOnStandardOutput) {
  const ProgramRun run = Run("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, kUsageStart.size()), kUsageStart);
  // Fragments rather than the whole text, so that the help can be reworded around them while these
  // options, letters, statuses and message forms stay documented.
  for (const char* topic : {"first   the drive of the source file", "Z for no HEX file", "X for the console",
                            "Y for the printer", "0 or P is the current directory", "-C DIR", "-o DIR, --output-dir DIR",
                            "--no-listing", "--listing-to-stdout", "ends in .h51", "SOURCE_DATE_EPOCH",
                            "PRINTER.TXT", "0  no faulty lines", "1  faulty lines", "2  the run ended early",
                            "FILE:LINE:COLUMN: error: LETTER Message[: detail]",
                            "[--no-listing | --listing-to-stdout] NAME[.uuu]\n", "trevanik [-C DIR] [-o DIR]\n",
                            "missing directory"}) {
    EXPECT_NE(run.out.find(topic), std::string::npos) << topic;
  }
}

TEST_F(CommandLine, VersionShowsTheVersion) {
  const ProgramRun run = Run("--version");
  EXPECT_EQ(run.status, 0);
  // Compared in full, so a new version number has to be entered here by hand; the manual page test
  // asks the program for it instead.
  EXPECT_EQ(run.out, "trevanik 3.8\n");
  EXPECT_EQ(run.err, "");
}

// One line says what was wrong; the short usage follows.
TEST_F(CommandLine, AUsageErrorSaysWhatWasWrongOnStandardError) {
  // The rows cover unknown options before and after a name, a lone dash, a second name, options
  // without their value, listing options without a source, and two options that exclude each
  // other.
  struct Case {
    const char* arguments;
    const char* reason;
  } const cases[] = {
      {"-x", "unknown option -x"},
      {"--frobnicate", "unknown option --frobnicate"},
      {"-", "unknown option -"},
      {"PROG OTHER", "more than one name: PROG and OTHER"},
      {"-C", "-C needs a directory"},
      {"-o", "-o needs a directory"},
      {"--output-dir", "--output-dir needs a directory"},
      {"PROG -v", "unknown option -v"},
      {"--no-listing", "--no-listing needs a source name"},
      {"--listing-to-stdout", "--listing-to-stdout needs a source name"},
      {"--no-listing --listing-to-stdout PROG", "--no-listing and --listing-to-stdout together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The usage is looked for directly behind this line. For -x the line is "trevanik: unknown
    // option -x" and a newline, 10 + 17 + 1 = 28 characters, so the usage has to start at offset
    // 28.
    const std::string first = "trevanik: " + std::string(c.reason) + "\n";
    EXPECT_EQ(run.err.substr(0, first.size()), first);
    EXPECT_EQ(run.err.substr(first.size(), kUsageStart.size()), kUsageStart);
    EXPECT_TRUE(run.err.ends_with("Try 'trevanik --help' for more.\n")) << run.err;
  }
}

TEST_F(CommandLine, AMissingDirectoryEndsTheRun) {
  // A good source lies in work, so a program that went on after the failed change of directory
  // would assemble it and leave PROG.HEX there.
  WriteFile("work/PROG.H51", " END\r\n");
  const ProgramRun run = Run("-C nowhere PROG");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "trevanik: error: cannot change to directory nowhere\n");
  EXPECT_FALSE(Exists("work/PROG.HEX"));
  const ProgramRun output = Run("-o nowhere PROG");
  EXPECT_EQ(output.status, 2);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "trevanik: error: no output directory nowhere\n");
}

TEST_F(CommandLine, BatchUseReportsAMissingSourceWithoutBanner) {
  // A name among the arguments makes this a batch run, so the line on standard input must not show
  // up in the output.
  const ProgramRun run = Run("PROG", "KEYS NOT READ\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "NO SOURCE FILE OF THAT NAME\r\n");
  EXPECT_EQ(run.err, "trevanik: error: no source file PROG.H51 in ./\n");
  // The diagnostic names the directory searched: the letter A after the dot leads to A/, a path to
  // its own directory. The name appears in upper case with .H51 either way.
  const ProgramRun onA = Run("PROG.A");
  EXPECT_EQ(onA.err, "trevanik: error: no source file PROG.H51 in A/\n");
  const ProgramRun path = Run("src/prog.h51");
  EXPECT_EQ(path.out, "NO SOURCE FILE OF THAT NAME\r\n");
  EXPECT_EQ(path.err, "trevanik: error: no source file PROG.H51 in src/\n");
}

TEST_F(CommandLine, AfterDoubleDashEverythingIsTheName) {
  // Without the -- this word is an unknown option. Here it gets as far as the search for a source,
  // which also ends with 2, so the texts tell the two apart.
  const ProgramRun run = Run("-- -x");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "NO SOURCE FILE OF THAT NAME\r\n");
  EXPECT_EQ(run.err, "trevanik: error: no source file -X.H51 in ./\n");
}

// The undefined symbol gives status 1, yet the run goes to its end and writes its files. The
// column reported is 8: the tab counts as one character, MOV and the blank take 2 to 5, A and the
// comma 6 and 7.
constexpr char kFaulty[] = "\tNOP\r\n\tMOV A,UNDEF\r\n\tEND\r\n";

// A name that ends in .h51 or holds a '/' is the source file; the outputs
// go beside it and the diagnostics name it by that path.
TEST_F(CommandLine, APathNamesTheSourceAndTheOutputsGoBesideIt) {
  std::filesystem::create_directory("work/src");
  WriteFile("work/src/prog.h51", kFaulty);
  WriteFile("work/here.H51", kFaulty);
  // Made from work/src, since the test itself runs one level above the program. The table below
  // keeps a pointer into this string, so it has to stay unchanged until the loop ends.
  const std::string absolute = std::filesystem::absolute("work/src/prog.h51").string();
  // The source is found whatever the case of the letters typed, and the diagnostics show the file
  // name as the disk has it: here.h51 is reported as here.H51. The directory part stays as typed,
  // such as ./src/. The output names are in upper case.
  struct Case {
    std::string arguments;
    const char* shownName;  // in the diagnostics
    const char* outputs;    // where PROG.HEX and PROG.PRN go
    const char* name;       // of the outputs
  } const cases[] = {
      {"src/prog.h51", "src/prog.h51", "work/src/", "PROG"},
      {"src/PROG.H51", "src/prog.h51", "work/src/", "PROG"},
      {"src/prog", "src/prog.h51", "work/src/", "PROG"},
      {"./src/prog.h51", "./src/prog.h51", "work/src/", "PROG"},
      {"here.h51", "here.H51", "work/", "HERE"},
      {absolute, absolute.c_str(), "work/src/", "PROG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = Run("'" + c.arguments + "'");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.err, std::string(c.shownName) + ":2:8: error: U Undefined symbol referenced: UNDEF\n");
    for (const char* type : {".HEX", ".PRN"}) {
      const std::string output = std::string(c.outputs) + c.name + type;
      EXPECT_TRUE(Exists(output)) << output;
      // Several rows write the same PROG.HEX and PROG.PRN; a later row would otherwise pass on the
      // files of an earlier one.
      std::filesystem::remove(output);
    }
  }
}

TEST_F(CommandLine, OutputDirectoryAndListingOptions) {
  std::filesystem::create_directories("work/src");
  std::filesystem::create_directories("work/out/B");
  WriteFile("work/src/prog.h51", kFaulty);
  WriteFile("work/PROG.H51", kFaulty);

  const ProgramRun path = Run("-o out src/prog.h51");
  EXPECT_EQ(path.status, 1);
  EXPECT_TRUE(Exists("work/out/PROG.HEX"));
  EXPECT_TRUE(Exists("work/out/PROG.PRN"));
  EXPECT_FALSE(Exists("work/src/PROG.HEX"));

  // The letters keep their meaning below the output directory: the first, 0, takes the source from
  // the current directory, the second, B, sends the HEX file to out/B.
  const ProgramRun drives = Run("--output-dir=out PROG.0B0");
  EXPECT_EQ(drives.status, 1);
  EXPECT_TRUE(Exists("work/out/B/PROG.HEX"));
  EXPECT_FALSE(Exists("work/PROG.HEX"));

  std::filesystem::remove_all("work/out");
  const ProgramRun quiet = Run("--no-listing src/prog.h51");
  EXPECT_EQ(quiet.status, 1);
  EXPECT_TRUE(Exists("work/src/PROG.HEX"));
  EXPECT_FALSE(Exists("work/src/PROG.PRN"));
  // NOP fills address 0000, so the faulty MOV A,UNDEF stands at 0001; E5 is the opcode of MOV
  // A,direct, and the undefined symbol counts as 00.
  EXPECT_NE(quiet.out.find("U 0001 E500"), std::string::npos);  // the faulty line on the console

  std::filesystem::remove("work/src/PROG.HEX");
  const ProgramRun listed = Run("--listing-to-stdout src/prog.h51");
  EXPECT_EQ(listed.status, 1);
  EXPECT_FALSE(Exists("work/src/PROG.PRN"));
  // This heading belongs to the listing, so finding it shows that the listing went to standard
  // output.
  EXPECT_NE(listed.out.find("S Y M B O L"), std::string::npos);

  // X alone would send the listing to the console. With the option it must appear neither there
  // nor in PROG.PRN.
  const ProgramRun letters = Run("--no-listing PROG.00X");  // the option stands for the third letter
  EXPECT_EQ(letters.status, 1);
  EXPECT_EQ(letters.out.find("S Y M B O L"), std::string::npos);
  EXPECT_FALSE(Exists("work/PROG.PRN"));
}

TEST_F(CommandLine, APrinterThatCannotBeWrittenIsReported) {
  WriteFile("work/PROG.H51", "\tNOP\r\n\tEND\r\n");
  // A directory under this name cannot be opened for writing, not even by root, whom a read-only
  // file would not stop.
  std::filesystem::create_directory("work/PRINTER.TXT");
  const ProgramRun run = Run("PROG.00Y");
  EXPECT_EQ(run.status, 2);  // the listing is lost
  EXPECT_EQ(run.err, "trevanik: error: cannot write PRINTER.TXT\n");
  EXPECT_FALSE(Exists("work/PROG.HEX"));  // a run that fails makes no HEX file
}

TEST_F(CommandLine, APathThatNamesNoSourceIsABadName) {
  // These names are refused before the search for a source, so the console stays empty, unlike
  // with a well-formed name whose file is missing. The first has 11 characters where 8 are
  // allowed; the last two leave nothing before the type.
  struct Case {
    const char* argument;
    const char* reason;
  } const cases[] = {
      {"src/toolongname.h51", "name longer than 8 characters"},
      {"src/a.b.h51", "a '.' in the name"},
      {"src/prog.asm", "a source file's name ends in .h51"},
      {"src/", "no file name"},
      {".h51", "no file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const ProgramRun run = Run(c.argument);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "trevanik: error: bad file name " + std::string(c.argument) + ": " + c.reason + "\n");
  }
}

// The pattern of VS Code's $gcc problem matcher reads every diagnostic line.
TEST_F(CommandLine, EditorsReadTheDiagnostics) {
  std::filesystem::create_directory("work/inc");
  WriteFile("work/inc/regs.inc", "\tMOV A,#NOWHERE\r\n");
  WriteFile("work/prog.h51",
            "$INCLUDE(inc/regs.inc)\r\n\tMOV A,DPTR\r\n\tDB 300\r\nX EQU 1\r\nX EQU 2\r\n"
            "\tSJMP $+200H\r\n\tMOV A,\x01#1\r\n\tEND\r\n");
  const ProgramRun run = Run("prog.h51");
  EXPECT_EQ(run.status, 1);
  const std::regex gcc(R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)");
  std::istringstream lines(run.err);
  std::string line;
  std::vector<std::string> seen;
  while (std::getline(lines, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, gcc)) << line;
    EXPECT_EQ(match[4], "error");
    // Group 5 is the message, which begins with the error letter. The column has to match the
    // pattern but its value is not compared.
    seen.push_back(match[1].str() + " " + match[2].str() + " " + match[5].str().substr(0, 1));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"inc/regs.inc 1 U", "prog.h51 2 S", "prog.h51 3 V", "prog.h51 4 M",
                                            "prog.h51 5 M", "prog.h51 6 R", "prog.h51 7 I"}));
}

TEST_F(CommandLine, InteractiveUseReadsTheNameFromStandardInput) {
  const ProgramRun run = Run("", "PROG\n");
  EXPECT_EQ(run.status, 2);
  // The LF that ends the name is echoed as CR, and a CR LF follows, hence the doubled CR.
  EXPECT_EQ(run.out, std::string(kBanner) + "PROG\r\r\nNO SOURCE FILE OF THAT NAME\r\n");
}

TEST_F(CommandLine, InteractiveUseAtTheEndOfInputTakesAnEmptyName) {
  // The end of the input counts as a CR, so the dialogue ends with an empty name instead of
  // waiting for more.
  const ProgramRun run = Run("");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, std::string(kBanner) + "\r\r\nNO SOURCE FILE OF THAT NAME\r\n");
}

TEST_F(CommandLine, ChangeDirectoryComesBeforeTheName) {
  std::filesystem::create_directory("work/sub");
  WriteFile("work/sub/prog.h51", " END\r\n");
  for (const char* arguments : {"-C sub prog.00Z", "-Csub prog.00Z"}) {
    SCOPED_TRACE(arguments);
    // The second round must make the file anew; in the first there is nothing to remove, which is
    // no error.
    std::filesystem::remove("work/sub/PROG.HEX");
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Exists("work/sub/PROG.HEX"));
    EXPECT_FALSE(Exists("work/PROG.HEX"));
  }
  // A directory alone leaves the use interactive. ZZ asks for neither a HEX file nor a listing, so
  // only the console shows that the source in sub was found.
  const ProgramRun interactive = Run("-C sub", "prog.0ZZ\n");
  EXPECT_EQ(interactive.status, 0) << interactive.out;
  EXPECT_NE(interactive.out.find("ASSEMBLING PROGRAM PROG.H51"), std::string::npos);
}

}  // namespace
}  // namespace trevanik
