// simulator_test.cpp - the example programs, assembled in-process and run in the s51 simulator
//
// Each program is assembled from its shipped text, its HEX file is loaded
// into s51 (package sdcc-ucsim), internal RAM is first filled with a
// pattern, the program runs a bounded number of instructions, and what it
// did is read back: the bytes it sent on the serial port and the contents
// of internal RAM. Every program must by then rest on its final SJMP $.
// Each run is made twice, over RAM filled with 00H and with FFH, so that a
// result that only leftover RAM could produce does not pass.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "examples/host_tools.h"
#include "support/harness.h"
#include "support/intel_hex.h"

namespace trevanik::testing {
namespace {

constexpr int kInstructionsRun = 200000;  // far more than any example needs
constexpr int kSecondsAllowed = 60;       // s51 is killed after this
constexpr std::array<std::uint8_t, 2> kRamFills = {0x00, 0xFF};

// The assembled program.
struct Assembled {
  std::string hexText;
  HexImage image;
};

// What the program did in the simulator.
struct SimulatorRun {
  bool finished = false;                     // s51 ended by itself, in time
  std::optional<std::size_t> bytesLoaded;    // as s51 counted them
  std::optional<std::uint16_t> stopAddress;  // PC when the stepping stopped
  std::map<std::uint8_t, std::uint8_t> ram;  // internal RAM 00H..7FH
  std::string serial;                        // bytes sent on the serial port
  std::string log;
};

std::string ReadExample(std::string_view name) {
  const auto text = ReadHostFile(ExamplesDirectory() / name);
  if (!text) ADD_FAILURE() << "cannot read examples/" << name;
  return text.value_or("");
}

// Replaces the one occurrence of `from` in `text` by `to`.
std::string Edit(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    ADD_FAILURE() << "the source holds \"" << from << "\" not exactly once";
    return text;
  }
  return text.replace(at, from.size(), to);
}

// Assembles `source` in-process, HEX to the current drive, no listing; a
// clean run only.
std::optional<Assembled> AssembleClean(std::string_view source, const std::function<void(MemoryOs&)>& setup = {}) {
  const AssemblyRun run = Assemble(source, ".00Z", setup);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console.find("E r r o r"), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("NO ERROR(S) FOUND"), std::string::npos) << run.console;
  if (!run.hex) {
    ADD_FAILURE() << "no HEX file written\n" << run.console;
    return std::nullopt;
  }
  std::string why;
  auto image = ParseIntelHex(*run.hex, &why);
  if (!image) {
    ADD_FAILURE() << "the HEX file does not read back: " << why;
    return std::nullopt;
  }
  if (run.status != 0) return std::nullopt;
  return Assembled{*run.hex, *image};
}

std::optional<unsigned long> MatchNumber(const std::string& text, const std::regex& pattern, int base) {
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) return std::nullopt;
  return std::stoul(match[1].str(), nullptr, base);
}

// Loads `hexText` into s51, fills internal RAM with `fill`, steps the
// program and dumps internal RAM.
SimulatorRun Simulate(const std::string& hexText, std::uint8_t fill) {
  SimulatorRun run;
  ScratchDirectory scratch;
  if (!scratch.Made()) {
    ADD_FAILURE() << "cannot make a scratch directory";
    return run;
  }
  // s51 loads only files named .hex or .ihx and silently loads nothing else.
  const auto hexFile = scratch / "program.hex";
  const auto serialFile = scratch / "serial.out";
  const auto commandFile = scratch / "commands";
  std::ostringstream commands;
  commands << "fill iram 0 0x7f 0x" << std::hex << static_cast<int>(fill) << std::dec << '\n'
           << "step " << kInstructionsRun << '\n'
           << "di 0 0x7f\n"
           << "quit\n";
  if (!WriteHostFile(hexFile, hexText) || !WriteHostFile(serialFile, "") ||
      !WriteHostFile(commandFile, commands.str())) {
    ADD_FAILURE() << "cannot write the simulator's files";
    return run;
  }
  const CommandResult result =
      RunBounded("s51 -t 8051 -S in=/dev/null,out=" + ShellQuote(serialFile) + " " + ShellQuote(hexFile), scratch,
                 kSecondsAllowed, commandFile);
  run.finished = result.Succeeded();
  run.log = result.out + result.err;
  run.serial = ReadHostFile(serialFile).value_or("");

  run.bytesLoaded = MatchNumber(run.log, std::regex(R"((\d+) words read from)"), 10);
  if (const auto pc = MatchNumber(run.log, std::regex(R"(Stop at 0x([0-9a-fA-F]+))"), 16)) {
    run.stopAddress = static_cast<std::uint16_t>(*pc);
  }
  const std::regex dumpLine(R"(0x([0-9a-f]{2})((?: [0-9a-f]{2}){8}) )");
  std::istringstream lines(run.log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, dumpLine)) continue;
    unsigned address = std::stoul(match[1].str(), nullptr, 16);
    std::istringstream bytes(match[2].str());
    for (std::string byte; bytes >> byte; ++address) {
      run.ram[static_cast<std::uint8_t>(address)] = static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16));
    }
  }
  return run;
}

