// command_line_test.cpp - the program binary: options, batch and interactive use, -C
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/dialogue.h"
#include "os/scratch_directory.h"

namespace trevanik {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the binary in the scratch directory, with `input` on standard input.
// The arguments are written as for the shell.
class CommandLine : public testing::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    std::filesystem::create_directory("work");
  }

  static ProgramRun Run(const std::string& arguments, const std::string& input = "") {
    WriteFile("stdin.txt", input);
    const std::string command = "cd work && '" TREVANIK_BINARY "' " + arguments +
                                " <../stdin.txt >../stdout.txt 2>../stderr.txt";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile("stdout.txt").value_or("(none)");
    run.err = ReadFile("stderr.txt").value_or("(none)");
    return run;
  }
};

constexpr std::string_view kUsageStart = "Usage: trevanik [-C DIR] [NAME[.uuu]]\n";

TEST_F(CommandLine, HelpShowsTheUsageOnStandardOutput) {
  const ProgramRun run = Run("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, kUsageStart.size()), kUsageStart);
  for (const char* topic : {"first   the drive of the source file", "Z for no HEX file", "X for the console",
                            "Y for the printer", "0 or P is the current directory", "-C DIR", "SOURCE_DATE_EPOCH",
                            "PRINTER.TXT", "0  no faulty lines", "1  faulty lines", "2  the run ended early",
                            "FILE:LINE: LETTER Message"}) {
    EXPECT_NE(run.out.find(topic), std::string::npos) << topic;
  }
}

TEST_F(CommandLine, VersionShowsTheVersion) {
  const ProgramRun run = Run("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "trevanik 3.8\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CommandLine, AUsageErrorShowsTheUsageOnStandardError) {
  for (const char* arguments : {"-x", "--frobnicate", "-", "PROG OTHER", "-C", "PROG -v"}) {
    SCOPED_TRACE(arguments);
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, kUsageStart.size()), kUsageStart);
  }
}

TEST_F(CommandLine, AMissingDirectoryEndsTheRun) {
  WriteFile("work/PROG.H51", " END\r\n");
  const ProgramRun run = Run("-C nowhere PROG");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "trevanik: cannot change to directory nowhere\n");
  EXPECT_FALSE(Exists("work/PROG.HEX"));
}

TEST_F(CommandLine, BatchUseReportsAMissingSourceWithoutBanner) {
  const ProgramRun run = Run("PROG", "KEYS NOT READ\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "NO SOURCE FILE OF THAT NAME\r\n");
}

TEST_F(CommandLine, AfterDoubleDashEverythingIsTheName) {
  const ProgramRun run = Run("-- -x");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "NO SOURCE FILE OF THAT NAME\r\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CommandLine, InteractiveUseReadsTheNameFromStandardInput) {
  const ProgramRun run = Run("", "PROG\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, std::string(kBanner) + "PROG\r\r\nNO SOURCE FILE OF THAT NAME\r\n");
}

TEST_F(CommandLine, InteractiveUseAtTheEndOfInputTakesAnEmptyName) {
  const ProgramRun run = Run("");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, std::string(kBanner) + "\r\r\nNO SOURCE FILE OF THAT NAME\r\n");
}

TEST_F(CommandLine, ChangeDirectoryComesBeforeTheName) {
  std::filesystem::create_directory("work/sub");
  WriteFile("work/sub/prog.h51", " END\r\n");
  for (const char* arguments : {"-C sub prog.00Z", "-Csub prog.00Z"}) {
    SCOPED_TRACE(arguments);
    std::filesystem::remove("work/sub/PROG.HEX");
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Exists("work/sub/PROG.HEX"));
    EXPECT_FALSE(Exists("work/PROG.HEX"));
  }
  const ProgramRun interactive = Run("-C sub", "prog.0ZZ\n");
  EXPECT_EQ(interactive.status, 0) << interactive.out;
  EXPECT_NE(interactive.out.find("ASSEMBLING PROGRAM PROG.H51"), std::string::npos);
}

}  // namespace
}  // namespace trevanik
