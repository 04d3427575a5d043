// editor_files_test.cpp - the editor integrations agree with the assembler's own tables and version
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "driver/command_line.h"
#include "lsp/protocol_json.h"
#include "statement/control_line.h"
#include "statement/keyword_tables.h"

namespace trevanik::lsp {
namespace {

// Compares the files of the editor extension with the tables the assembler itself uses, so that a
// word present on one side only fails a test. ReadJsonFile loads the grammar or the manifest below
// kExtension, and WordsOf takes the words out of a regular expression of the grammar. The tests
// then compare those sets with sets built from the mnemonic, control and operand name tables. A
// file that cannot be read leaves an empty text, which is no JSON, so the failure names its path.
Json ReadJsonFile(const std::string& path) {
  std::ifstream in(path);
  const Json json = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  EXPECT_FALSE(json.is_discarded()) << path;
  return json;
}

// The macro is joined to the literal behind it by the compiler, so the build has to define it as a
// quoted string.
const std::string kExtension = TREVANIK_SOURCE_DIR "/editors/vscode";

// The words of the first alternation in `regex` that starts with `opening`
// ("(?:" or "(?i:") and ends at the next ')'.
std::set<std::string> WordsOf(const std::string& regex, const std::string& opening) {
  const std::size_t start = regex.find(opening);
  EXPECT_NE(start, std::string::npos) << regex;
  // The expectation above only records the failure and goes on, so the function has to leave here
  // before it counts from npos.
  if (start == std::string::npos) return {};
  const std::size_t first = start + opening.size();
  // The list ends at the first ')', so a group nested inside the alternation would cut it short.
  const std::string list = regex.substr(first, regex.find(')', first) - first);
  std::set<std::string> words;
  // For "DB|END" the bars are at 2 and, by the limit, at 6; then at is 7 and the loop ends. The
  // '<=' makes a trailing bar give an empty word, which shows up in the comparison.
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t bar = std::min(list.find('|', at), list.size());
    words.insert(list.substr(at, bar - at));
    at = bar + 1;
  }
  return words;
}

TEST(EditorFiles, TheGrammarKnowsEveryMnemonicDirectiveAndControl) {
  const Json grammar = ReadJsonFile(kExtension + "/syntaxes/trevanik.tmLanguage.json");
  const Json& repository = grammar["repository"];
  std::set<std::string> mnemonics;
  std::set<std::string> directives;
  for (const auto& entry : kMnemonicTable) {
    // The first data byte is the entry's class. A directive class outside the two conditions below
    // would be counted among the mnemonics here.
    const std::uint8_t cls = entry.data[0];
    const bool directive = cls <= instruction_class::kEndif || cls == instruction_class::kElse;
    (directive ? directives : mnemonics).emplace(entry.name);
  }
  std::set<std::string> controls;
  for (const ControlEntry& entry : kControlTable) controls.emplace(entry.name);
  EXPECT_EQ(WordsOf(repository["mnemonics"]["match"], "(?:"), mnemonics);
  EXPECT_EQ(WordsOf(repository["directives"]["match"], "(?:"), directives);
  // The control words are expected in the second pattern, so the order of the patterns in the
  // grammar matters.
  EXPECT_EQ(WordsOf(repository["control-line"]["patterns"][1]["match"], "(?:"), controls);
  // The label rule needs mnemonics and directives in one list, so a new word of either kind has to
  // be entered in two places of the grammar.
  std::set<std::string> keywords = mnemonics;
  keywords.insert(directives.begin(), directives.end());
  EXPECT_EQ(WordsOf(repository["label-in-column-1"]["match"], "(?i:"), keywords);
}

TEST(EditorFiles, TheGrammarKnowsEveryRegister) {
  const Json grammar = ReadJsonFile(kExtension + "/syntaxes/trevanik.tmLanguage.json");
  std::set<std::string> registers = WordsOf(grammar["repository"]["registers"]["match"], "(?:");
  std::set<std::string> named = {"PC"};  // of @A+PC only
  for (const auto& entry : kOperandNameTable) named.emplace(entry.name);
  std::set<std::string> written;
  for (const std::string& word : registers) {
    // The grammar writes the eight registers as one character class, which is spelled out as R0 to
    // R7 to match the table's single names. Another class would stay as written and fail the
    // comparison.
    if (word == "R[0-7]") {
      for (char digit = '0'; digit <= '7'; ++digit) written.insert(std::string("R") + digit);
    } else {
      written.insert(word);
    }
  }
  EXPECT_EQ(written, named);
}

TEST(EditorFiles, TheExtensionHasTheProgramsVersionAndSourceTypes) {
  const Json manifest = ReadJsonFile(kExtension + "/package.json");
  // The manifest's version has one part more: a program version 1.2 would have to stand there as
  // 1.2.0.
  EXPECT_EQ(manifest["version"], std::string(kVersionNumber) + ".0");
  const Json& language = manifest["contributes"]["languages"][0];
  EXPECT_EQ(language["id"], "trevanik");
  // JSON arrays compare in order, so the order of the extensions counts too.
  EXPECT_EQ(language["extensions"], (Json{".h51", ".a51", ".asm"}));
  EXPECT_TRUE(manifest["dependencies"].contains("vscode-languageclient"));
  EXPECT_EQ(manifest["contributes"]["configuration"]["properties"]["trevanik.path"]["default"], "trevanik");
}

}  // namespace
}  // namespace trevanik::lsp