// The run ended normally with the whole program loaded and the program
// resting on an SJMP $ (80H FEH) of its own.
void ExpectAtRest(const Assembled& program, const SimulatorRun& run) {
  EXPECT_TRUE(run.finished) << "s51 failed or ran longer than " << kSecondsAllowed << " s\n" << run.log;
  ASSERT_TRUE(run.bytesLoaded.has_value()) << "s51 loaded nothing\n" << run.log;
  EXPECT_EQ(*run.bytesLoaded, program.image.memory.size());
  ASSERT_TRUE(run.stopAddress.has_value()) << run.log;
  const auto& memory = program.image.memory;
  const auto first = memory.find(*run.stopAddress);
  const auto second = memory.find(static_cast<std::uint16_t>(*run.stopAddress + 1));
  ASSERT_TRUE(first != memory.end() && second != memory.end())
      << "stopped outside the program at " << std::hex << *run.stopAddress;
  EXPECT_EQ(static_cast<int>(first->second), 0x80) << "not at SJMP $: " << std::hex << *run.stopAddress;
  EXPECT_EQ(static_cast<int>(second->second), 0xFE) << "not at SJMP $: " << std::hex << *run.stopAddress;
}

// The bytes of internal RAM from `start` on; a missing address fails.
std::vector<std::uint8_t> RamBytes(const SimulatorRun& run, std::uint8_t start, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = run.ram.find(static_cast<std::uint8_t>(start + i));
    if (found == run.ram.end()) {
      ADD_FAILURE() << "no dump of RAM address " << std::hex << start + i << '\n' << run.log;
      return bytes;
    }
    bytes.push_back(found->second);
  }
  return bytes;
}

class ExampleInSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProgramInstalled("s51")) << "s51 is missing: install the Debian package sdcc-ucsim";
    ASSERT_TRUE(ProgramInstalled("timeout")) << "timeout (coreutils) is missing";
  }
};

TEST_F(ExampleInSimulator, HelloSendsItsGreetingOnTheSerialPort) {
  const auto program = AssembleClean(ReadExample("HELLO.H51"));
  ASSERT_TRUE(program.has_value());
  for (const std::uint8_t fill : kRamFills) {
    SCOPED_TRACE(::testing::Message() << "RAM filled with " << static_cast<int>(fill));
    const SimulatorRun run = Simulate(program->hexText, fill);
    ExpectAtRest(*program, run);
    EXPECT_EQ(run.serial, "Hello, world!\r\n");
  }
}

// GREET.H51 is written as sources for other assemblers are: $NOMOD51 with a
// register file, a code include, column-1 directives, double quotes.
TEST_F(ExampleInSimulator, GreetSendsItsGreetingThroughItsIncludedRoutine) {
  const auto program = AssembleClean(ReadExample("GREET.H51"), AddExampleIncludes);
  ASSERT_TRUE(program.has_value());
  for (const std::uint8_t fill : kRamFills) {
    SCOPED_TRACE(::testing::Message() << "RAM filled with " << static_cast<int>(fill));
    const SimulatorRun run = Simulate(program->hexText, fill);
    ExpectAtRest(*program, run);
    EXPECT_EQ(run.serial, "Hello, it's the 8051!\r\n");
  }
}

TEST(ExampleListing, GreetListsTheCodeIncludeAndNotTheRegisterFile) {
  const AssemblyRun run = Assemble(ReadExample("GREET.H51"), ".0Z0", AddExampleIncludes);
  ASSERT_TRUE(run.prn.has_value());
  EXPECT_NE(run.prn->find("                ; serial.inc - SEND_TEXT: sends the text at DPTR"), std::string::npos);
  EXPECT_NE(run.prn->find("  004A 93               MOVC    A, @A + DPTR\r\n"), std::string::npos) << *run.prn;
  EXPECT_EQ(run.prn->find("DATA"), std::string::npos);  // under $NOLIST
  EXPECT_NE(run.prn->find("0081 = SP"), std::string::npos);  // but defined

  // A fault in an include file is reported with that file's name and line.
  const AssemblyRun faulty = AssembleBatch(ReadExample("GREET.H51"), "GREET", [](MemoryOs& os) {
    os.AddFile(0, "GREET.H51", ReadExample("GREET.H51"));
    os.AddFile(0, "inc/reg51.inc", ReadExample("inc/reg51.inc"));
    os.AddFile(0, "inc/serial.inc", Edit(ReadExample("inc/serial.inc"), "JNB     TI, $", "JNB     TX, $"));
  });
  EXPECT_EQ(faulty.status, 1);
  EXPECT_EQ(faulty.diagnostics, "inc/serial.inc:8:17: error: U Undefined symbol referenced: TX\n");
}

