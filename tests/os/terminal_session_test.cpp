// terminal_session_test.cpp - the program on a real pseudo-terminal: prompt, editing, Control-S, Control-C
//
// terminal_session.py (beside this file) starts the binary on a fresh
// pseudo-terminal, types the keys of a scenario and reports what it saw:
// the transcript of the terminal, the exit status, the line settings at the
// prompt and whether the settings afterwards equal those from before.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/dialogue.h"
#include "os/scratch_directory.h"

namespace trevanik {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

constexpr char kScript[] = TREVANIK_SOURCE_DIR "/tests/os/terminal_session.py";
constexpr char kPrompt[] = "ENTER [H51] FILENAME >> ";
constexpr char kPassThree[] = "PASS # 3 - PRODUCING [PRN] FILE";
constexpr char kSummaryEnd[] = "END OF ASSEMBLY";
// The terminal turns each LF into CR LF.
constexpr std::string_view kTerminated = "\r\r\nASSEMBLY TERMINATED BY USER \r\r\n";
constexpr char kRawAtPrompt[] = "settings prompt echo=0 icanon=0 isig=0 iexten=0 ixon=0 icrnl=0";

// Long enough that the console listing is still being written when a key
// typed at the start of pass 3 arrives, even a second or third one: more
// than a megabyte, where a terminal buffers some kilobytes.
constexpr int kLongSourceLines = 10000;

struct Session {
  std::string report;      // one finding per line
  std::string transcript;  // all the program wrote on the terminal
};

// What the terminal shows for `text`: LF goes out as CR LF.
std::string OnTerminal(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

bool Reported(const Session& session, std::string_view line) {
  return ("\n" + session.report).find("\n" + std::string(line) + "\n") != std::string::npos;
}

class TerminalSession : public testing::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    ASSERT_EQ(std::system("python3 -c 'import pty, termios, select' >/dev/null 2>&1"), 0)
        << "python3 with its standard library is needed";
  }

  // Plays `steps` (one per line, see terminal_session.py) in the scratch
  // directory. The script bounds every wait; `timeout` bounds the script.
  static Session Play(const std::vector<std::string>& steps) {
    std::string scenario;
    for (const std::string& step : steps) scenario += step + '\n';
    WriteFile("scenario.txt", scenario);
    const std::string command = std::string("timeout -k 5 150 python3 '") + kScript +
                                "' '" TREVANIK_BINARY "' scenario.txt report.txt transcript.bin >script.txt 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile("script.txt").value_or("");
    return {ReadFile("report.txt").value_or("(no report)\n"), ReadFile("transcript.bin").value_or("")};
  }

  static void WriteShortSource() {
    WriteFile("PROG.H51", "START:  MOV     A,#12H\r\n        SJMP    START\r\n        END     START\r\n");
  }

  static void WriteLongSource() {
    constexpr std::string_view kFiller =
        "        MOV     A,#34H          ; one more line, to keep the listing running for a while\r\n";
    std::string source = "START:  MOV     A,#12H\r\n";
    for (int i = 1; i < kLongSourceLines; ++i) source += kFiller;
    source += "        END     START\r\n";
    WriteFile("PROG.H51", source);
  }
};

struct EraseCase {
  const char* name;
  const char* key;  // as the scenario writes it
};

constexpr EraseCase kEraseKeys[] = {
    {"Backspace", "\\b"},
    {"DEL, the terminal's erase key", "\\x7f"},
};

