// register_files_test.cpp - the shipped register files of chips/: they assemble, their addresses, their making
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program_flow.h"
#include "examples/host_tools.h"
#include "os/memory_os.h"
#include "support/case_name.h"
#include "support/harness.h"
#include "support/intel_hex.h"
#include "symbols/predefined_symbols.h"

namespace trevanik {
namespace {

using testing::ReadHostFile;

// The build has to define TREVANIK_SOURCE_DIR as the root of the source tree.
std::filesystem::path ChipsDirectory() { return std::filesystem::path(TREVANIK_SOURCE_DIR) / "chips"; }

// The table lies in chips/ beside the files it lists, so the converter test has to leave it out of
// the shipped set.
constexpr std::string_view kTableName = "sources.txt";

// The file names in chips/sources.txt, in its order.
std::vector<std::string> ShippedFiles() {
  std::vector<std::string> files;
  // A table that cannot be read gives an empty list here; the converter test's demand for more
  // than 80 names catches that.
  std::istringstream table(ReadHostFile(ChipsDirectory() / kTableName).value_or(""));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string file;
    // Only the first word of a line is the file name. Blank lines yield no word and lines whose
    // first word starts with # are comments.
    if (fields >> file && file[0] != '#') files.push_back(file);
  }
  return files;
}

std::string ShippedText(const std::string& file) {
  // A missing file reads as empty text, so a test that relies on the contents must check that
  // there are some.
  return ReadHostFile(ChipsDirectory() / file).value_or("");
}

// One `NAME DATA value` or `NAME BIT value` line of a register file.
struct Definition {
  std::string name;
  std::uint16_t value;
  std::size_t line;  // from 1
};

// This is a reading of the file independent of the assembler, so the tests can work out the
// expected messages without running it. Words are split at white space, so tabs and a carriage
// return at the line's end do not matter.
std::vector<Definition> DefinitionsOf(const std::string& text) {
  std::vector<Definition> definitions;
  std::istringstream lines(text);
  std::string line;
  // Skipped lines are counted too, as the number must agree with the one in the assembler's
  // messages.
  for (std::size_t number = 1; std::getline(lines, line); ++number) {
    std::istringstream fields(line);
    std::string name, kind, value;
    if (!(fields >> name >> kind >> value) || name[0] == ';' || (kind != "DATA" && kind != "BIT")) continue;
    // Only hexadecimal values are taken. The H is cut off before conversion: 0CAH becomes 0CA and
    // is read in base 16 as 202.
    if (value.back() != 'H') continue;
    definitions.push_back({name, static_cast<std::uint16_t>(std::stoul(value.substr(0, value.size() - 1), nullptr, 16)),
                           number});
  }
  return definitions;
}

// A batch run of `source` with the register file `file` beside it.
testing::AssemblyRun AssembleWith(const std::string& file, std::string_view source) {
  const std::string text = ShippedText(file);
  return testing::AssembleBatch(source, "PROG", [&](MemoryOs& os) { os.AddFile(0, file, text); });
}

// --- every shipped file ---

class ShippedFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedFileTest, AssemblesCleanAfterNomod51) {
  const std::string text = ShippedText(GetParam());
  // An empty file would also assemble without a message, so the number of definitions is checked
  // first.
  ASSERT_GT(DefinitionsOf(text).size(), 20u) << GetParam() << " is missing or nearly empty";
  // With $NOMOD51 no chip names are in the table, so a file may give an 8051 name another address
  // without an M.
  const auto run = AssembleWith(GetParam(), "$NOMOD51\n$INCLUDE(" + GetParam() + ")\n\tEND\n");
  EXPECT_EQ(run.status, kExitClean) << run.diagnostics;
  EXPECT_EQ(run.diagnostics, "");
}

