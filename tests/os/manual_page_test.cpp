// manual_page_test.cpp - the manual page trevanik.1: clean roff, and the program it describes
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "os/scratch_directory.h"
#include "core/error_letter.h"

namespace trevanik {
namespace {

// Checks the manual page against the program's own output and the table of error letters, with
// groff as the reader. RenderedText turns the page into one long line with single blanks, and the
// tests search it for what --help, --version and kErrorLetters supply, so that a change in one of
// these shows up as a gap in the page. RunCommand runs groff and the program alike. The fixture
// first makes sure that groff and the page are there, so that a missing tool is not taken for a
// faulty page.
constexpr char kManualPage[] = TREVANIK_SOURCE_DIR "/doc/trevanik.1";
// In alphabetical order, because the test sorts the letters of the table before it compares. A new
// letter has to be added here as well as to the page.
constexpr std::string_view kDocumentedLetters = "ABDFILMOPRSUVWZ";

struct CommandResult {
  // Stays -1 when the command cannot be started or does not exit normally.
  int status = -1;
  std::string output;  // standard output, and standard error where the command says 2>&1
};

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // The output has been read to its end by now; closing the pipe earlier could cut the command off
  // in the middle of a write.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Everything groff warns about in `page`; groff's status stays 0 on warnings.
std::string GroffWarnings(const std::string& page) {
  // -z suppresses the formatted page and -ww turns on all warnings, so what is left is complaints,
  // brought into the pipe by 2>&1.
  return RunCommand("groff -man -Tutf8 -ww -z '" + page + "' 2>&1").output;
}

// The page as plain text on one long line, no hyphenation, blanks collapsed.
std::string RenderedText() {
  // The -P options keep the terminal driver from marking bold and underlined text with escape
  // sequences or overstriking, which would break up the words searched for.
  const CommandResult rendered =
      RunCommand(std::string("groff -man -Tascii -rHY=0 -rLL=200n -P-cbou '") + kManualPage + "' 2>/dev/null");
  EXPECT_EQ(rendered.status, 0);
  std::string text;
  for (const char c : rendered.output) {
    // A run of blanks and line ends becomes one blank, and leading ones vanish. A final one stays,
    // so that even the last word has a blank behind it.
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank) {
      text += c;
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  return text;
}

// The first word of each line of --help that stands, indented, under `heading`.
std::vector<std::string> HelpEntries(const std::string& help, std::string_view heading) {
  std::vector<std::string> entries;
  std::istringstream lines(help);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line == heading) {
      inside = true;
    } else if (inside && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
      // In "  -C DIR" the next blank is at 4, so 4 - 2 = 2 characters, -C, are taken. With no
      // further blank the count is huge and substr stops at the end of the line.
      entries.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (inside && line.rfind("  ", 0) != 0) {
      // An empty line or the next heading closes the section. Lines indented deeper than two
      // blanks meet neither condition: they continue an entry and are passed over.
      inside = false;
    }
  }
  return entries;
}

class ManualPage : public testing::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_EQ(RunCommand("command -v groff").status, 0) << "groff is missing (tools/install-deps installs groff-base)";
    ASSERT_TRUE(testing::ReadFile(kManualPage).has_value()) << kManualPage;
  }
};

TEST_F(ManualPage, RendersWithoutAWarning) {
  EXPECT_EQ(GroffWarnings(kManualPage), "");
  // The same check finds a fault when there is one.
  testing::WriteFile("faulty.1", ".TH FAULTY 1\n.SH NAME\nfaulty \\- a page\n.XQ undefined macro\n");
  EXPECT_NE(GroffWarnings("faulty.1"), "");
}

TEST_F(ManualPage, NamesEveryOptionAndVariableOfTheHelpText) {
  const CommandResult help = RunCommand("'" TREVANIK_BINARY "' --help");
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> options = HelpEntries(help.output, "Options:");
  const std::vector<std::string> variables = HelpEntries(help.output, "Environment:");
  // If a heading of the help text changed, HelpEntries would find nothing and the loops below
  // would pass without checking anything.
  EXPECT_GE(options.size(), 3u) << help.output;
  EXPECT_GE(variables.size(), 1u) << help.output;
  const std::string page = RenderedText();
  for (const std::vector<std::string>* names : {&options, &variables}) {
    for (const std::string& name : *names) {
      // The blanks on both sides make the name stand as a word of its own, not as part of a longer
      // one.
      EXPECT_NE(page.find(" " + name + " "), std::string::npos) << name;
    }
  }
}

TEST_F(ManualPage, ShowsTheVersionOfTheProgram) {
  CommandResult version = RunCommand("'" TREVANIK_BINARY "' --version");
  ASSERT_EQ(version.status, 0);
  while (!version.output.empty() && version.output.back() == '\n') version.output.pop_back();
  ASSERT_FALSE(version.output.empty());
  const std::string page = RenderedText();
  EXPECT_NE(page.find(" " + version.output + " "), std::string::npos) << version.output;
}

TEST_F(ManualPage, ListsEveryErrorLetterWithItsMessage) {
  const std::string page = RenderedText();
  std::string listed;
  for (const ErrorLetterEntry& entry : kErrorLetters) {
    if (entry.code == ErrorLetter::kNone) continue;
    listed += entry.letter;
    EXPECT_NE(page.find(std::string(" ") + entry.letter + " " + std::string(entry.message)), std::string::npos)
        << entry.letter;
  }
  std::sort(listed.begin(), listed.end());
  // Comparing the sorted letters also catches one that the table holds twice.
  EXPECT_EQ(listed, kDocumentedLetters);
}

}  // namespace
}  // namespace trevanik