TEST_F(TerminalSession, TheBannerAndPromptComeFirstAndBackspaceEditsTheName) {
  for (const EraseCase& erase : kEraseKeys) {
    SCOPED_TRACE(erase.name);
    std::filesystem::remove("PROG.HEX");
    WriteShortSource();
    const Session session = Play({
        std::string("wait ") + kPrompt,
        "settings prompt",
        std::string("type PRX") + erase.key + "OG.00X\\r",
        std::string("wait ") + kSummaryEnd,
        "end",
    });
    SCOPED_TRACE(session.report);
    EXPECT_TRUE(Reported(session, "all steps done"));
    EXPECT_TRUE(Reported(session, kRawAtPrompt));
    EXPECT_TRUE(Reported(session, "exit 0"));
    EXPECT_TRUE(Reported(session, "terminal restored"));

    const std::string& shown = session.transcript;
    EXPECT_EQ(shown.substr(0, OnTerminal(kBanner).size()), OnTerminal(kBanner));
    EXPECT_NE(shown.find(std::string(kPrompt) + "PRX\b \bOG.00X\r\r\r\n"), std::string::npos);  // echo, erase
    EXPECT_NE(shown.find("ASSEMBLING PROGRAM PROG.H51"), std::string::npos);
    EXPECT_NE(shown.find("  0000 7412     START:  MOV     A,#12H\r\r\n"), std::string::npos);  // the listing
    EXPECT_NE(shown.find("NO ERROR(S) FOUND"), std::string::npos);
    EXPECT_TRUE(Exists("PROG.HEX"));
    EXPECT_FALSE(Exists("PROG.PRN"));
  }
}

TEST_F(TerminalSession, ControlSHoldsTheConsoleListingUntilTheNextKey) {
  WriteLongSource();
  const Session session = Play({
      std::string("wait ") + kPrompt,
      "type PROG.00X\\r",
      std::string("wait ") + kPassThree,
      "pause",
      std::string("wait ") + kSummaryEnd,
      "end",
  });
  SCOPED_TRACE(session.report);
  EXPECT_TRUE(Reported(session, "all steps done"));
  EXPECT_TRUE(Reported(session, "pause held: grew 0, summary not shown, program running"));
  EXPECT_TRUE(Reported(session, "exit 0"));
  EXPECT_TRUE(Reported(session, "terminal restored"));

  // After the key the listing went on to its end: the END line, the table, the summary.
  const std::string& shown = session.transcript;
  EXPECT_NE(shown.find("                END     START\r\r\n"), std::string::npos);
  EXPECT_NE(shown.find("TOTAL SYMBOLS DEFINED = 1"), std::string::npos);
  EXPECT_NE(shown.find("NO ERROR(S) FOUND\r\r\nEND OF ASSEMBLY"), std::string::npos);
}

TEST_F(TerminalSession, ControlCDuringTheConsoleListingEndsTheRun) {
  WriteLongSource();
  const Session session = Play({
      std::string("wait ") + kPrompt,
      "type PROG.00X\\r",
      std::string("wait ") + kPassThree,
      "type \\x03",
      "end",
  });
  SCOPED_TRACE(session.report);
  EXPECT_TRUE(Reported(session, "all steps done"));
  EXPECT_TRUE(Reported(session, "exit 2"));
  EXPECT_TRUE(Reported(session, "terminal restored"));
  EXPECT_TRUE(std::string_view(session.transcript).ends_with(kTerminated)) << session.transcript.substr(session.transcript.size() - 200);
  EXPECT_EQ(session.transcript.find(kSummaryEnd), std::string::npos);
  EXPECT_TRUE(Exists("PROG.HEX"));  // pass 2 had finished it
}

TEST_F(TerminalSession, ControlCAtThePromptEndsTheProgram) {
  WriteShortSource();
  const Session session = Play({
      std::string("wait ") + kPrompt,
      "settings prompt",
      "type PR\\x03",
      "end",
  });
  SCOPED_TRACE(session.report);
  EXPECT_TRUE(Reported(session, "all steps done"));
  EXPECT_TRUE(Reported(session, kRawAtPrompt));
  EXPECT_TRUE(Reported(session, "exit 2"));
  EXPECT_TRUE(Reported(session, "terminal restored"));
  EXPECT_TRUE(std::string_view(session.transcript).ends_with(">> PR" + std::string(kTerminated)));
  EXPECT_EQ(session.transcript.find('\x03'), std::string::npos);  // Control-C is not echoed
  EXPECT_EQ(session.transcript.find("ASSEMBLING PROGRAM"), std::string::npos);
  EXPECT_FALSE(Exists("PROG.HEX"));
}

}  // namespace
}  // namespace trevanik