// Without $NOMOD51 the 8051's names are predefined: a file may define them
// again with their own values, and only the lines that give one another
// value are M. The file's header names those.
TEST_P(ShippedFileTest, UnderTheDefaultOnlyThe8051NamesPutElsewhereAreM) {
  const std::string text = ShippedText(GetParam());
  std::map<std::string_view, std::uint16_t> predefined;
  for (const auto& symbol : kPredefinedSymbols) predefined[symbol.name] = symbol.value;
  std::string expected;
  std::vector<std::string> moved;
  for (const auto& definition : DefinitionsOf(text)) {
    const auto found = predefined.find(definition.name);
    // A name the 8051 lacks is simply inserted, and one with the same value is taken over by
    // DefineSymbol in pass 1. Neither gives a message.
    if (found == predefined.end() || found->second == definition.value) continue;
    // Column 1 holds because the name starts its line. The lines are gathered in file order, since
    // the whole text is compared and one message too many or out of place fails.
    expected += GetParam() + ":" + std::to_string(definition.line) + ":1: error: M Multiple definition of symbol: " +
                std::string(definition.name) + "\n";
    moved.push_back(definition.name);
  }
  const auto run = AssembleWith(GetParam(), "$INCLUDE(" + GetParam() + ")\n\tEND\n");
  EXPECT_EQ(run.status, moved.empty() ? kExitClean : kExitFaulty);
  EXPECT_EQ(run.diagnostics, expected);

  const auto note = text.find("; Of the 8051's names,");
  // The note must be present exactly when some name has moved: a note without moved names fails as
  // well.
  ASSERT_EQ(note != std::string::npos, !moved.empty()) << text.substr(0, 800);
  if (moved.empty()) return;
  std::set<std::string> noted;
  // If the closing words are not found, the length becomes very large and substr takes the rest of
  // the file.
  std::istringstream words(text.substr(note, text.find("after $NOMOD51.", note) - note));
  // Each word is cut at its first comma or colon, so "P0," is kept as "P0". Ordinary words of the
  // sentence get into the set too, which does not matter because only moved names are looked up.
  for (std::string word; words >> word;) noted.insert(word.substr(0, word.find_first_of(",:")));
  for (const auto& name : moved) EXPECT_TRUE(noted.count(name) == 1) << name << " is not named in the note";
}

// The table is read while the tests are being registered, so a file added to it gets both tests
// with no change here.
INSTANTIATE_TEST_SUITE_P(Chips, ShippedFileTest, ::testing::ValuesIn(ShippedFiles()), testing::NameByText{});

// --- known addresses ---

constexpr int kUndefined = -1;

struct AddressCase {
  const char* file;
  const char* name;
  // An int, so that -1 stays apart from every address from 0 to 0FFH.
  int value;  // kUndefined: the file leaves the name out
};

const AddressCase kAddressCases[] = {
    // file             name      value        declared in sdcc's header as
    {"REG51.INC",       "P0",     0x80},       // __sfr __at
    {"REG51.INC",       "TI",     0x99},       // __sbit __at
    {"8051.MCU",        "PCON",   0x87},
    {"REG52.INC",       "TR2",    0xCA},
    {"REG52.INC",       "RCAP2H", 0xCB},
    {"REG52.INC",       "ACC",    0xE0},
    {"89S8253.MCU",     "SPCR",   0xD5},
    {"REG8252.INC",     "WMCON",  0x96},
    {"89C51RX2.INC",    "AUXR1",  0xA2},
    {"C51ED2.INC",      "AUXR",   0x8E},
    {"REG552.INC",      "ADCON",  0xC5},       // mcs51reg.h, MICROCONTROLLER_P80C552
    {"DS80C32X.INC",    "DPS",    0x86},       // mcs51reg.h, MICROCONTROLLER_DS80C32X
    {"C8051F020.INC",   "WDTCN",  0xFF},
    {"C8051F336.INC",   "PCA0MD", 0xD9},       // SFR(PCA0MD, 0xD9)
    {"C8051F336.INC",   "ACKRQ",  0xC3},       // SBIT(ACKRQ, 0xC0, 3)
    {"C8051F336.INC",   "TMR2",   kUndefined}, // SFR16(TMR2, 0xCC): a 16-bit group
    {"STC89.INC",       "RCAP2L", kUndefined}, // given four addresses
    {"STC89.INC",       "T2MOD",  kUndefined}, // SFR(T2MOD, 0xC9H): no number
    {"AT89X52.INC",     "ACC",    0xE0},       // its A, the accumulator's other name, is left out
};