TEST_F(ExampleInSimulator, TableFillsRamFromItsCodeTables) {
  const auto program = AssembleClean(ReadExample("TABLE.H51"));
  ASSERT_TRUE(program.has_value());
  std::vector<std::uint8_t> squares;
  for (unsigned i = 0; i < 16; ++i) squares.push_back(static_cast<std::uint8_t>(i * i));
  const std::vector<std::uint8_t> digits = {'A', '5', 'C', '3'};  // VALUE 0A5C3H
  // DW 1234H,'AB',SQTAB,-2 with SQTAB at 0200H: high byte first, except
  // for the quoted item, whose characters stand in text order.
  const std::vector<std::uint8_t> words = {0x12, 0x34, 0x41, 0x42, 0x02, 0x00, 0xFF, 0xFE};
  for (const std::uint8_t fill : kRamFills) {
    SCOPED_TRACE(::testing::Message() << "RAM filled with " << static_cast<int>(fill));
    const SimulatorRun run = Simulate(program->hexText, fill);
    ExpectAtRest(*program, run);
    EXPECT_EQ(RamBytes(run, 0x30, squares.size()), squares);
    EXPECT_EQ(RamBytes(run, 0x40, digits.size()), digits);
    EXPECT_EQ(RamBytes(run, 0x48, words.size()), words);
    EXPECT_EQ(run.serial, "");
  }
}

// CONFIG.H51 builds its block with SEED SET SEED*5+3.AND.0FFH from 7.
std::vector<std::uint8_t> ConfigBlock() {
  std::vector<std::uint8_t> block;
  unsigned seed = 7;
  for (int i = 0; i < 12; ++i) {
    block.push_back(static_cast<std::uint8_t>(seed));
    seed = (seed * 5 + 3) & 0xFF;
  }
  return block;
}

struct ConfigCase {
  const char* what;
  const char* from;  // text of the shipped source replaced ...
  const char* to;    // ... by this one (nothing when both are empty)
  bool sum;          // the build sums the bytes; else it XORs them
  std::uint8_t key;
};

constexpr ConfigCase kConfigCases[] = {
    {"as shipped: XOR, KEY in the block", "", "", false, 5},
    {"SUM8 chosen: the other IF branch", "ALGO    EQU     XOR8", "ALGO    EQU     SUM8", true, 5},
    {"KEY not in the block", "KEY     EQU     5", "KEY     EQU     4", false, 4},
};

TEST_F(ExampleInSimulator, ConfigComputesTheChecksumItsBuildChose) {
  const std::string shipped = ReadExample("CONFIG.H51");
  const std::vector<std::uint8_t> block = ConfigBlock();
  for (const ConfigCase& c : kConfigCases) {
    SCOPED_TRACE(c.what);
    const std::string source = *c.from ? Edit(shipped, c.from, c.to) : shipped;
    const auto program = AssembleClean(source);
    ASSERT_TRUE(program.has_value());

    std::uint8_t checksum = 0;
    for (const std::uint8_t byte : block) checksum = c.sum ? checksum + byte : checksum ^ byte;
    const auto ones = static_cast<std::uint8_t>(std::bitset<8>(checksum).count());
    std::uint8_t index = 0xFF;
    for (std::size_t i = 0; i < block.size() && index == 0xFF; ++i) {
      if (block[i] == c.key) index = static_cast<std::uint8_t>(i);
    }
    const std::uint8_t flags = 0x01 | ((checksum & 0x80) ? 0x02 : 0x00) | (index != 0xFF ? 0x04 : 0x00);

    for (const std::uint8_t fill : kRamFills) {
      SCOPED_TRACE(::testing::Message() << "RAM filled with " << static_cast<int>(fill));
      const SimulatorRun run = Simulate(program->hexText, fill);
      ExpectAtRest(*program, run);
      EXPECT_EQ(RamBytes(run, 0x50, block.size()), block);
      EXPECT_EQ(RamBytes(run, 0x30, 3), (std::vector<std::uint8_t>{checksum, ones, index}));
      EXPECT_EQ(RamBytes(run, 0x20, 1), std::vector<std::uint8_t>{flags});
    }
  }
}

}  // namespace
}  // namespace trevanik::testing