// GoogleTest finds this by its name and argument type; without it a failing case would be shown as
// raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.file << ' ' << c.name; }

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, TheFileGivesTheNameItsAddress) {
  const AddressCase& c = GetParam();
  const std::string file = c.file;
  // DB stores the name's address as a byte at 0, where the hex file shows it: P0 must give 80H.
  // $NOMOD51 makes sure that the value comes from the file and not from the predefined names.
  const auto run = AssembleWith(file, "$NOMOD51\n$INCLUDE(" + file + ")\n\tDB\t" + c.name + "\n\tEND\n");
  if (c.value == kUndefined) {
    // The DB is the third line of the source, and its operand follows a tab, two letters and
    // another tab, which makes it column 5 counted from 1.
    EXPECT_EQ(run.diagnostics, "PROG.H51:3:5: error: U Undefined symbol referenced: " + std::string(c.name) + "\n");
    return;
  }
  EXPECT_EQ(run.status, kExitClean) << run.diagnostics;
  ASSERT_TRUE(run.hex.has_value());
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  // The whole image is compared, so the register file must not add any code bytes of its own.
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{{0, static_cast<std::uint8_t>(c.value)}}));
}

INSTANTIATE_TEST_SUITE_P(Chips, AddressTest, ::testing::ValuesIn(kAddressCases), testing::NameBy<&AddressCase::name>{});

TEST(RegisterFileTest, TheAccumulatorStaysARegisterWhereTheHeaderCallsItA) {
  const auto run = AssembleWith("AT89X52.INC", "$NOMOD51\n$INCLUDE(AT89X52.INC)\n\tMOV\tA,#1\n\tINC\tACC\n\tEND\n");
  EXPECT_EQ(run.status, kExitClean) << run.diagnostics;
  ASSERT_TRUE(run.hex.has_value());
  const auto image = testing::ParseIntelHex(*run.hex);
  ASSERT_TRUE(image.has_value());
  // 74H 01H is MOV A,#1 with A as the register. 05H 0E0H is INC with a direct address, which shows
  // that ACC came from the file; INC A would be the single byte 04H.
  EXPECT_EQ(image->memory, (std::map<std::uint32_t, std::uint8_t>{{0, 0x74}, {1, 0x01}, {2, 0x05}, {3, 0xE0}}));
  EXPECT_NE(ShippedText("AT89X52.INC").find("; Not defined, as the assembler reserves these names: A (0E0H)."),
            std::string::npos);
}

// --- made from sdcc's headers ---

// tools/make-register-files, run on the installed sdcc headers, writes the
// files of chips/ byte for byte, and chips/ holds nothing else.
TEST(RegisterFileTest, TheConverterReproducesTheShippedFiles) {
  // A missing tool fails the test instead of skipping it, so the comparison cannot be left out
  // unnoticed.
  ASSERT_TRUE(testing::ProgramInstalled("sdcc")) << "sdcc is missing: install the Debian package sdcc";
  ASSERT_TRUE(testing::ProgramInstalled("python3")) << "python3 is missing";
  const testing::ScratchDirectory scratch;
  ASSERT_TRUE(scratch.Made());
  const std::filesystem::path converter = std::filesystem::path(TREVANIK_SOURCE_DIR) / "tools" / "make-register-files";
  // The converter writes into the scratch directory, so chips/ stays as it is while the two are
  // compared. The paths are quoted because they pass through a command line.
  const auto result = testing::RunBounded("python3 " + testing::ShellQuote(converter) + " --output " +
                                              testing::ShellQuote(scratch / "chips"),
                                          scratch, 120);
  ASSERT_TRUE(result.Succeeded()) << result.err;

  const std::vector<std::string> files = ShippedFiles();
  std::set<std::string> expected(files.begin(), files.end());
  // Without this, an empty table would leave the loop over the files nothing to compare.
  ASSERT_GT(expected.size(), 80u);
  std::set<std::string> written, shipped;
  for (const auto& entry : std::filesystem::directory_iterator(scratch / "chips")) {
    written.insert(entry.path().filename().string());
  }
  for (const auto& entry : std::filesystem::directory_iterator(ChipsDirectory())) {
    if (entry.path().filename() != kTableName) shipped.insert(entry.path().filename().string());
  }
  // Both sets are held against the table: a file the converter no longer writes, a stray file in
  // chips/ and a name missing from the table each fail.
  EXPECT_EQ(written, expected);
  EXPECT_EQ(shipped, expected);
  for (const auto& file : files) {
    // A file that was not written has no text at all and so differs even from an empty one.
    // EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(ReadHostFile(scratch / "chips" / file) == ShippedText(file))
        << file << " differs from what tools/make-register-files writes: run it and commit chips/";
  }
}

}  // namespace
}  // namespace trevanik
